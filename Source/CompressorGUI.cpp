#include "CompressorGUI.h"

#include "ThumpvaultIdentifiers.h"

CompressorGUI::CompressorGUI (corvane::PluginState& state)
    : RackComponent (state, "Compressor", "rack.compressor", COMP_ON, 251)
{
    addKnobs ({ { COMP_THRESHOLD, 24, 96 }, { COMP_ATTACK, 131, 96 }, { COMP_RELEASE, 238, 96 }, { COMP_MAKEUP, 345, 96 } });
}
