#pragma once

#include "DragComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** A toggle drawn from three images (off, mouse over, on), or by the look and feel until it
    has them. Also serves as a push button (clicking not toggling) and as a tab. */
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent,
                          private juce::Button::Listener
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override;

    void setImages (juce::Image off, juce::Image over, juce::Image on);
    bool hasImages() const noexcept { return ! useLookAndFeel; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The text follows the toggle state as "On" / "Off". */
    bool onOffText = false;
    /** The tab index when the button is a tab. */
    int index = 0;

private:
    void buttonClicked (juce::Button*) override;

    bool pressed = false;
    bool useLookAndFeel = true;
    juce::Image onImage, offImage, overImage;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};

} // namespace corvane
