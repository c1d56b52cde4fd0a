#include <gtest/gtest.h>

#include "SignalMeasure.h"
#include "corvane_lib/dsp/InterpolatedDelay.h"
#include "corvane_lib/dsp/MegaChorus.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (double frequency, double rate, int length, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
    return x;
}

std::vector<float> tail (const std::vector<float>& x, size_t from) { return { x.begin() + (long) from, x.end() }; }

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** A chorus prepared at a rate with the instrument's parameter values. */
struct ChorusFixture
{
    explicit ChorusFixture (double rate, float mix = 0.5f, float crossoverHz = 20.0f, float depthMs = 5.0f, float rateHz = 0.14f)
    {
        chorus.setRate (rateHz);
        chorus.setDepth (depthMs);
        chorus.setMix (mix);
        chorus.setSampleRate (rate);
        chorus.setCrossoverFrequency (crossoverHz);
    }

    /** Runs mono input through the chorus in blocks of the given size. */
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& in, int blockSize = 512)
    {
        auto l = in, r = in;
        for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, in.size() - start);
            chorus.process (l.data() + start, r.data() + start, n);
        }
        return { l, r };
    }

    corvane::MegaChorus chorus;
};
} // namespace

TEST (InterpolatedDelay, TapsReturnTheInputFromThatManySamplesAgoInterpolatingBetweenSamples)
{
    corvane::InterpolatedDelay line;
    line.setSampleRate (48000.0);
    line.setSize (corvane::InterpolatedDelay::slotsForRate (48000.0));
    ASSERT_EQ (line.getSize(), 9610);

    // A ramp makes every sample's age readable from its value.
    for (int i = 0; i < 2000; ++i)
        line.write ((float) i);

    struct Case { float delay; float expected; };
    const Case cases[] = {
        { 1.0f, 1999.0f }, { 2.0f, 1998.0f }, { 1.25f, 1998.75f }, { 100.5f, 1899.5f }, { 1999.0f, 1.0f },
        { 48.0f, 1952.0f }, // 1 ms
        { 0.2f, 1999.0f },  // less than one sample reads the newest sample
        { 1.0e9f, 0.0f },   // past the line's end reads its oldest slot, never outside it
    };
    for (const auto& c : cases)
        EXPECT_NEAR (line.read (c.delay), c.expected, 1.0e-3f) << "delay " << c.delay;
    EXPECT_NEAR (line.readMs (1.0f), 1952.0f, 1.0e-3f);

    // The line wraps: after a full turn the newest sample is still one back.
    for (int i = 0; i < 20000; ++i)
        line.write ((float) i);
    EXPECT_FLOAT_EQ (line.read (1.0f), 19999.0f);
    EXPECT_FLOAT_EQ (line.read (3.5f), 19996.5f);
}

// The chorus locates a run of taps ahead and writes its lines as it reads them: every tap must
// read exactly what readMs reads sample by sample, with clamped, NaN and negative delays, runs
// that wrap the line, and a line shorter than the run.
TEST (InterpolatedDelay, LocatedTapsReadExactlyWhatReadMsReads)
{
    for (int size : { 5, 100, 4420 })
    {
        corvane::InterpolatedDelay bySample, byRun;
        for (auto* line : { &bySample, &byRun })
        {
            line->setSize (size);
            line->setSampleRate (44100.0);
        }
        corvane::InterpolatedDelay::TapRun taps;
        int position = 0;
        for (int length : { 256, 7, 256, 100, 256 })
        {
            float ms[corvane::InterpolatedDelay::TapRun::maxLength];
            for (int i = 0; i < length; ++i)
            {
                const int n = position + i;
                ms[i] = n % 97 == 0   ? std::numeric_limits<float>::quiet_NaN()
                        : n % 89 == 0 ? 1.0e9f
                        : n % 83 == 0 ? -3.0f
                                      : 0.01f + 0.37f * (float) (n % 61);
            }
            byRun.locateTapsMs (ms, length, taps);
            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (bySample.readMs (ms[i]), byRun.readTap (taps, i)) << "line of " << size << ", sample " << position + i;
                const float x = std::sin (0.05f * (float) (position + i));
                bySample.write (x);
                byRun.write (x);
            }
            position += length;
        }
    }
}

// A line without feedback may take a run's inputs first and read its taps after, as long as no
// tap reaches back to a slot the run overwrites; the furthest tap sits at the run's first sample,
// where it reaches furthest into the slots the run writes.
TEST (InterpolatedDelay, WritingARunAheadReadsWhatWritingSampleBySampleReads)
{
    constexpr int size = 300, length = 100;
    struct Case { float furthestDelay; bool allowed; };
    const Case cases[] = { { 150.0f, true }, { 199.0f, true }, { 199.5f, true }, { 200.0f, false }, { 200.5f, false }, { 1.0e9f, false } };
    for (const auto& c : cases)
    {
        corvane::InterpolatedDelay bySample, ahead;
        for (auto* line : { &bySample, &ahead })
        {
            line->setSize (size);
            line->setSampleRate (32000.0); // 32 samples a millisecond: the delays below are exact
        }
        corvane::InterpolatedDelay::TapRun taps;
        for (int position = 0; position < 5 * length; position += length)
        {
            float ms[length], x[length];
            for (int i = 0; i < length; ++i)
            {
                ms[i] = (i == 0 ? c.furthestDelay : 1.0f + (float) ((position + i) % 150)) / 32.0f;
                x[i] = std::sin (0.05f * (float) (position + i));
            }
            ahead.locateTapsMs (ms, length, taps);
            ASSERT_EQ (ahead.canWriteAhead (taps, length), c.allowed) << "delay " << c.furthestDelay;
            if (! c.allowed)
                break;
            ahead.writeRun (x, length);
            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (bySample.readMs (ms[i]), ahead.readTap (taps, i)) << "delay " << c.furthestDelay << ", sample " << position + i;
                bySample.write (x[i]);
            }
        }
    }
}

TEST (InterpolatedDelay, SingleSampleFormDelaysAndScales)
{
    corvane::InterpolatedDelay line;
    line.setSize (100);
    line.delaySamples = 3.0;
    line.gain = 0.5f;

    std::vector<float> out;
    for (int i = 0; i < 8; ++i)
        out.push_back (line.process (i == 0 ? 1.0f : 0.0f));
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 0, 0.5f, 0, 0, 0, 0 }));

    corvane::InterpolatedDelay undelayed;
    undelayed.gain = 2.0f;
    EXPECT_FLOAT_EQ (undelayed.process (0.25f), 0.5f);
}

TEST (MegaChorus, NoMixPassesTheSignalUnchangedAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        ChorusFixture f (rate, 0.0f, 2000.0f, 20.0f, 4.0f);
        juce::Random random (7);
        std::vector<float> in (6000);
        for (auto& v : in)
            v = random.nextFloat() * 2.0f - 1.0f;

        const auto [l, r] = f.run (in, 1000);
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (l[i], in[i], 1.0e-6f) << "rate " << rate << " sample " << i;
            ASSERT_NEAR (r[i], in[i], 1.0e-6f) << "rate " << rate << " sample " << i;
        }
    }
}

TEST (MegaChorus, ContentBelowTheCrossoverStaysDryWhileTheHighBandIsChorused)
{
    // The one-pole split's own corner lies at about crossover ÷ π, so the low tones sit well
    // below it. Full mix and a deep fast sweep: anything chorused changes level and side signal.
    struct Case { double rate; float crossover; double low; double high; };
    const Case cases[] = {
        { 44100.0, 5000.0f, 30.0, 9000.0 },
        { 48000.0, 3000.0f, 20.0, 9000.0 },
        { 22050.0, 4000.0f, 30.0, 6000.0 },
        { 192000.0, 5000.0f, 30.0, 9000.0 },
    };

    const auto lowToneGainDb = [] (const Case& c, float crossover)
    {
        ChorusFixture f (c.rate, 0.5f, crossover, 20.0f, 4.0f);
        const auto in = sine (c.low, c.rate, (int) c.rate * 2);
        const auto [l, r] = f.run (in);
        const auto settle = (size_t) c.rate / 2;
        const double level = testsupport::toneAmplitude (tail (in, settle), c.low, c.rate);
        return std::make_pair (decibels (testsupport::toneAmplitude (tail (l, settle), c.low, c.rate) / level),
                               decibels (testsupport::toneAmplitude (tail (r, settle), c.low, c.rate) / level));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", crossover " + std::to_string (c.crossover));
        const auto [leftDb, rightDb] = lowToneGainDb (c, c.crossover);
        EXPECT_NEAR (leftDb, 0.0, 0.4);
        EXPECT_NEAR (rightDb, 0.0, 0.4);

        // The same tone with the crossover at its lowest is chorused and changes level.
        const auto chorusedDb = lowToneGainDb (c, 20.0f).first;
        EXPECT_GT (std::abs (chorusedDb), 1.5) << chorusedDb;

        ChorusFixture highRun (c.rate, 0.5f, c.crossover, 20.0f, 4.0f);
        const auto highIn = sine (c.high, c.rate, (int) c.rate);
        const auto [highL, highR] = highRun.run (highIn);
        double sideEnergy = 0.0, inputEnergy = 0.0;
        for (size_t i = highIn.size() / 2; i < highIn.size(); ++i)
        {
            sideEnergy += (double) (highL[i] - highR[i]) * (highL[i] - highR[i]);
            inputEnergy += (double) highIn[i] * highIn[i];
        }
        EXPECT_GT (sideEnergy / inputEnergy, 0.05) << "a mono high tone comes out in stereo";
    }
}

TEST (MegaChorus, BlocksOfAnyLengthGiveTheSameResult)
{
    constexpr double rate = 44100.0;
    juce::Random random (11);
    std::vector<float> in (20000);
    for (auto& v : in)
        v = random.nextFloat() - 0.5f;

    ChorusFixture reference (rate, 0.4f, 300.0f, 12.0f, 1.5f);
    const auto expected = reference.run (in, 64);

    for (int blockSize : { 1, 4096, 4097, 9000, 20000 })
    {
        ChorusFixture f (rate, 0.4f, 300.0f, 12.0f, 1.5f);
        const auto got = f.run (in, blockSize);
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_FLOAT_EQ (got.first[i], expected.first[i]) << "block " << blockSize << " sample " << i;
            ASSERT_FLOAT_EQ (got.second[i], expected.second[i]) << "block " << blockSize << " sample " << i;
        }
    }
}

TEST (MegaChorus, MixGlidesInTheMainChorusAndCrossoverFollowsTheRate)
{
    ChorusFixture f (48000.0, 0.0f, 20.0f);
    f.chorus.setMix (0.5f);
    EXPECT_FLOAT_EQ (f.chorus.slowChorus.getMix(), 0.0f) << "picked up by the next block";

    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    f.chorus.process (l.data(), r.data(), 64);
    EXPECT_FLOAT_EQ (f.chorus.slowChorus.getMix(), 0.5f) << "the fixed units jump";
    EXPECT_FLOAT_EQ (f.chorus.fastChorus.getMix(), 0.5f);

    // The main mix takes 80 ms: a high tone's wet part is still growing after 40 ms.
    ChorusFixture gliding (48000.0, 0.0f, 20.0f);
    std::vector<float> warm (4800, 0.0f);
    gliding.run (warm);
    gliding.chorus.setMix (0.5f);
    const auto out = gliding.run (sine (3000.0, 48000.0, 9600), 9600).first;
    ChorusFixture settled (48000.0, 0.5f, 20.0f);
    settled.run (warm);
    const auto full = settled.run (sine (3000.0, 48000.0, 9600), 9600).first;
    double early = 0.0, late = 0.0;
    for (size_t i = 960; i < 1920; ++i)
        early = std::max (early, (double) std::abs (out[i] - full[i]));
    for (size_t i = 4800; i < 9600; ++i)
        late = std::max (late, (double) std::abs (out[i] - full[i]));
    EXPECT_GT (early, 0.05);
    EXPECT_LT (late, 1.0e-4);

    // 1000 Hz at any host rate: the coefficient is 1 − f / Nyquist.
    for (double rate : { 22050.0, 44100.0, 192000.0 })
    {
        corvane::MegaChorus c;
        c.setCrossoverFrequency (1000.0f);
        c.setSampleRate (rate);
        EXPECT_NEAR (c.getCrossoverCoefficient(), 1.0 - 1000.0 / (0.5 * rate), 1.0e-6) << rate;
    }
}
