#include "SignalMeasure.h"

#include "corvane_lib/dsp/LFOTiming.h"
#include "corvane_lib/dsp/WavetableOscillator.h"

#include <gtest/gtest.h>

TEST (LFOTiming, SyncedRateFromTempoMetreAndBarFraction)
{
    struct Case { double bpm; int beatsPerBar; double fraction, hz; };
    for (auto c : { Case { 120.0, 4, 1.0, 0.5 }, Case { 120.0, 4, 0.25, 2.0 }, Case { 90.0, 3, 1.0 / 16.0, 8.0 },
                    Case { 60.0, 4, 12.0, 1.0 / 48.0 }, Case { 0.0, 4, 1.0, 0.0 }, Case { 120.0, 0, 1.0, 0.0 },
                    Case { std::nan (""), 4, 1.0, 0.0 }, Case { 120.0, 4, 0.0, 0.0 } })
        EXPECT_DOUBLE_EQ (corvane::lfoRateForBarFraction (c.bpm, c.beatsPerBar, c.fraction), c.hz)
            << c.bpm << " bpm, " << c.beatsPerBar << " beats, fraction " << c.fraction;
}

TEST (LFOTiming, OneBarLfoAt120BpmCyclesEvery88200Samples)
{
    corvane::Wavetable shape ("lfo1WT");
    const auto sine = testsupport::sineCycle (1024);
    shape.updateTableWithWaveform (sine.data(), 1024);

    corvane::WavetableOscillator lfo;
    lfo.setWavetable (&shape);
    lfo.bipolar = true;
    lfo.setSampleRate (44100.0);
    lfo.setFrequency (corvane::lfoRateForBarFraction (120.0, 4, 1.0));

    std::vector<float> out (88200 * 4);
    for (auto& s : out)
        s = lfo.process();
    EXPECT_NEAR (44100.0 / testsupport::measureFrequency (out, 44100.0), 88200.0, 0.5);
}

TEST (LFOTiming, HostLockedPhaseFollowsTheSongPosition)
{
    const double sr = 48000.0, rate = 2.0; // 24000-sample cycles
    EXPECT_EQ (corvane::lfoPeriodInSamples (sr, rate), 24000);

    struct Case { int64_t position; double offset, phase; };
    for (auto c : { Case { 0, 0.0, 0.0 }, Case { 6000, 0.0, 0.25 }, Case { 24000 * 7 + 12000, 0.0, 0.5 },
                    Case { 18000, 0.5, 0.25 }, Case { -6000, 0.0, 0.75 }, Case { 6000, 1.0, 0.25 } })
        EXPECT_NEAR (corvane::lfoPhaseForHostPosition (c.position, sr, rate, c.offset), c.phase, 1e-12)
            << "position " << c.position << " offset " << c.offset;

    // Two renders from the same song position agree.
    EXPECT_EQ (corvane::lfoPhaseForHostPosition (123456789, sr, 0.37, 0.2),
               corvane::lfoPhaseForHostPosition (123456789, sr, 0.37, 0.2));

    // A stopped or unusable rate does not lock: the offset alone.
    for (double bad : { 0.0, -1.0, std::nan (""), 1e-300 })
        EXPECT_DOUBLE_EQ (corvane::lfoPhaseForHostPosition (5000, sr, bad, 0.3), 0.3) << bad;
}

TEST (LFOSmoother, ZeroPassesAndHighCoefficientsTurnASquareIntoAnExponential)
{
    corvane::LFOSmoother raw, heavy;
    raw.setCoefficient (0.0f);
    heavy.setCoefficient (0.999f);

    for (float x : { 1.0f, -1.0f, 0.3f })
        EXPECT_EQ (raw.process (x), x);

    float y = 0.0f;
    for (int n = 1; n <= 1000; ++n)
        y = heavy.process (1.0f);
    EXPECT_NEAR (y, 1.0f - std::pow (0.999f, 1000.0f), 1e-4f);
    EXPECT_NEAR (raw.state, 0.3f, 0.0f); // each smoother keeps its own state
}

TEST (LFOSmoother, AbsurdSettingsStayStableAndFinite)
{
    for (float s : { 1.0f, 5.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        corvane::LFOSmoother sm;
        sm.setCoefficient (s);
        float y = 0.0f;
        for (int n = 0; n < 200000; ++n)
            y = sm.process (n == 10 ? std::numeric_limits<float>::infinity() : 1.0f);
        EXPECT_TRUE (std::isfinite (y)) << s;
        EXPECT_NEAR (y, 1.0f, 1e-3f) << s;
    }
}
