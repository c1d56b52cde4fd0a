/*
 * Builds the rack's Filter panel with four knobs in one row, 107 pixels apart: high-pass cutoff
 * and resonance, then low-pass.
 */
#include "LowpassHighpassGUI.h"

#include "ThumpvaultIdentifiers.h"

LowpassHighpassGUI::LowpassHighpassGUI (corvane::PluginState& state)
    : RackComponent (state, "Filter", "rack.filter", LOWPASSHIGHPASS_ON, 220)
{
    addKnobs ({ { HIGHPASS_CUTOFF, 24, 82, "HP CUTOFF" }, { HIGHPASS_RES, 131, 82, "HP RES" }, { LOWPASS_CUTOFF, 238, 82, "LP CUTOFF" }, { LOWPASS_RES, 345, 82, "LP RES" } });
}
