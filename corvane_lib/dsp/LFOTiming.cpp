/*
 * Converts an LFO rate into a whole-sample period and derives the LFO phase from the host's song
 * position, so the same position always gives the same phase.
 */
#include "LFOTiming.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
bool positive (double v) noexcept { return std::isfinite (v) && v > 0.0; }
} // namespace

int64_t lfoPeriodInSamples (double sampleRate, double rateHz) noexcept
{
    if (! positive (sampleRate) || ! positive (rateHz))
        return 0;

    // For example, 48000 / 7 ≈ 6857.14 becomes 6857, and a period below one, such as 44100 /
    // 100000, is raised to 1.
    const double period = sampleRate / rateHz + 0.49998998641967773;
    // Beyond this the LFO is effectively stopped; locking it would only overflow.
    if (! (period < 1.0e15))
        return 0;
    return std::max<int64_t> (1, (int64_t) period);
}

double lfoPhaseForHostPosition (int64_t hostSamples, double sampleRate, double rateHz, double phaseOffset) noexcept
{
    const double offset = std::isfinite (phaseOffset) ? phaseOffset : 0.0;
    double phase = offset;

    if (const auto period = lfoPeriodInSamples (sampleRate, rateHz); period > 0)
    {
        auto position = hostSamples % period;
        // C++ % keeps the sign of its left operand: position −30 with period 100 gives −30, which
        // moves to 70 for a phase of 0.7 plus the offset.
        if (position < 0)
            position += period;
        phase += (double) position / (double) period;
    }

    phase -= std::floor (phase);
    // A tiny negative phase can come out as exactly 1.0 after the floor is subtracted; that case
    // wraps to 0.
    return phase < 1.0 ? phase : 0.0;
}

} // namespace corvane
