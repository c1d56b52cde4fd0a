#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane { class MidiControllerMap; }

/** The about box over the whole window: logo, version, the learnt MIDI controllers and a
    close button. */
class InfoScreen : public juce::Component,
                   public juce::Button::Listener
{
public:
    InfoScreen();
    ~InfoScreen() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    /** Lists the map's assignments ("CC 74 → Filter Cutoff"); read when the screen is shown. */
    void showControllerAssignments (const corvane::MidiControllerMap& map);

    /** Lines listed before the rest are summed up in one. */
    static constexpr int maxListedControllers = 8;

    juce::Label versionLabel;
    juce::Label controllersLabel;
    juce::TextButton closeButton { "Close..." };
    juce::Image logoImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoScreen)
};
