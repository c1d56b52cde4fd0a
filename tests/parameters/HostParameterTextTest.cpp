/*
 * Tests the text hosts see for the full instrument's parameters, reached through the ProcessorTest
 * fixture. It checks that every parameter describes any position the same way whatever its current
 * value, and reads its own text back. It also checks that typed values are accepted with or
 * without units, that meaningless text is ignored, and that positions outside 0 to 1 are clamped.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

using namespace corvane;

namespace
{
class HostParameterText : public testsupport::ProcessorTest
{
protected:
    ExoAudioParameter& parameter (const juce::String& id) { return state().getParameter (id); }

    // dynamic_cast gives null for any host parameter that is not an ExoAudioParameter, and the
    // test below rejects that with an assertion.
    std::vector<ExoAudioParameter*> hostParameters()
    {
        std::vector<ExoAudioParameter*> all;
        for (auto* p : processor->getParameters())
            all.push_back (dynamic_cast<ExoAudioParameter*> (p));
        return all;
    }
};

// The positions include both ends of the range and a spread in between, some away from round
// values.
const float positions[] = { 0.0f, 0.03f, 0.25f, 0.37f, 0.5f, 0.81f, 1.0f };
} // namespace

// Hosts draw automation lanes and readouts for values the parameter does not hold, and turn
// what a user types back into a position; both must agree with what the instrument shows.
TEST_F (HostParameterText, EveryParameterDescribesAnyValueAndReadsItsOwnTextBack)
{
    for (auto* p : hostParameters())
    {
        ASSERT_NE (p, nullptr);
        for (auto v : positions)
        {
            SCOPED_TRACE ((p->getID() + " at " + juce::String (v)).toStdString());
            // Resetting to the default before each text call means neither getText nor
            // getValueForText can take its answer from a value already set to v.
            p->setValue (p->getDefaultValue());
            const auto asked = p->getText (v, 1024);

            p->setValue (v);
            EXPECT_EQ (p->getCurrentValueAsText(), asked) << "the text of a value does not depend on the current one";

            p->setValue (p->getDefaultValue());
            const auto back = p->getValueForText (asked);
            EXPECT_EQ (p->getText (back, 1024), asked) << "typed back from \"" << asked << "\"";
        }
    }
}

TEST_F (HostParameterText, TypedTextWithOrWithoutItsUnit)
{
    struct Case { const juce::String* id; const char* typed; const char* shows; };
    // MASTER_GAIN spans -24 to +3 dB, so "-INF dB" and "40" land on its ends, and "8/1" lands on
    // the longest speed, 1/1D. A number typed without a unit takes the unit shown, so "1.5" means
    // seconds, "200" milliseconds and "12.5" percent.
    const Case cases[] = {
        { &MASTER_GAIN, "-6", "-6.00 dB" },
        { &MASTER_GAIN, "-6 dB", "-6.00 dB" },
        { &MASTER_GAIN, " -6dB ", "-6.00 dB" },
        { &MASTER_GAIN, "+1.5 dB", "+1.50 dB" },
        { &MASTER_GAIN, "-INF dB", "-24.00 dB" },
        { &MASTER_GAIN, "40", "+3.00 dB" },
        { &SEQUENCER_SPEED, "1/16T", "1/16T" },
        { &SEQUENCER_SPEED, "1/4d", "1/4D" },
        { &SEQUENCER_SPEED, "8/1", "1/1D" },
        { &LFO1_SPEED, "2 hz", "2.00 hz" },
        { &FILTER_CUTOFF, "1.2 kHz", "1200.00 hz" },
        { &LOWPASS_CUTOFF, "440", "440.00 hz" },
        { &CHORUS_RATE, "0.5 Hz", "0.50 hz" },
        { &SUB_ON, "Off", "Off" },
        { &OSC1_ON, "On", "On" },
        { &OSC1_ON, "1", "On" },
        { &FILTER_RES, "50%", "50.0%" },
        { &FILTER_RES, "12.5", "12.5%" },
        { &MASTER_DECAY, "250 ms", "250 ms" },
        { &MASTER_DECAY, "1.5", "1.50 sec" },
        { &MASTER_DECAY, "2 sec", "2.00 sec" },
        { &SIDECHAIN_RELEASE, "200", "200.0 ms" },
        { &SIDECHAIN_RELEASE, "0.3 s", "300.0 ms" },
        { &PITCH_BEND_RANGE, "7", "7.00" },
        { &SEQUENCER_STEPS, "16", "16.00" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (*c.id);
        EXPECT_EQ (p.getText (p.getValueForText (c.typed), 1024), juce::String (c.shows)) << *c.id << " typed \"" << c.typed << "\"";
    }

    auto& gain = parameter (MASTER_GAIN);
    EXPECT_NEAR (gain.getRangedValueFor (gain.getValueForText ("-6")), -6.0f, 1.0e-4f) << "not -6 taken as a position";
}

TEST_F (HostParameterText, TextThatMeansNothingKeepsTheValue)
{
    // None of these texts fits a form its parameter reads: a word, a fraction missing from the
    // table, the wrong unit, or nothing at all. In each case getValueForText returns the current
    // position, 0.3.
    for (auto [id, typed] : { std::pair (&MASTER_GAIN, "loud"), { &SEQUENCER_SPEED, "1/5" }, { &SUB_ON, "maybe" },
                              { &FILTER_CUTOFF, "12 dB" }, { &MASTER_DECAY, "" } })
    {
        auto& p = parameter (*id);
        p.setValue (0.3f);
        EXPECT_FLOAT_EQ (p.getValueForText (typed), 0.3f) << *id << " \"" << typed << "\"";
    }
}

TEST_F (HostParameterText, ValuesOutsideTheRangeAreClamped)
{
    auto& gain = parameter (MASTER_GAIN);
    float delivered = 0.0f;
    // bindToFunction delivers ranged values, so the numbers are decibels at the clamped ends:
    // position 1 gives +3 and position 0 gives -24.
    state().bindToFunction (MASTER_GAIN, [&] (float decibels) { delivered = decibels; });

    gain.setValue (1.7f);
    EXPECT_EQ (gain.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (delivered, 3.0f);

    gain.setValue (-0.5f);
    EXPECT_EQ (gain.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (delivered, -24.0f);

    // getText clamps too, so positions 2 and -1 show the same two ends.
    EXPECT_EQ (gain.getText (2.0f, 1024), "+3.00 dB");
    EXPECT_EQ (gain.getText (-1.0f, 1024), "-24.00 dB");
}
