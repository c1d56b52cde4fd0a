/*
 * Builds the rack's EQ panel and places the equaliser component in a fixed 392 x 192 area.
 */
#include "EQGUI.h"

#include "ThumpvaultIdentifiers.h"

EQGUI::EQGUI (corvane::PluginState& state, MultiEQ* equaliser)
    : RackComponent (state, "EQ", "rack.eq", EQ_ON, 246), eq (state, equaliser)
{
    eq.setBounds (8, 48, 392, 192);
    addAndMakeVisible (eq);
}
