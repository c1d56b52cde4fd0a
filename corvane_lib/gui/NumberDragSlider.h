#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** A whole number changed by dragging up and down. */
class NumberDragSlider : public juce::Slider
{
public:
    NumberDragSlider();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    bool drawOutline = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberDragSlider)
};

} // namespace corvane
