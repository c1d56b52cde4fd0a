#include "Oscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane
{
void Oscillator::process (float* samples, int numSamples)
{
    if (samples == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = process();
}

void Oscillator::setSampleRate (double newSampleRate)
{
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    rateForIncrement = newSampleRate;
    updateIncrement();
}

void Oscillator::updateIncrement()
{
    const double inc = frequency / rateForIncrement;
    increment = std::isfinite (inc) ? juce::jlimit (-0.5, 0.5, inc) : 0.0;
}

double Oscillator::phaseAfter (double p, double increment, int steps) noexcept
{
    // A phase in [0, 1) moving by an increment in [0, 1) wraps at most once a step, and the wrap
    // (a subtraction of 1) is exact. Inside one binade [2^e, 2^(e+1)) every double sits on the
    // same grid of spacing u, so rounding p + increment to that grid adds the same d each step,
    // unless the increment lies exactly half way between grid points (round-to-even then depends
    // on p). Those runs are jumped over with one exact multiply-add; everything else (binade
    // crossings, wraps, ties, subnormals, other ranges) takes ordinary steps.
    const bool plain = p >= 0.0 && p < 1.0 && increment >= 0.0 && increment < 1.0;
    while (steps > 0)
    {
        if (! plain)
        {
            p = nextPhase (p, increment);
            --steps;
            continue;
        }

        // The binade's top and grid spacing, from p's exponent (p is normal and far from
        // underflow here, so both are normal too).
        std::uint64_t bits;
        std::memcpy (&bits, &p, sizeof (bits));
        const auto biased = bits >> 52;
        if (biased > 53)
        {
            double top, u;
            const std::uint64_t topBits = (biased + 1) << 52, uBits = (biased - 52) << 52;
            std::memcpy (&top, &topBits, sizeof (top));
            std::memcpy (&u, &uBits, sizeof (u));
            const double next = p + increment;
            const double d = next - p; // exact while next stays in p's binade
            // |increment - d| is exact too, and is half a grid step only for a tie.
            if (next < top && std::abs (increment - d) != 0.5 * u)
            {
                if (d == 0.0)
                    return p; // under half a grid step: the phase stands still
                // Steps whose result stays at or below top - u keep the exact sum under top.
                // Mostly a whole block fits, which needs no division.
                const double last = top - u;
                auto run = (double) steps;
                if (p + run * d > last)
                {
                    run = std::min (run, std::floor ((last - p) / d));
                    while (run > 0.0 && p + run * d > last)
                        run -= 1.0;
                }
                if (run >= 1.0)
                {
                    p += run * d;
                    steps -= (int) run;
                    continue;
                }
            }
        }

        p += increment;
        if (p >= 1.0)
            p -= 1.0;
        --steps;
    }
    return p;
}

double Oscillator::wrapPhase (double p) noexcept
{
    if (! std::isfinite (p))
        return 0.0;

    p -= std::floor (p);
    return p < 1.0 ? p : 0.0;
}

} // namespace corvane
