#include "Oscillator.h"

#include "VectorClones.h"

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

// A phase in [0, 1) moving by an increment in [0, 1) wraps at most once a step, and the wrap (a
// subtraction of 1) is exact. Inside one binade [2^e, 2^(e+1)) every double sits on the same grid
// of spacing u, so rounding p + increment to that grid adds the same d each step, unless the
// increment lies exactly half way between grid points (round-to-even then depends on p). Such runs
// are jumped over with one exact multiply-add; everything else (binade crossings, wraps, ties,
// subnormals, other ranges) takes ordinary steps.
bool Oscillator::findRun (double p, double increment, PhaseRun& run) noexcept
{
    if (! (p >= 0.0 && p < 1.0 && increment >= 0.0 && increment < 1.0))
        return false;

    // The binade's bottom, top and grid spacing from p's exponent; far from underflow, so all
    // three are normal.
    std::uint64_t bits;
    std::memcpy (&bits, &p, sizeof (bits));
    const auto biased = bits >> 52;
    if (biased <= 53)
        return false;
    double bottom, top, u;
    const std::uint64_t bottomBits = biased << 52, topBits = (biased + 1) << 52, uBits = (biased - 52) << 52;
    std::memcpy (&bottom, &bottomBits, sizeof (bottom));
    std::memcpy (&top, &topBits, sizeof (top));
    std::memcpy (&u, &uBits, sizeof (u));
    if (! (increment < bottom))
        return false; // every step leaves the binade

    // Both differences are exact (Sterbenz), and the second is half a grid step only for a tie.
    const double d = (bottom + increment) - bottom;
    if (std::abs (increment - d) == 0.5 * u)
        return false;

    // From p ≤ top - u, p + d ≤ top - u keeps the exact sum p + increment under top.
    run = { bottom, top - u, d };
    return true;
}

int Oscillator::PhaseRun::stepsInside (double p, int steps) const noexcept
{
    // Mostly a whole block fits, which needs no division; a step under half a grid step leaves
    // the phase standing, and every step fits.
    if (holds (p, (double) steps))
        return steps;
    int n = (int) std::min ((double) steps, std::floor ((last - p) / step));
    while (n > 0 && ! holds (p, (double) n))
        --n;
    return n;
}

double Oscillator::phaseAfter (double p, double increment, int steps) noexcept
{
    while (steps > 0)
    {
        if (PhaseRun run; findRun (p, increment, run))
        {
            if (run.step == 0.0)
                return p; // under half a grid step: the phase stands still
            if (const int n = run.stepsInside (p, steps); n >= 1)
            {
                p += n * run.step;
                steps -= n;
                continue;
            }
        }

        p = nextPhase (p, increment);
        --steps;
    }
    return p;
}

CORVANE_VECTOR_CLONES double Oscillator::stepPhases (double p, double increment, double* phases, int n) noexcept
{
    int done = 0;
    while (done < n)
    {
        if (PhaseRun run; findRun (p, increment, run))
        {
            if (const int fit = run.stepsInside (p, n - done); fit >= 1)
            {
                for (int k = 1; k <= fit; ++k)
                    phases[done + k - 1] = p + (double) k * run.step;
                done += fit;
                p = phases[done - 1];
                continue;
            }
        }
        phases[done++] = p = nextPhase (p, increment);
    }
    return p;
}

double Oscillator::PhaseJumper::advanceToAnotherRun (double p, double increment, int steps) noexcept
{
    p = phaseAfter (p, increment, steps);
    runIncrement = increment;
    if (! findRun (p, increment, run))
        run = {};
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
