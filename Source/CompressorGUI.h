#pragma once

#include "RackComponent.h"

/** The rack's Compressor panel. */
class CompressorGUI : public RackComponent
{
public:
    explicit CompressorGUI (corvane::PluginState& state);
};
