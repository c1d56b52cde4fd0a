#pragma once

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane
{
/** One-pole level follower with separate attack and release: the value moves towards the input
    by value = x + (value − x) · c, with the attack coefficient while the input is above it.
    A time of t seconds gives c = exp (tc ÷ (t · sampleRate)); a time of 0 makes it jump. */
struct EnvelopeFollower
{
    /** ln 0.368 (covers 63.2 % of a step in the given time) and ln 0.1 (90 %). */
    static constexpr double analogTimeConstant = -0.9996723408132061;
    static constexpr double digitalTimeConstant = -2.3025850929940455;

    double sampleRate = 44100.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double value = 0.0;
    bool analog = false;
    bool decibels = false;

    double coefficientFor (double seconds) const noexcept
    {
        if (! (seconds > 0.0) || ! (sampleRate > 0.0))
            return 0.0;
        return std::exp ((analog ? analogTimeConstant : digitalTimeConstant) / (seconds * sampleRate));
    }

    void setAttackTime (double seconds) noexcept { attackCoefficient = coefficientFor (seconds); }
    void setReleaseTime (double seconds) noexcept { releaseCoefficient = coefficientFor (seconds); }

    /** Follows a non-negative input; the value is flushed to 0 before it turns denormal. */
    double follow (double x) noexcept
    {
        const double c = x > value ? attackCoefficient : releaseCoefficient;
        value = x + (value - x) * c;
        flushTiny();
        return value;
    }

    /** Many steps of silence at once: the value times the release coefficient's power for them,
        flushed as follow() flushes. Differs from taking the steps one by one by about one part in
        10^14, in the rounding. */
    void decayBy (double factor) noexcept
    {
        value *= factor;
        flushTiny();
    }

    void flushTiny() noexcept
    {
        if (value < 1.0e-30)
            value = 0.0;
    }

    double getReportedValue() const noexcept
    {
        if (! decibels)
            return value;
        return value > 0.0 ? 20.0 * std::log10 (value) : -96.0;
    }

    void reset() noexcept { value = 0.0; }
};

/** A follower value below this is more than 0.008 dB under the threshold, however the decibel
    conversion rounds: the hard-knee gain computers give a reduction of exactly 0 for it, so they
    skip the logarithm and the exponential. */
inline double levelSurelyBelow (double thresholdDb) noexcept
{
    return 0.999 * std::pow (10.0, thresholdDb / 20.0);
}

/** levelSurelyBelow() of a threshold, worked out again only when the threshold moves: its pow
    would otherwise cost a compressor more than a short block's gains. */
class QuietLevel
{
public:
    float of (float thresholdDb) noexcept
    {
        if (thresholdDb != lastThresholdDb)
        {
            lastThresholdDb = thresholdDb;
            level = (float) levelSurelyBelow (thresholdDb);
        }
        return level;
    }

private:
    /** NaN matches no threshold, so the first call always works it out. */
    float lastThresholdDb = std::numeric_limits<float>::quiet_NaN(), level = 0.0f;
};

/** The share of the level over the threshold that a ratio takes away; ratios are held to 1 … 40. */
inline float kneeSlope (double ratio) noexcept
{
    return (float) (1.0 - 1.0 / juce::jlimit (1.0, 40.0, ratio));
}

/** A hard knee's reduction in dB (0 or negative) for a follower level; a level of 0 counts as
    −96 dB. Branch free, so a run of levels turns into reductions in one vector pass. */
inline float hardKneeReductionDecibels (float level, float thresholdDb, float slope) noexcept
{
    // Both sides are worked out before the choice, which keeps the loops free of branches.
    const float logLevel = fastLog (std::max (level, 1.0e-30f));
    const float levelDb = level > 0.0f ? 8.685889638f * logLevel : -96.0f;
    return std::min ((thresholdDb - levelDb) * slope, 0.0f);
}

/** Linear gain of a reduction in dB. */
inline float reductionGain (float reductionDb) noexcept
{
    return fastExp (reductionDb * 0.11512925464970229f);
}

/** Hard-knee gains for a run of follower levels at a fixed threshold and slope; levels under
    `quiet` get exactly 1. Returns the last level's reduction in dB. */
inline float hardKneeGains (const float* levels, float* gains, int n, float thresholdDb, float slope, float quiet) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float gain = reductionGain (hardKneeReductionDecibels (levels[i], thresholdDb, slope));
        gains[i] = levels[i] < quiet ? 1.0f : gain;
    }
    return n > 0 && ! (levels[n - 1] < quiet) ? hardKneeReductionDecibels (levels[n - 1], thresholdDb, slope) : 0.0f;
}

} // namespace corvane
