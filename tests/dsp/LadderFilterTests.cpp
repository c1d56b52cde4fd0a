// Our ladder computes the framework's ladder: same modes, saturation and glides, so the two
// must agree to float rounding for any mode, cutoff movement, resonance and drive.

#include "corvane_lib/dsp/LadderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Mode = juce::dsp::LadderFilterMode;

/** The framework's ladder, driven one sample at a time as the engine used to drive it. */
struct ReferenceLadder : juce::dsp::LadderFilter<float>
{
    using juce::dsp::LadderFilter<float>::processSample;
    using juce::dsp::LadderFilter<float>::updateSmoothers;
};

struct Case
{
    const char* name;
    Mode mode;
    double rate;
    float resonance, drive;
    /** Cutoff at sample i; a constant cutoff exercises the still-cutoff path. */
    float (*cutoff) (int i);
};

float still (int) { return 1200.0f; }
float sweep (int i) { return 80.0f + 6000.0f * (float) (i % 3000) / 3000.0f; }
float wobble (int i) { return 500.0f * std::exp2 (2.0f * std::sin ((float) i * 0.002f)); }
float jumps (int i) { return (i / 700) % 2 == 0 ? 150.0f : 9000.0f; }

const Case cases[] = {
    { "lowpass24 still", Mode::LPF24, 48000.0, 0.3f, 1.0f, still },
    { "lowpass24 sweep, resonant", Mode::LPF24, 48000.0, 0.9f, 1.0f, sweep },
    { "lowpass24 wobble, driven", Mode::LPF24, 44100.0, 0.5f, 4.0f, wobble },
    { "highpass24 jumps", Mode::HPF24, 96000.0, 0.7f, 1.0f, jumps },
    { "highpass24 sweep, driven", Mode::HPF24, 48000.0, 0.2f, 2.5f, sweep },
    { "bandpass24 wobble", Mode::BPF24, 48000.0, 0.8f, 1.5f, wobble },
    { "lowpass12 sweep", Mode::LPF12, 22050.0, 0.6f, 1.0f, sweep },
    { "highpass12 jumps", Mode::HPF12, 192000.0, 0.4f, 3.0f, jumps },
    { "bandpass12 still", Mode::BPF12, 48000.0, 1.0f, 1.0f, still },
};

/** A loud two-tone input with a little noise, so the saturation's whole table is used. */
float input (int i, int channel)
{
    const float t = (float) i;
    return 1.3f * std::sin (t * 0.013f + (float) channel) + 0.6f * std::sin (t * 0.31f) + 0.05f * std::sin (t * 2.7f);
}

TEST (LadderFilter, MatchesTheFrameworksLadderInEveryModeWhileTheCutoffMoves)
{
    constexpr int length = 9000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReferenceLadder reference;
        reference.prepare ({ c.rate, 512, 2 });
        reference.setMode (c.mode);
        reference.setResonance (c.resonance);
        reference.setDrive (c.drive);
        reference.setCutoffFrequencyHz (c.cutoff (0));
        reference.reset();

        corvane::LadderFilter<2> ours;
        ours.prepare (c.rate);
        ours.setMode (c.mode);
        ours.setResonance (c.resonance);
        ours.setDrive (c.drive);
        ours.setCutoffFrequencyHz (c.cutoff (0));
        ours.reset();

        double worst = 0.0, peak = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // Halfway the resonance moves too, so its glide is compared as well.
            if (i == length / 2)
            {
                reference.setResonance (1.0f - c.resonance);
                ours.setResonance (1.0f - c.resonance);
            }
            reference.setCutoffFrequencyHz (c.cutoff (i));
            ours.setCutoffFrequencyHz (c.cutoff (i));
            reference.updateSmoothers();
            ours.updateSmoothers();
            float frame[2] { input (i, 0), input (i, 1) };
            ours.processFrame (frame);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float expected = reference.processSample (input (i, ch), (size_t) ch);
                ASSERT_TRUE (std::isfinite (frame[ch])) << "sample " << i;
                worst = std::max (worst, (double) std::abs (frame[ch] - expected));
                peak = std::max (peak, (double) std::abs (expected));
            }
        }
        EXPECT_GT (peak, 0.05) << "the case must make sound to compare anything";
        EXPECT_LT (worst, 1.0e-5 * std::max (1.0, peak)) << "only the exponential's rounding may differ";
    }
}

// Cutoff transforms and modulated cutoffs come from fast exponentials: relative to the library's
// they must stay within a few float roundings over the whole range.
TEST (LadderFilter, FastExponentialsMatchTheLibrarysToFloatRounding)
{
    double worstExp = 0.0, worstExp2 = 0.0;
    for (double x = -80.0; x <= 80.0; x += 0.000917)
    {
        const auto f = (float) x;
        worstExp = std::max (worstExp, std::abs (corvane::fastExp (f) / std::exp ((double) f) - 1.0));
        worstExp2 = std::max (worstExp2, std::abs (corvane::fastExp2 (f) / std::exp2 ((double) f) - 1.0));
    }
    EXPECT_LT (worstExp, 3.0e-7);
    EXPECT_LT (worstExp2, 3.0e-7);
    EXPECT_EQ (corvane::fastExp2 (0.0f), 1.0f);
    EXPECT_EQ (corvane::fastExp2 (3.0f), 8.0f);
    EXPECT_GT (corvane::fastExp (-1000.0f), 0.0f) << "held at the smallest normal range, never 0 or NaN";
}

TEST (LadderFilter, ABlockOfCutoffTransformsEqualsSettingEachCutoff)
{
    corvane::LadderFilter<1> bySample, byBlock;
    for (auto* l : { &bySample, &byBlock })
    {
        l->prepare (48000.0);
        l->setResonance (0.7f);
    }
    float transforms[256];
    for (int i = 0; i < 256; ++i)
        transforms[i] = sweep (i * 11);
    byBlock.cutoffTransforms (transforms, 256);
    for (int i = 0; i < 256; ++i)
    {
        bySample.setCutoffFrequencyHz (sweep (i * 11));
        byBlock.setCutoffTransform (transforms[i]);
        bySample.updateSmoothers();
        byBlock.updateSmoothers();
        const float x = input (i, 0);
        ASSERT_EQ (bySample.processSample (x, 0), byBlock.processSample (x, 0)) << "sample " << i;
    }
}

// The low/high-pass stage skips silence while its ladders are empty: that is exact only if an
// empty ladder turns silence into silence and stays empty, in every mode and while it glides.
TEST (LadderFilter, AnEmptyLadderKeepsSilenceSilentAndStaysEmpty)
{
    EXPECT_EQ (corvane::LadderSaturation::get() (0.0f), 0.0f) << "the table's middle reads exactly 0";
    for (auto mode : { Mode::LPF12, Mode::HPF12, Mode::BPF12, Mode::LPF24, Mode::HPF24, Mode::BPF24 })
    {
        corvane::LadderFilter<2> ladder;
        ladder.prepare (48000.0);
        ladder.setMode (mode);
        ladder.setResonance (1.0f);
        ladder.setDrive (5.0f);
        ladder.setCutoffFrequencyHz (3000.0f);
        ASSERT_TRUE (ladder.isEmpty());
        for (int i = 0; i < 500; ++i)
        {
            ladder.setCutoffFrequencyHz (3000.0f + (float) i);
            ladder.updateSmoothers();
            float frame[2] {};
            ladder.processFrame (frame);
            ASSERT_EQ (frame[0], 0.0f);
            ASSERT_EQ (frame[1], 0.0f);
        }
        EXPECT_TRUE (ladder.isEmpty());
        EXPECT_TRUE (ladder.isGliding());

        float frame[2] { 0.5f, -0.5f };
        ladder.updateSmoothers();
        ladder.processFrame (frame);
        EXPECT_FALSE (ladder.isEmpty());
    }
}

// A ringing ladder's tail counts as under a floor only once every stage of every channel is.
// Emptying the stages leaves the glides where they are.
TEST (LadderFilter, ATailIsUnderTheFloorOnlyWhenEveryStageIs)
{
    corvane::LadderFilter<2> ladder;
    ladder.prepare (48000.0);
    ladder.setResonance (0.9f);
    ladder.setCutoffFrequencyHz (200.0f);
    float frame[2] { 0.0f, 0.8f }; // only the right channel rings
    ladder.updateSmoothers();
    ladder.processFrame (frame);
    ladder.setCutoffFrequencyHz (2000.0f);

    int samples = 0;
    while (! ladder.isUnder (1.0e-6f) && samples < 48000 * 5)
    {
        float silence[2] {};
        ladder.updateSmoothers();
        ladder.processFrame (silence);
        ++samples;
    }
    EXPECT_GT (samples, 100) << "the right channel rang for a while";
    EXPECT_LT (samples, 48000 * 5);
    EXPECT_FALSE (ladder.isEmpty()) << "under the floor, not yet 0";
    EXPECT_FALSE (ladder.isUnder (0.0f));

    ASSERT_TRUE (ladder.isGliding());
    ladder.emptyStages();
    EXPECT_TRUE (ladder.isEmpty());
    EXPECT_TRUE (ladder.isGliding()) << "the cutoff still glides to 2 kHz";
}

TEST (LadderFilter, ResetEmptiesTheStagesAndEndsTheGlides)
{
    corvane::LadderFilter<1> ladder, fresh;
    for (auto* l : { &ladder, &fresh })
    {
        l->prepare (48000.0);
        l->setResonance (0.5f);
    }
    ladder.setCutoffFrequencyHz (100.0f);
    for (int i = 0; i < 300; ++i)
    {
        ladder.updateSmoothers();
        ladder.processSample (input (i, 0), 0);
    }
    ladder.reset();
    fresh.setCutoffFrequencyHz (100.0f);
    fresh.reset();
    for (int i = 0; i < 300; ++i)
    {
        ladder.updateSmoothers();
        fresh.updateSmoothers();
        ASSERT_EQ (ladder.processSample (input (i, 0), 0), fresh.processSample (input (i, 0), 0)) << "sample " << i;
    }
}

} // namespace

// Two stereo ladders in one set of lanes, the second a sample behind, must give exactly what
// running the first and then the second gives: every run length, moving cutoffs and resonances,
// different modes and drives, state carried from one run into the next.
TEST (LadderFilter, TwoLaddersInOneSetOfLanesEqualRunningOneAfterTheOther)
{
    using Ladder = corvane::LadderFilter<2>;
    Ladder firstAlone, secondAlone, firstPaired, secondPaired;
    for (auto* l : { &firstAlone, &firstPaired })
    {
        l->prepare (48000.0);
        l->setMode (Mode::LPF24);
        l->setDrive (2.0f);
    }
    for (auto* l : { &secondAlone, &secondPaired })
    {
        l->prepare (48000.0);
        l->setMode (Mode::HPF24);
        l->setDrive (1.2f);
    }

    const auto move = [] (Ladder& l, int i, bool secondOfPair)
    {
        l.setCutoffFrequencyHz (secondOfPair ? 40.0f + 300.0f * (float) ((i / 50) % 4) : sweep (i * 7));
        l.setResonance (secondOfPair ? 0.3f : 0.5f + 0.4f * std::sin ((float) i * 0.01f));
        l.updateSmoothers();
    };

    int position = 0;
    for (int length : { 1, 2, 37, 256, 3, 128 })
    {
        std::vector<float> left (length), right (length);
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = input (position + i, 0);
            right[(size_t) i] = input (position + i, 1);
        }
        auto pairedLeft = left, pairedRight = right;

        for (int i = 0; i < length; ++i)
        {
            float frame[2] { left[(size_t) i], right[(size_t) i] };
            move (firstAlone, position + i, false);
            firstAlone.processFrame (frame);
            move (secondAlone, position + i, true);
            secondAlone.processFrame (frame);
            left[(size_t) i] = frame[0];
            right[(size_t) i] = frame[1];
        }
        Ladder::processInSeries (
            firstPaired, secondPaired, pairedLeft.data(), pairedRight.data(), length,
            [&] (int i) { move (firstPaired, position + i, false); },
            [&] (int i) { move (secondPaired, position + i, true); });

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (left[(size_t) i], pairedLeft[(size_t) i]) << "run of " << length << ", sample " << i;
            ASSERT_EQ (right[(size_t) i], pairedRight[(size_t) i]) << "run of " << length << ", sample " << i;
        }
        position += length;
    }
}

// The compressors' gain computers take a float logarithm: within a few float roundings of the
// library's over every level a follower can hold.
TEST (LadderFilter, FastLogarithmMatchesTheLibrarysToFloatRounding)
{
    double worst = 0.0;
    for (double e = -30.0; e <= 6.0; e += 0.000731)
    {
        const auto f = (float) std::pow (10.0, e);
        const double exact = std::log ((double) f);
        worst = std::max (worst, std::abs ((double) corvane::fastLog (f) - exact) / std::max (1.0, std::abs (exact)));
    }
    EXPECT_LT (worst, 2.0e-7);
    EXPECT_EQ (corvane::fastLog (1.0f), 0.0f);
}
