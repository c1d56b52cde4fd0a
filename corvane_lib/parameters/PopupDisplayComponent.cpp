/*
 * Draws a slider's value in a speech bubble that takes its font, allowed placement and
 * look-and-feel from the slider. setText stores the text, and showAt places the bubble beside a
 * target. The bubble base then sizes it with getContentSize and draws it with paintContent.
 */
#include "PopupDisplayComponent.h"

namespace corvane
{
PopupDisplayComponent::PopupDisplayComponent (juce::Slider& owner)
    : slider (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (owner));
    setLookAndFeel (&owner.getLookAndFeel());
}

void PopupDisplayComponent::setText (const juce::String& newText)
{
    if (text != newText)
    {
        text = newText;
        repaint();
    }
}

void PopupDisplayComponent::showAt (juce::Component& target)
{
    setPosition (&target, 10, 10);
    repaint();
}

void PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 12;
    // The body is one and a half lines tall, so a 14-pixel font gives a 21-pixel bubble.
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (slider.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

} // namespace corvane
