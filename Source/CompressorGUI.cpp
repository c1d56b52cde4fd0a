/*
 * Builds the Compressor rack panel with threshold, attack, release and makeup knobs in one row,
 * spaced 107 px apart.
 */
#include "CompressorGUI.h"

#include "ThumpvaultIdentifiers.h"

CompressorGUI::CompressorGUI (corvane::PluginState& state)
    : RackComponent (state, "Compressor", "rack.compressor", COMP_ON, 251)
{
    addKnobs ({ { COMP_THRESHOLD, 24, 96, "THRESHOLD" }, { COMP_ATTACK, 131, 96, "ATTACK" }, { COMP_RELEASE, 238, 96, "RELEASE" }, { COMP_MAKEUP, 345, 96, "MAKEUP" } });
}
