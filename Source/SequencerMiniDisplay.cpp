/*
 * Paints a scaled-down copy of the note grid as a toggle button: a faint well, the running
 * column's highlight, each note as a bar, a chevron that flips with the toggle state, and the
 * button text on top. It reads notes from a copy of the shared sequence and the running step from
 * the plug-in state, and it shares the grid's size and accent colour with the full display.
 */
#include "SequencerMiniDisplay.h"

#include "SequencerDisplay.h"

#include "corvane_lib/parameters/PluginState.h"

namespace
{
// Same grid size as the full display, so columns and rows map one to one.
constexpr int columns = SequencerDisplay::columns;
constexpr int rows = SequencerDisplay::rows;
} // namespace

SequencerMiniDisplay::SequencerMiniDisplay (corvane::PluginState& s, corvane::SequencerSteps& seq)
    : juce::Button ({}), state (s), sequence (seq)
{
    // A click flips the toggle, which the owner reads to fold or unfold.
    setClickingTogglesState (true);
}

void SequencerMiniDisplay::runningStepChanged (int oldStep, int newStep)
{
    // Same partial repaint as the full grid, using this button's integer column width.
    const int cw = getWidth() / columns;
    for (auto c : { oldStep, newStep })
        if (juce::isPositiveAndBelow (c, columns))
            repaint (c * cw, 0, cw + 1, getHeight());
}

void SequencerMiniDisplay::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto accent = SequencerDisplay::accentOf (*this);
    const int w = getWidth(), h = getHeight();
    // Columns use an integer width for both the highlight and the notes; rows use a fractional
    // height so all 25 fit, e.g. 42 pixels gives 1.68 per row with bars 1 pixel high.
    const int cw = w / columns;
    const int ch = h / rows;
    const auto rowHeight = (float) h / (float) rows;

    // A faint well, so the pattern reads as a display whatever the artwork behind it.
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const int running = state.displayedSequencerStep.load (std::memory_order_relaxed);
    if (juce::isPositiveAndBelow (running, columns))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xe6).withMultipliedAlpha (0.25f));
        g.fillRect (running * cw, 0, cw, h);
    }

    g.setColour (accent);
    for (const auto& s : sequence.getStepsCopy())
        g.fillRect (s.column * cw + 1, (int) ((float) s.row * rowHeight) + 1,
                    (int) ((float) cw * s.length) - 1, juce::jmax (1, ch));

    juce::Path chevron;
    const auto midY = (float) h * 0.5f;
    chevron.startNewSubPath ((float) w - 27.0f, midY - 2.0f);
    chevron.lineTo ((float) w - 20.0f, midY + 3.0f);
    chevron.lineTo ((float) w - 13.0f, midY - 2.0f);
    // The chevron is flipped about the middle while unfolded.
    if (getToggleState())
        chevron.applyTransform (juce::AffineTransform::verticalFlip ((float) h));

    if (highlighted)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f, 6.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
        g.strokePath (chevron, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xcc));
        g.strokePath (chevron, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colours::lightgrey);
    g.setFont (24.0f);
    // The text stops 40 pixels short of the right edge to leave room for the chevron.
    g.drawText (getButtonText(), 4, 0, w - 40, h, juce::Justification::centredLeft, true);
}
