#pragma once

#include "RackComponent.h"

/** The rack's Filter panel. */
class LowpassHighpassGUI : public RackComponent
{
public:
    explicit LowpassHighpassGUI (corvane::PluginState& state);
};
