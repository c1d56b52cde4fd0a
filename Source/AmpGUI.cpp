/*
 * The Amp rack panel; its knobs sit where rack.amp's captions are in ArtManifest.
 */
#include "AmpGUI.h"

#include "ThumpvaultIdentifiers.h"

AmpGUI::AmpGUI (corvane::PluginState& state)
    : RackComponent (state, "Amp", "rack.amp", AMP_ON, 228)
{
    addKnobs ({ { OVERDRIVE_AMT, 111, 88, "DRIVE" }, { DISTORTION_AMT, 265, 88, "DISTORTION" } });
}
