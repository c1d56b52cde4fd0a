#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about box over the whole window: logo, version and a close button. */
class InfoScreen : public juce::Component,
                   public juce::Button::Listener
{
public:
    InfoScreen();
    ~InfoScreen() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    juce::Label versionLabel;
    juce::TextButton closeButton { "Close..." };
    juce::Image logoImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoScreen)
};
