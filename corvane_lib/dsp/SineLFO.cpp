#include "SineLFO.h"

#include <juce_dsp/juce_dsp.h>

namespace corvane
{
float SineLFO::process()
{
    advancePhase();
    return (float) juce::dsp::FastMathApproximations::sin (phase * twoPi - juce::MathConstants<double>::pi);
}

} // namespace corvane
