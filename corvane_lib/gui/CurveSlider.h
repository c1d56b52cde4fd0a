#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
/** A slider drawn as the curve its value gives: straight in the middle, bending towards a
    corner at either end. */
class CurveSlider : public juce::Slider
{
public:
    CurveSlider();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    /** Adds to path the curve from (2, startY) to (endX, endY) for the current value. */
    void calculateCurve (juce::Path& path, float startY, float endX, float endY);

    /** 1: the curve falls from left to right; 0: it rises. */
    int curveMode = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSlider)
};

} // namespace corvane
