#pragma once

#include <cmath>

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
        if (value < 1.0e-30)
            value = 0.0;
        return value;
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

} // namespace corvane
