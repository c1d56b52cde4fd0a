#pragma once

#include <cstdint>

namespace corvane
{
/** Rate in Hz of an LFO whose cycle lasts `barFraction` bars. Returns 0 for unusable input
    (tempo, metre or fraction not positive and finite). */
double lfoRateForBarFraction (double bpm, int beatsPerBar, double barFraction) noexcept;

/** Samples per LFO cycle, rounded to the nearest whole sample (at least 1); 0 when the rate
    or sample rate is unusable, meaning "do not lock". */
int64_t lfoPeriodInSamples (double sampleRate, double rateHz) noexcept;

/** Phase in [0, 1) that keeps a free-running LFO aligned with the host's song position:
    (position mod period) / period + offset. Negative positions (pre-roll) wrap forward.
    Returns the offset alone when the period is 0. */
double lfoPhaseForHostPosition (int64_t hostSamples, double sampleRate, double rateHz,
                                double phaseOffset) noexcept;

/** One-pole smoothing of an LFO's output: s = 0 passes the input, s near 1 smooths heavily. */
struct LFOSmoother
{
    /** s is limited to [0, 0.9999] so the output always follows eventually. */
    void setCoefficient (float s) noexcept;
    float process (float input) noexcept;
    void reset() noexcept { state = 0.0f; }

    float coefficient = 0.0f;
    float state = 0.0f;
};

} // namespace corvane
