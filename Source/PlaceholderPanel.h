#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the place of a panel that is not built yet, drawn so nobody mistakes it for the panel. */
class PlaceholderPanel : public juce::Component
{
public:
    explicit PlaceholderPanel (const juce::String& title);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPanel)
};
