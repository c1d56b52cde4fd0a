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
    // The framework's ladder puts its −3 dB point at a fixed fraction of the cutoff it is given
    // (its four one-pole stages are each −3 dB there), so the corner must move with the cutoff
    // by that fraction. Beyond the corner each further octave costs close to 24 dB; a 12 dB
    // filter could not lose more than about 12.
    struct Case { bool lowpass; float cutoff; double cornerRatio; };
    const Case cases[] = { { true, 200.0f, 0.71 }, { true, 1000.0f, 0.71 }, { true, 4000.0f, 0.71 },
                           { false, 60.0f, 2.3 }, { false, 150.0f, 2.3 }, { false, 400.0f, 2.3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.lowpass ? "low-pass at " : "high-pass at ") + std::to_string (c.cutoff));
        auto gainAt = [&] (double f) { return c.lowpass ? stageGainDb (c.cutoff, 1.0f, 0.0f, 0.0f, f)
                                                        : stageGainDb (20000.0f, c.cutoff, 0.0f, 0.0f, f); };
        // Well inside the pass band, clear of the ladder's own tilt near Nyquist.
        const double passband = c.lowpass ? gainAt (c.cutoff / 8.0) : gainAt (c.cutoff * 8.0);

        const double corner = minus3dBPoint (gainAt, passband, c.cutoff / 8.0, c.cutoff * 8.0);
        EXPECT_NEAR (corner / c.cutoff, c.cornerRatio, 0.08 * c.cornerRatio) << "corner at " << corner << " Hz";

        const double nearer = c.lowpass ? gainAt (corner * 4.0) : gainAt (corner / 4.0);
        const double further = c.lowpass ? gainAt (corner * 8.0) : gainAt (corner / 8.0);
        EXPECT_GT (nearer - further, 18.0);
        EXPECT_LT (nearer - passband, -20.0);
    }
}

TEST (LowpassHighpass, ResonanceLiftsTheCutoffRegion)
{
    for (bool lowpass : { true, false })
    {
        SCOPED_TRACE (lowpass ? "low-pass" : "high-pass");
        auto gainAt = [lowpass] (float resonance, double f)
        {
            return lowpass ? stageGainDb (300.0f, 1.0f, resonance, 0.0f, f) : stageGainDb (20000.0f, 300.0f, 0.0f, resonance, f);
        };
        EXPECT_GT (gainAt (0.8f, 300.0) - gainAt (0.0f, 300.0), 6.0);
        // Far from the cutoff resonance changes little.
        const double far = lowpass ? 40.0 : 5000.0;
        EXPECT_NEAR (gainAt (0.8f, far), gainAt (0.0f, far), lowpass ? 3.5 : 0.2);
    }

    // A low-pass at high resonance peaks well above its pass band.
    double peak = -100.0;
    for (double f = 150.0; f <= 600.0; f *= 1.03)
        peak = std::max (peak, stageGainDb (300.0f, 1.0f, 0.8f, 0.0f, f));
    EXPECT_GT (peak - stageGainDb (300.0f, 1.0f, 0.8f, 0.0f, 30.0), 6.0);
}

TEST (LowpassHighpass, DefaultsPassTheBassRangeEvenly)
{
    const double reference = stageGainDb (20000.0f, 1.0f, 0.0f, 0.0f, 1000.0);
    for (double f : { 20.0, 40.0, 100.0, 4000.0 })
        EXPECT_NEAR (stageGainDb (20000.0f, 1.0f, 0.0f, 0.0f, f), reference, 0.3) << f;
}
