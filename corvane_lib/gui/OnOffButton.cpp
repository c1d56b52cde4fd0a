/*
 * Paints a toggle as a circle centred in the button, filled with a darkened accent when on and the
 * second colour when off, and always outlined in the second colour.
 */
#include "OnOffButton.h"

#include "QuillonDefaultLookAndFeel.h"

namespace corvane
{
OnOffButton::OnOffButton()
{
    setTooltip ("Enable or disable");
}

void OnOffButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto cx = getWidth() / 2, cy = getHeight() / 2;
    const auto second = findColour (QuillonDefaultLookAndFeel::secondColourId, true);
    const auto fill = getToggleState()
                          ? QuillonDefaultLookAndFeel::darker (findColour (QuillonDefaultLookAndFeel::accentColourId, true), 1.4f)
                          : second;
    // The radius grows from 10 to 12 under the mouse, so a 20-pixel disc becomes 24.
    const auto r = isMouseOver() ? 12 : 10;
    const juce::Rectangle<float> circle ((float) (cx - r), (float) (cy - r), (float) (2 * r), (float) (2 * r));

    g.setColour (fill);
    g.fillEllipse (circle);
    g.setColour (second);
    g.drawEllipse (circle, 2.0f);
}

} // namespace corvane
