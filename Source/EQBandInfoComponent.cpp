/*
 * Holds the three text lines of a band read-out and paints them in a rounded box, scaled by a draw
 * scale so the layout stays in the same logical coordinates at every size.
 */
#include "EQBandInfoComponent.h"

void EQBandInfoComponent::setTexts (const juce::String& frequency, const juce::String& gain, const juce::String& q)
{
    frequencyText = frequency;
    gainText = gain;
    qText = q;
    repaint();
}

void EQBandInfoComponent::setDrawScale (float newScale)
{
    // A non-finite, zero or negative scale falls back to 1.
    drawScale = std::isfinite (newScale) && newScale > 0.0f ? newScale : 1.0f;
    repaint();
}

void EQBandInfoComponent::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (drawScale));
    // The area is in unscaled units: a 135 x 75 box at scale 1.5 is laid out as 90 x 50.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth() / drawScale, (float) getHeight() / drawScale);

    const auto grey = juce::Colour (0xff333333);
    g.setColour (grey);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colours::lightgrey);
    g.drawRoundedRectangle (area.reduced (1.0f), 5.0f, 2.0f);
    g.setFont (12.0f);
    g.drawSingleLineText (frequencyText + "hz", 4, 16);
    g.drawSingleLineText (gainText + "dB", 4, 28);
    g.drawSingleLineText (qText, 4, 40);
}
