#include <gtest/gtest.h>

#include "LowpassHighpass.h"
#include "dsp/SignalMeasure.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;

/** Gain in dB of a settled sine through a fresh stage with the given settings. */
double stageGainDb (float lowCut, float highCut, float lowRes, float highRes, double frequency)
{
    LowpassHighpass stage;
    stage.setLowpassCutoff (lowCut);
    stage.setHighpassCutoff (highCut);
    stage.setLowpassResonance (lowRes);
    stage.setHighpassResonance (highRes);
    stage.setSampleRate (rate);

    // Long enough for several cycles of the lowest probe after the start-up transient.
    const int length = (int) std::max (rate / 2, 12.0 * rate / frequency);
    std::vector<float> l ((size_t) length);
    for (int i = 0; i < length; ++i)
        l[(size_t) i] = 0.1f * (float) std::sin (2.0 * pi * frequency * i / rate);
    auto r = l;
    const auto in = l;
    stage.process (l.data(), r.data(), length);

    const size_t from = (size_t) length / 2;
    const std::vector<float> inTail (in.begin() + (long) from, in.end()), outTail (l.begin() + (long) from, l.end());
    return 20.0 * std::log10 (testsupport::toneAmplitude (outTail, frequency, rate) / testsupport::toneAmplitude (inTail, frequency, rate));
}

/** The frequency between lo and hi where the gain crosses passbandDb − 3 (gain monotonic there). */
template <typename Gain>
double minus3dBPoint (Gain&& gainAt, double passbandDb, double lo, double hi)
{
    const bool fallsWithFrequency = gainAt (lo) > gainAt (hi);
    for (int i = 0; i < 24; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        const bool above = gainAt (mid) > passbandDb - 3.0;
        (above == fallsWithFrequency ? lo : hi) = mid;
    }
    return std::sqrt (lo * hi);
}
} // namespace

TEST (LowpassHighpass, CornersFollowTheCutoffsWithTwentyFourDecibelSlopes)
{
    // The ladder's −3 dB point sits at a fixed fraction of its cutoff; two octaves beyond the
    // corner a 24 dB/octave slope is down by far more than a 12 dB one could be.
    struct Case { bool lowpass; float cutoff; };
    const Case cases[] = { { true, 200.0f }, { true, 1000.0f }, { true, 4000.0f },
                           { false, 60.0f }, { false, 300.0f }, { false, 1500.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.lowpass ? "low-pass at " : "high-pass at ") + std::to_string (c.cutoff));
        auto gainAt = [&] (double f) { return c.lowpass ? stageGainDb (c.cutoff, 1.0f, 0.0f, 0.0f, f)
                                                        : stageGainDb (20000.0f, c.cutoff, 0.0f, 0.0f, f); };
        const double passband = c.lowpass ? gainAt (c.cutoff / 16.0) : gainAt (c.cutoff * 8.0);
        EXPECT_NEAR (passband, 0.0, 0.5);

        const double corner = minus3dBPoint (gainAt, passband, c.cutoff / 8.0, c.cutoff * 8.0);
        const double ratio = c.lowpass ? corner / c.cutoff : c.cutoff / corner;
        EXPECT_NEAR (ratio, 0.5, 0.1) << "corner at " << corner << " Hz";

        const double twoOctavesOut = c.lowpass ? gainAt (corner * 4.0) : gainAt (corner / 4.0);
        EXPECT_LT (twoOctavesOut - passband, -36.0);
    }
}

TEST (LowpassHighpass, ResonanceRaisesAPeakNearTheCutoff)
{
    auto peakDb = [] (bool lowpass, float resonance)
    {
        double peak = -100.0;
        for (double f = 300.0; f <= 3000.0; f *= 1.05)
            peak = std::max (peak, lowpass ? stageGainDb (1000.0f, 1.0f, resonance, 0.0f, f)
                                           : stageGainDb (20000.0f, 1000.0f, 0.0f, resonance, f));
        return peak;
    };

    for (bool lowpass : { true, false })
    {
        EXPECT_LT (peakDb (lowpass, 0.0f), 0.6) << lowpass;
        EXPECT_GT (peakDb (lowpass, 0.8f), 6.0) << lowpass;
    }
}

TEST (LowpassHighpass, DefaultsPassTheBassRangeUntouched)
{
    for (double f : { 20.0, 40.0, 100.0, 1000.0, 8000.0 })
        EXPECT_NEAR (stageGainDb (20000.0f, 1.0f, 0.0f, 0.0f, f), stageGainDb (20000.0f, 1.0f, 0.0f, 0.0f, 1000.0), 0.3) << f;
}
