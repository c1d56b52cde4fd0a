/*
 * A whole-number control drawn as its own value: a vertical bar slider with no text box, whose
 * paint shows the value in the accent colour, adds the look and feel's hover wash while hovered or
 * dragged, and dims itself when disabled. Drags are ignored while disabled, and key presses go
 * first to ControlKeys::stepSlider, falling back to the slider's own handling.
 */
#include "NumberDragSlider.h"

#include "ControlKeys.h"

#include "QuillonDefaultLookAndFeel.h"

namespace corvane
{
NumberDragSlider::NumberDragSlider()
{
    setSliderStyle (juce::Slider::LinearBarVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
}

void NumberDragSlider::paint (juce::Graphics& g)
{
    const auto accent = findColour (QuillonDefaultLookAndFeel::accentColourId, true);
    // The cast truncates toward zero, so 3.7 shows as 3 and -3.7 as -3.
    const auto text = juce::String ((int) getValue());
    g.setFont (juce::Font (24.0f));

    if (isEnabled())
    {
        if (isMouseOverOrDragging (true))
            QuillonDefaultLookAndFeel::drawHoverWash (g, getLocalBounds(), accent);
        g.setColour (accent);
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
        if (drawOutline)
            g.drawRect (getLocalBounds(), 1);
    }
    else
    {
        g.setColour (findColour (juce::Slider::rotarySliderFillColourId, true).withAlpha ((juce::uint8) 0xcc));
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    }
}

void NumberDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

bool NumberDragSlider::keyPressed (const juce::KeyPress& key)
{
    return ControlKeys::stepSlider (*this, key) || juce::Slider::keyPressed (key);
}

} // namespace corvane
