/*
 * Draws a vertical bar slider as a stroked curve whose bend follows its value, with a hover wash.
 * paint picks the curve's end corners by curveMode, and calculateCurve traces it point by point.
 * Arrow keys go to ControlKeys first, then to the slider.
 */
#include "CurveSlider.h"

#include "ControlKeys.h"

#include "QuillonDefaultLookAndFeel.h"

namespace corvane
{
CurveSlider::CurveSlider()
{
    setSliderStyle (juce::Slider::LinearBarVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
}

void CurveSlider::paint (juce::Graphics& g)
{
    const auto accent = findColour (QuillonDefaultLookAndFeel::accentColourId, true);
    if (isMouseOverOrDragging (true))
        QuillonDefaultLookAndFeel::drawHoverWash (g, getLocalBounds(), accent);

    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path curve;
    if (curveMode == 1)
        calculateCurve (curve, 4.0f, w - 4.0f, h - 4.0f);
    else
        calculateCurve (curve, h - 4.0f, w - 4.0f, 2.0f);

    g.setColour (accent);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void CurveSlider::calculateCurve (juce::Path& path, float y0, float x1, float y1)
{
    path.startNewSubPath (2.0f, y0);

    auto q = (float) valueToProportionOfLength (getValue());
    // Mode 1 traces the falling curve, so the proportion is inverted.
    if (curveMode == 1)
        q = 1.0f - q;

    const auto g = x1 - 2.0f;
    if (g > 0.0f)
    {
        // Keeping k inside 0.005..0.999 keeps 1/k finite. At k = 0.5, c = -1 and the denominator
        // is 1, so each point lies at mid + half(2t - 1), a straight line. Other values bend it
        // toward a corner.
        const auto k = juce::jlimit (0.005f, 0.999f, q);
        const auto c = 1.0f - 1.0f / k;
        const auto half = (y1 - y0) / 2.0f;
        const auto mid = y0 + half;
        // Adds one point per pixel starting at x = 2, and the final lineTo lands exactly on the
        // end point.
        for (int o = 0; (float) o < g; ++o)
        {
            const auto t = (float) o / g;
            path.lineTo ((float) o + 2.0f, mid + half * (2.0f * t / ((t - 1.0f) * c + t) - 1.0f));
        }
    }
    path.lineTo (x1, y1);
}

bool CurveSlider::keyPressed (const juce::KeyPress& key)
{
    return ControlKeys::stepSlider (*this, key) || juce::Slider::keyPressed (key);
}

} // namespace corvane
