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
    const int length = (int) samples.size();
    if (w < 2 || length < 2)
        return;

    const float h = (float) getHeight();
    const float* s = samples.data();

    // Reads the cycle at an even stride across the width, interpolating the fractional part.
    const float perPixel = (float) length / (float) w;
    juce::Path path;
    path.startNewSubPath (0.0f, h * (0.5f - s[0] * 0.5f));
    for (int x = 1; x < w; ++x)
    {
        const float position = perPixel * (float) x;
        const int j = juce::jmin ((int) position, length - 1);
        const float next = j + 1 < length ? s[j + 1] : s[0];
        const float v = s[j] + (next - s[j]) * (position - (float) j);
        path.lineTo ((float) x, h * (0.5f - v * 0.5f));
    }

    g.setColour (findColour (0xD56D, true));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

} // namespace corvane
