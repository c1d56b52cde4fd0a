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
    float process() override { return valueAt (advance()); }

    /** Moves one sample on and returns the new phase: process() is valueAt (advance()). */
    double advance() noexcept
    {
        advancePhase();
        return phase;
    }

    /** The output at a phase; free of state, so a block of phases can be turned into values
        in one vectorised pass. */
    static float valueAt (double p) noexcept
    {
        return (float) juce::dsp::FastMathApproximations::sin (p * juce::MathConstants<double>::twoPi
                                                               - juce::MathConstants<double>::pi);
    }
};

} // namespace corvane
