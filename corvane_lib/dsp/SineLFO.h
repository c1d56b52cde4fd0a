#pragma once

#include "Oscillator.h"

#include <juce_dsp/juce_dsp.h>

namespace corvane
{
/** Sine starting at 0 and heading negative first, from a fast rational approximation. Defined
    here so the voice's sub oscillator inlines it into its per-sample loop. */
class SineLFO : public Oscillator
{
public:
    using Oscillator::process;
    float process() override
    {
        advancePhase();
        return (float) juce::dsp::FastMathApproximations::sin (phase * twoPi - juce::MathConstants<double>::pi);
    }
};

} // namespace corvane
