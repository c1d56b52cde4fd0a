#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** A combo box in the accent colour that draws its own text and, optionally, shows "<" and ">"
    buttons while the mouse is over it to step through the items (without wrapping). */
class ExoComboBox : public juce::ComboBox,
                    private juce::ComboBox::Listener,
                    private juce::Button::Listener,
                    private juce::Timer
{
public:
    explicit ExoComboBox (bool withArrows);
    ~ExoComboBox() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Button* getPreviousButton() const noexcept { return previousButton.get(); }
    juce::Button* getNextButton() const noexcept { return nextButton.get(); }

    bool hoverWash = true;
    bool drawOutline = true;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;
    void showArrows (bool shouldShow);
    juce::Label* findLabel() const;

    const bool withArrows;
    std::unique_ptr<juce::TextButton> previousButton, nextButton;
    bool hovered = false;
    int currentIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoComboBox)
};

} // namespace corvane
