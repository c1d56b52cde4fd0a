/*
 * Tracks the running RMS level: each squared sample passes through a one-pole smoother and the
 * square root of the smoothed value is returned.
 */
#include "RMS.h"

namespace corvane
{
RMS::RMS (double timeMs)
{
    filter.timeMs = timeMs;
    updateCoefficient();
}

float RMS::process (float x)
{
    if (! std::isfinite (x))
        x = 0.0f;
    // The cap keeps a huge sample from pushing the state to infinity.
    const float squared = juce::jmin (x * x, 1.0e30f);
    filter.state = (filter.state - squared) * filter.coefficient + squared;
    // Flushes states below the smallest normal float to exact zero.
    if (filter.state < 1.1754944e-38f)
    {
        filter.state = 0.0f;
        return 0.0f;
    }
    return std::sqrt (filter.state);
}

void RMS::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    filter.setSampleRate (newSampleRate);
    updateCoefficient();
}

void RMS::setTimeMs (double newTimeMs)
{
    filter.timeMs = newTimeMs;
    updateCoefficient();
}

// At 300 ms and 44100 Hz the coefficient is about 0.99965; a time of zero or less gives 0, so the
// output follows the input at once.
void RMS::updateCoefficient()
{
    // 1000 · ln 0.01: a step decays to 1 % in timeMs.
    filter.coefficient = filter.timeMs > 0.0 ? (float) std::exp (-4605.17018598809 / (sampleRate * filter.timeMs)) : 0.0f;
}

} // namespace corvane
