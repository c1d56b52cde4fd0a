#pragma once

#include "RackComponent.h"

/** The rack's Amp panel. */
class AmpGUI : public RackComponent
{
public:
    explicit AmpGUI (corvane::PluginState& state);
};
