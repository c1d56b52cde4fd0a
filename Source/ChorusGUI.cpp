/*
 * Builds the Chorus rack panel with tone, rate, depth and mix knobs in one row, spaced 107 px
 * apart.
 */
#include "ChorusGUI.h"

#include "ThumpvaultIdentifiers.h"

ChorusGUI::ChorusGUI (corvane::PluginState& state)
    : RackComponent (state, "Chorus", "rack.chorus", CHORUS_ON, 207)
{
    addKnobs ({ { CHORUS_LOWPASS, 24, 81, "TONE" }, { CHORUS_RATE, 131, 81, "RATE" }, { CHORUS_DEPTH, 238, 81, "DEPTH" }, { CHORUS_MIX, 345, 81, "MIX" } });
}
