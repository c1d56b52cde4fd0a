/*
 * Builds the five-tab area under the oscillators from the plugin state, with one factory per tab
 * that falls back to a PlaceholderPanel when the state has no envelope or wavetable for it.
 * bindToState records the state, adds the tabs with `contents` owning their panels, puts artwork
 * on the tab buttons and then shows the remembered tab. The screen is its own listener, so each
 * selection that reaches tabSelected writes the index under the same key that rememberedTab reads.
 */
#include "BottomTabbedScreen.h"

#include "Artwork.h"
#include "corvane_lib/gui/ImageToggleButton.h"

#include "LFOComponent.h"
#include "MainUI.h"
#include "ModEnvComponent.h"
#include "PlaceholderPanel.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/parameters/PluginState.h"

namespace
{
// Property key that tabSelected writes and rememberedTab reads back.
const char* const tabKey = "bottomTab";

// One factory per tab content, so each panel is made in one place.
std::unique_ptr<juce::Component> createMasterEnvelope (corvane::PluginState& state, MainUI*)
{
    auto* stages = state.getEnvelope (MASTER_ENV_STATE);
    if (stages == nullptr)
        return std::make_unique<PlaceholderPanel> ("Master envelope");

    auto editor = std::make_unique<corvane::MultiStageEnvelopeComponent> (*stages);
    const juce::String knobs[4] = { MASTER_ATTACK, MASTER_DECAY, MASTER_SUSTAIN, MASTER_RELEASE };
    bindEnvelopeKnobs (state, *editor, knobs);
    return editor;
}

std::unique_ptr<juce::Component> createModEnvelope (corvane::PluginState& state, MainUI* mainWindow, int envelope)
{
    // Envelope 1 picks MOD_ENV1; any other number picks MOD_ENV2.
    auto* stages = state.getEnvelope (envelope == 1 ? MOD_ENV1 : MOD_ENV2);
    if (stages == nullptr)
        return std::make_unique<PlaceholderPanel> ("Mod envelope " + juce::String (envelope));

    auto panel = std::make_unique<ModEnvComponent> (*stages);
    // Envelope 1 passes 0, 0, 1 and envelope 2 passes 1, 4, 2.
    panel->bindToState (&state, envelope - 1, (envelope - 1) * 4, envelope, mainWindow);
    return panel;
}

std::unique_ptr<juce::Component> createLFO (corvane::PluginState& state, MainUI* mainWindow, int lfo)
{
    auto* table = state.getWavetable (lfo == 1 ? LFO1_WAVETABLE : LFO2_WAVETABLE);
    if (table == nullptr)
        return std::make_unique<PlaceholderPanel> ("LFO " + juce::String (lfo));

    auto panel = std::make_unique<LFOComponent> (*table, "LFO " + juce::String (lfo));
    // LFO 1 passes 0, 8, 3 and LFO 2 passes 1, 12, 4.
    panel->bindToState (&state, lfo - 1, 8 + (lfo - 1) * 4, 2 + lfo, mainWindow);
    return panel;
}
} // namespace

BottomTabbedScreen::BottomTabbedScreen()
{
    orientation = 1;
    tabBarSize = 0.135f;
    // Lets tabSelected store every tab change; the destructor removes the listener.
    addListener (this);
}

BottomTabbedScreen::~BottomTabbedScreen()
{
    removeListener (this);
}

int BottomTabbedScreen::rememberedTab (const corvane::PluginState& state)
{
    const auto* stored = state.properties.getVarPointer (tabKey);
    // Only numeric values are accepted, so a string or a missing property gives tab 0.
    if (stored == nullptr || ! (stored->isInt() || stored->isInt64() || stored->isDouble()))
        return 0;

    const auto value = (double) *stored;
    // A NaN fails both comparisons and gives 0; 2.7 truncates to 2, while 5 or -1 give 0.
    if (! (value >= 0.0 && value < numTabs))
        return 0;
    return (int) value;
}

void BottomTabbedScreen::bindToState (corvane::PluginState& state, MainUI* mainWindow)
{
    pluginState = &state;

    struct Tab { const char* name; std::unique_ptr<juce::Component> content; };
    Tab tabs[] = {
        { "Master Envelope", createMasterEnvelope (state, mainWindow) },
        { "Mod Envelope 1", createModEnvelope (state, mainWindow, 1) },
        { "Mod Envelope 2", createModEnvelope (state, mainWindow, 2) },
        { "LFO 1", createLFO (state, mainWindow, 1) },
        { "LFO 2", createLFO (state, mainWindow, 2) },
    };

    for (auto& tab : tabs)
        addTab (tab.name, contents.add (std::move (tab.content)));

    for (int i = 0; i < getNumTabs(); ++i)
    {
        // Images are looked up as "tab.0" to "tab.4"; a button keeps its default look if it is not
        // an ImageToggleButton or has no valid "on" image.
        const auto images = Artwork::buttonImages ("tab." + juce::String (i));
        if (auto* button = dynamic_cast<corvane::ImageToggleButton*> (getTabButton (i)); button != nullptr && images.on.isValid())
            button->setImages (images.off, images.over, images.on);
    }

    setTabToShow (rememberedTab (state));
}

void BottomTabbedScreen::tabSelected (TabbedScreen*, int tabIndex)
{
    // Out-of-range indices are never stored.
    if (pluginState != nullptr && tabIndex >= 0 && tabIndex < numTabs)
        pluginState->properties.set (tabKey, tabIndex);
}
