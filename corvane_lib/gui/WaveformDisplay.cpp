#include "WaveformDisplay.h"

namespace corvane
{
namespace
{
juce::Colour towardsWhite (juce::Colour c, float keep)
{
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

void WaveformDisplay::paint (juce::Graphics& g)
{
    auto background = findColour (juce::PopupMenu::backgroundColourId, true);
    if (selected)
        background = towardsWhite (background, 0.625f);
    else if (hovered)
        background = towardsWhite (background, 0.8333f);
    g.fillAll (background);

    const int w = getWidth();
    const float h = (float) getHeight();

    // Entries sit edge to edge in the menu: a hairline and the name tell them apart.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, h - 1.0f, (float) w, 1.0f);
    if (name.isNotEmpty())
    {
        g.setColour (background.getPerceivedBrightness() > 0.4f ? juce::Colours::black.withAlpha (0.8f)
                                                                 : juce::Colours::lightgrey.withAlpha (0.8f));
        g.setFont (juce::Font (15.0f));
        g.drawText (name, juce::Rectangle<int> (6, 3, juce::jmax (0, w - 12), 18), juce::Justification::topLeft, true);
    }

    const int length = (int) samples.size();
    if (w < 2 || length < 2)
        return;

    const float* s = samples.data();

    // Reads the cycle at an even stride across the width, interpolating the fractional part.
    const float perPixel = (float) length / (float) w;
    juce::Path path;
    // A little headroom keeps full-scale peaks visible inside the entry.
    const float span = h * 0.88f;
    path.startNewSubPath (0.0f, h * 0.5f - span * 0.5f * s[0]);
    for (int x = 1; x < w; ++x)
    {
        const float position = perPixel * (float) x;
        const int j = juce::jmin ((int) position, length - 1);
        const float next = j + 1 < length ? s[j + 1] : s[0];
        const float v = s[j] + (next - s[j]) * (position - (float) j);
        path.lineTo ((float) x, h * 0.5f - span * 0.5f * v);
    }

    g.setColour (findColour (0xD56D, true));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

} // namespace corvane
