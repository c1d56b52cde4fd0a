/*
 * Exercises corvane::Knob apart from the editor: choosing a filmstrip frame from the value,
 * falling back to the look and feel when the strip is missing or too short, drawing and clearing
 * the modulation ring, and reacting only to plain left drags. numberedStrip and shownFrame work as
 * a pair. Each frame carries its index in the red channel and a blue of 200, so the centre pixel
 * names the frame drawn, or gives -1 when the look and feel drew instead. ringExtent measures the
 * ring's angular span from the knob's modulation image. The last test binds a knob to the real
 * plugin state and runs the processor, so the engine's LFO drives the ring.
 */
#include "support/GuiTestKit.h"

#include "HalvardLookAndFeel.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/gui/Knob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** 128 frames of size x size, frame i filled with red = i, so a pixel tells the frame shown. */
juce::Image numberedStrip (int size, int frames = 128)
{
    // The frames are stacked vertically in a transparent image that is size wide and size × frames
    // tall.
    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    for (int i = 0; i < frames; ++i)
        strip.clear ({ 0, i * size, size, size }, juce::Colour ((juce::uint8) i, 0, 200, (juce::uint8) 255));
    return strip;
}

int shownFrame (corvane::Knob& knob)
{
    const auto pixel = guitest::snapshot (knob).getPixelAt (knob.getWidth() / 2, knob.getHeight() / 2);
    // Any centre pixel without blue 200 came from the look-and-feel drawing, which is reported as
    // -1.
    return pixel.getBlue() == 200 ? pixel.getRed() : -1;
}

class KnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The width of 73 matches the frames of numberedStrip(73), so one frame fills the knob.
        lookAndFeel.setColourScheme();
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSize (73, 73);
    }
    // Detaches the look and feel before the fixture's members are destroyed.
    void TearDown() override { knob.setLookAndFeel (nullptr); }

    /** The angular extent of the ring's opaque pixels, in the slider's angle convention. */
    juce::Range<float> ringExtent() const
    {
        const auto& image = knob.getModulationImage();
        // Integer division puts the centre on a whole pixel, 36 for a knob 73 wide.
        const float cx = (float) (knob.getWidth() / 2), cy = (float) (knob.getHeight() / 2);
        bool any = false;
        juce::Range<float> extent;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    // atan2(dx, -dy) gives 0 straight up and grows clockwise, because screen y
                    // points down. Adding 0.5 measures from pixel centres.
                    auto angle = std::atan2 ((float) x + 0.5f - cx, cy - ((float) y + 0.5f));
                    // This moves angles from (-pi, pi) into [pi, 3pi), so the range runs unbroken
                    // over the top. Left (-pi/2) becomes 3pi/2, up becomes 2pi and right (pi/2)
                    // becomes 5pi/2, matching rotary angles such as 1.2pi–2.8pi.
                    if (angle < juce::MathConstants<float>::pi)
                        angle += juce::MathConstants<float>::twoPi;
                    // The first opaque pixel opens the range and later ones widen it. With no
                    // opaque pixel the result stays an empty range.
                    extent = any ? extent.getUnionWith (angle) : juce::Range<float> (angle, angle);
                    any = true;
                }
        return extent;
    }

    HalvardLookAndFeel lookAndFeel;
    corvane::Knob knob;
    // The knob reads its modulation from this atomic; tests change it and then let the knob's
    // timer pick it up.
    std::atomic<float> modulation { 0.0f };
};
} // namespace

TEST_F (KnobTest, FilmstripFrameFollowsTheValueAcrossRanges)
{
    knob.setFilmstrip (numberedStrip (73), true);

    // The cases expect frame 63 at the midpoint, which fits truncating 0.5 × 127 = 63.5. The
    // 20–20000 case checks that a wide range still reaches the last frame.
    struct Case { double min, max, value; int frame; };
    const Case cases[] = {
        { 0.0, 1.0, 0.0, 0 }, { 0.0, 1.0, 0.5, 63 }, { 0.0, 1.0, 1.0, 127 },
        { -12.0, 0.0, -12.0, 0 }, { -12.0, 0.0, -6.0, 63 }, { -12.0, 0.0, 0.0, 127 },
        { 20.0, 20000.0, 20000.0, 127 },
    };
    for (auto& c : cases)
    {
        knob.setRange (c.min, c.max, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (shownFrame (knob), c.frame) << "range " << c.min << ".." << c.max << " value " << c.value;
    }
}

TEST_F (KnobTest, MissingOrShortStripFallsBackToLookAndFeel)
{
    knob.setValue (0.5);
    // Without a strip the look and feel draws the knob, so no pixel carries the strip's blue
    // marker.
    EXPECT_EQ (shownFrame (knob), -1) << "no strip yet";

    // A strip with fewer frames than expected is rejected rather than indexed past its end.
    knob.setFilmstrip (numberedStrip (73, 10), true); // ten frames where 128 are expected
    EXPECT_FALSE (knob.isFilmstripUsable());
    EXPECT_EQ (shownFrame (knob), -1);

    knob.setFilmstrip (juce::Image(), true);
    EXPECT_FALSE (knob.isFilmstripUsable());
    const auto picture = guitest::snapshot (knob);
    int drawn = 0;
    // Counts every non-transparent pixel. More than 200 shows the fallback really drew something.
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            drawn += picture.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (drawn, 200) << "the look and feel draws the knob instead";

    // Loading a full strip again makes the knob use filmstrips once more.
    knob.setFilmstrip (numberedStrip (73), true);
    EXPECT_TRUE (knob.isFilmstripUsable());
}

TEST_F (KnobTest, RingAppearsWithinAHundredMillisecondsAndLeavesWhenModulationStops)
{
    // Putting the knob on the desktop lets its timer and painting run during the pumps.
    guitest::OnDesktop window (knob);
    knob.setModulationValue (&modulation);
    guitest::pump (50);
    EXPECT_FALSE (knob.isRingShown());

    modulation = 0.3f;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // pumpUntil may wait up to 1000 ms, so a late ring fails the timing check on the next line
    // instead of this assertion.
    ASSERT_TRUE (guitest::pumpUntil ([&] { return knob.isRingShown(); }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 100.0);
    // A modulation of 0.3 must light an arc longer than 0.5 radians.
    EXPECT_GT (ringExtent().getLength(), 0.5f);

    modulation = 0.0f;
    ASSERT_TRUE (guitest::pumpUntil ([&] { return ! knob.isRingShown(); }, 100));
    // The extra 80 ms checks that the ring stays gone rather than flickering back.
    guitest::pump (80);
    EXPECT_FALSE (knob.isRingShown());
    EXPECT_TRUE (ringExtent().isEmpty());
}

TEST_F (KnobTest, RingCoversTheAmountAndNeverLeavesTheArc)
{
    // Expected start and end are fractions of this arc. For example, 0.25 lies a quarter of the
    // arc's length past its start.
    const auto arc = knob.getRingArc();
    struct Case { double min, max; bool normalised; float value, amount; float expectedStart, expectedEnd; };
    // Normalised amounts are added to the value's proportion and clamped to 0..1: 0.5 + 50 gives
    // 0.5..1, and 0.5 − 1e9 gives 0..0.5. In units, range 2..10 with amount 2 gives 2/8 = 0.25.
    // Range -24..24 with value 0 at 0.5 and amount 12 gives 0.5 + 12/48 = 0.75.
    const Case cases[] = {
        { 0.0, 1.0, true, 0.0f, 0.25f, 0.0f, 0.25f },
        { 0.0, 1.0, true, 0.5f, -0.25f, 0.25f, 0.5f },
        { 0.0, 1.0, true, 0.5f, 50.0f, 0.5f, 1.0f },
        { 0.0, 1.0, true, 0.5f, -1.0e9f, 0.0f, 0.5f },
        { 0.0, 1.0, true, 1.0f, 3.0f, 1.0f, 1.0f },      // nothing left to show beyond the end
        // In the parameter's units the amount is divided by the span, not by |min| + max.
        { 2.0, 10.0, false, 2.0f, 2.0f, 0.0f, 0.25f },
        { -24.0, 24.0, false, 0.0f, 12.0f, 0.5f, 0.75f },
    };

    for (auto& c : cases)
    {
        knob.setRange (c.min, c.max, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);
        modulation = c.amount;
        knob.setModulationValue (&modulation, c.normalised);
        // The timer callback is called directly, so the ring is redrawn without a running message
        // loop.
        knob.timerCallback();

        const auto extent = ringExtent();
        const auto tolerance = 0.12f;
        SCOPED_TRACE (juce::String ("range ") + juce::String (c.min) + ".." + juce::String (c.max) + " value "
                      + juce::String (c.value) + " amount " + juce::String (c.amount));
        // When the expected ring has no length, the ring may be absent or shorter than the
        // tolerance.
        if (c.expectedStart == c.expectedEnd)
        {
            EXPECT_TRUE (extent.isEmpty() || extent.getLength() < tolerance);
            continue;
        }
        // The ring may overshoot the arc by no more than 0.05 radians at either end.
        EXPECT_GE (extent.getStart(), arc.getStart() - 0.05f);
        EXPECT_LE (extent.getEnd(), arc.getEnd() + 0.05f);
        EXPECT_NEAR (extent.getStart(), arc.getStart() + c.expectedStart * arc.getLength(), tolerance);
        EXPECT_NEAR (extent.getEnd(), arc.getStart() + c.expectedEnd * arc.getLength(), tolerance);
    }
}

TEST_F (KnobTest, NonFiniteModulationDrawsNoRing)
{
    knob.setModulationValue (&modulation);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        // Each round first shows a valid ring, so the bad value must clear a ring that exists
        // rather than merely fail to draw one.
        modulation = 0.4f;
        knob.timerCallback();
        ASSERT_TRUE (knob.isRingShown());
        modulation = bad;
        knob.timerCallback();
        EXPECT_FALSE (knob.isRingShown()) << bad;
        EXPECT_TRUE (ringExtent().isEmpty()) << bad;
    }
}

TEST_F (KnobTest, OnlyAPlainLeftDragMovesTheKnob)
{
    guitest::OnDesktop window (knob);
    guitest::Mouse mouse;
    const juce::Point<float> centre (36.0f, 36.0f), above (36.0f, -40.0f);

    knob.setValue (0.2);
    // Dragging 76 pixels upward from the centre must raise the value from 0.2 past 0.3.
    mouse.dragBy (knob, centre, above);
    const auto afterLeftDrag = knob.getValue();
    EXPECT_GT (afterLeftDrag, 0.3) << "the left button drags";

    using M = juce::ModifierKeys;
    for (auto mods : { M (M::rightButtonModifier), M (M::leftButtonModifier | M::ctrlModifier) })
    {
        // A right-button drag and a ctrl+left drag, each pulling 116 pixels downward, must leave
        // the value unchanged.
        mouse.dragBy (knob, above, centre + juce::Point<float> (0.0f, 80.0f), mods);
        EXPECT_DOUBLE_EQ (knob.getValue(), afterLeftDrag) << "modifiers " << mods.getRawFlags();
    }
}

TEST (KnobModulationTest, ShowsTheEnginesLiveModulationOfItsParameter)
{
    guitest::EditorSession session;
    auto& processor = session.processor();
    auto& state = processor.pluginState;
    auto* matrix = state.getModulationState();

    corvane::Knob knob;
    knob.setLookAndFeel (state.lookAndFeel.get());
    knob.setSize (73, 73);
    state.bind (SUB_GAIN, &knob);
    // The destination index is asserted positive before it is used to route the matrix.
    const auto destination = state.getParameter (SUB_GAIN).destinationIndex;
    ASSERT_GT (destination, 0);
    // The knob reads the matrix's live value for this destination, so it needs no timer of its own
    // to follow the engine.
    knob.setModulationValue (matrix->getCurrentValueSource (destination));

    // Routes row 8 from source 3, labelled LFO 1, to SUB_GAIN's destination.
    matrix->setRow (8, 3, destination, "LFO 1", matrix->destinationNames[destination]);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // One note-on in the first block only; midi is cleared after each block. Forty blocks of 512
    // samples at 48 kHz run about 0.43 s of audio.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    for (int i = 0; i < 40; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
        midi.clear();
    }
    // The engine must have written a non-zero value before the ring can be expected.
    ASSERT_NE (matrix->getCurrentValue (destination), 0.0f) << "the LFO reaches its destination";

    EXPECT_TRUE (guitest::pumpUntil ([&] { return knob.isRingShown(); }, 100));
    EXPECT_EQ (guitest::findControlFor (knob, state, SUB_GAIN), &knob)
        << "a bound control is found by its parameter";
    // The parameter is unbound and the look and feel detached before the local knob is destroyed.
    state.getParameter (SUB_GAIN).unBind();
    knob.setLookAndFeel (nullptr);
    processor.releaseResources();
}
