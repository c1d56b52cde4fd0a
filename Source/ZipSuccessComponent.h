#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen over the whole window after a bank export: a tick, the message, and buttons to
    show the zip file or close the screen. */
class ZipSuccessComponent : public juce::Component,
                            public juce::Button::Listener
{
public:
    explicit ZipSuccessComponent (juce::File zipFile);
    ~ZipSuccessComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::File zipFile;
    juce::Label messageLabel;
    juce::TextButton revealButton, closeScreenButton;
    juce::Path tickPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZipSuccessComponent)
};
