#include "BottomTabbedScreen.h"

#include "Artwork.h"
#include "corvane_lib/gui/ImageToggleButton.h"

#include "MainUI.h"
#include "PlaceholderPanel.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/parameters/PluginState.h"

namespace
{
const char* const tabKey = "bottomTab";

// One factory per tab content, so the real panels replace these in one place.
std::unique_ptr<juce::Component> createMasterEnvelope (corvane::PluginState&, MainUI*)
{
    return std::make_unique<PlaceholderPanel> ("Master envelope");
}

std::unique_ptr<juce::Component> createModEnvelope (corvane::PluginState&, MainUI*, int envelope)
{
    return std::make_unique<PlaceholderPanel> ("Mod envelope " + juce::String (envelope));
}

std::unique_ptr<juce::Component> createLFO (corvane::PluginState&, MainUI*, int lfo)
{
    return std::make_unique<PlaceholderPanel> ("LFO " + juce::String (lfo));
}
} // namespace

BottomTabbedScreen::BottomTabbedScreen()
{
    orientation = 1;
    tabBarSize = 0.135f;
    addListener (this);
}

BottomTabbedScreen::~BottomTabbedScreen()
{
    removeListener (this);
}

int BottomTabbedScreen::rememberedTab (const corvane::PluginState& state)
{
    const auto* stored = state.properties.getVarPointer (tabKey);
    if (stored == nullptr || ! (stored->isInt() || stored->isInt64() || stored->isDouble()))
        return 0;

    const auto value = (double) *stored;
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
        const auto images = Artwork::buttonImages ("tab." + juce::String (i));
        if (auto* button = dynamic_cast<corvane::ImageToggleButton*> (getTabButton (i)); button != nullptr && images.on.isValid())
            button->setImages (images.off, images.over, images.on);
    }

    setTabToShow (rememberedTab (state));
}

void BottomTabbedScreen::tabSelected (TabbedScreen*, int tabIndex)
{
    if (pluginState != nullptr && tabIndex >= 0 && tabIndex < numTabs)
        pluginState->properties.set (tabKey, tabIndex);
}
