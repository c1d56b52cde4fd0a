#pragma once

#include "RackComponent.h"

/** The rack's Chorus panel. */
class ChorusGUI : public RackComponent
{
public:
    explicit ChorusGUI (corvane::PluginState& state);
};
