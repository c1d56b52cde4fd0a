/*
 * Draws a translucent dark rounded box with a dashed accent outline and the title plus a fixed
 * suffix, and lets clicks pass through to whatever lies beneath.
 */
#include "PlaceholderPanel.h"

#include "EditorColours.h"

PlaceholderPanel::PlaceholderPanel (const juce::String& title)
{
    setName (title);
    setInterceptsMouseClicks (false, false);
}

void PlaceholderPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (4.0f);
    const auto accent = EditorColours::accent (*this).withAlpha (0.6f);

    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (area, 8.0f);

    juce::Path outline;
    outline.addRoundedRectangle (area, 8.0f);
    const float dashes[] = { 8.0f, 6.0f };
    // The 8-on, 6-off dashed stroke replaces the outline path itself, which is then filled.
    juce::PathStrokeType (1.5f).createDashedStroke (outline, outline, dashes, 2);
    g.setColour (accent);
    g.fillPath (outline);

    g.setFont (juce::jlimit (12.0f, 28.0f, area.getHeight() * 0.3f));
    g.drawFittedText (getName() + juce::String::fromUTF8 (" \xe2\x80\x94 coming soon"),
                      area.reduced (8.0f).toNearestInt(), juce::Justification::centred, 2);
}
