#include "Oscillator.h"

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

double Oscillator::wrapPhase (double p) noexcept
{
    if (! std::isfinite (p))
        return 0.0;

    p -= std::floor (p);
    return p < 1.0 ? p : 0.0;
}

} // namespace corvane
