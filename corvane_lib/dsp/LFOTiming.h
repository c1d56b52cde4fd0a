#pragma once

#include <cstdint>

namespace corvane
{
/** Samples per LFO cycle, rounded to the nearest whole sample (at least 1); 0 when the rate
    or sample rate is unusable, meaning "do not lock". */
int64_t lfoPeriodInSamples (double sampleRate, double rateHz) noexcept;

/** Phase in [0, 1) that keeps a free-running LFO aligned with the host's song position:
    (position mod period) / period + offset. Negative positions (pre-roll) wrap forward.
    Returns the offset alone when the period is 0. */
double lfoPhaseForHostPosition (int64_t hostSamples, double sampleRate, double rateHz,
                                double phaseOffset) noexcept;

} // namespace corvane
