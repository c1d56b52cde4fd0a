/*
 * A menu thumbnail component that keeps one cycle of samples and a name for paint to draw. The
 * mouse handlers flip hovered and repaint, while the owner sets selected to shade the chosen
 * entry.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvane
{
/** One thumbnail of the wave menu: a table's cycle drawn as a line. */
class WaveformDisplay : public juce::Component
{
public:
    WaveformDisplay() = default;
    WaveformDisplay (std::vector<float> cycle, const juce::String& tableName)
        : samples (std::move (cycle)), name (tableName) {}

    void setSamples (std::vector<float> cycle) { samples = std::move (cycle); repaint(); }
    int getLength() const noexcept { return (int) samples.size(); }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { hovered = true; repaint(); }
    void mouseExit (const juce::MouseEvent&) override { hovered = false; repaint(); }

    // Written by the owner and only read by paint; unlike hovered, setting it does not repaint.
    bool selected = false;
    bool hovered = false;

private:
    std::vector<float> samples;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

} // namespace corvane
