#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorColours
{
constexpr int accentId = 0xD56D;
constexpr int secondId = 0xD56E;

/** The accent colour of the component's look-and-feel, or the house accent before one is set. */
inline juce::Colour accent (const juce::Component& c)
{
    auto& lf = c.getLookAndFeel();
    return lf.isColourSpecified (accentId) ? lf.findColour (accentId) : juce::Colour (0xffebd351);
}
} // namespace EditorColours
