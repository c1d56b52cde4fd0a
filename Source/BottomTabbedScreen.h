#pragma once

#include "TabbedScreen.h"

namespace corvane { class PluginState; }
class MainUI;

/** The envelope and LFO area under the oscillators: the master envelope, two modulation
    envelopes and two LFOs, remembering the tab last shown for this instance. */
class BottomTabbedScreen : public TabbedScreen,
                           public TabbedScreen::Listener
{
public:
    static constexpr int numTabs = 5;

    BottomTabbedScreen();
    ~BottomTabbedScreen() override;

    void bindToState (corvane::PluginState& state, MainUI* mainWindow);
    void tabSelected (TabbedScreen*, int tabIndex) override;

    /** The stored tab brought within the five tabs; a missing one is the first. */
    static int rememberedTab (const corvane::PluginState& state);

private:
    corvane::PluginState* pluginState = nullptr;
    juce::OwnedArray<juce::Component> contents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomTabbedScreen)
};
