#include "LadderFilter.h"

namespace corvane
{
const LadderSaturation& LadderSaturation::get()
{
    static const LadderSaturation table;
    return table;
}

LadderSaturation::LadderSaturation()
{
    // Laid out as the framework's lookup-table transform lays out its points, so reads match.
    scaler = (float) (points - 1) / (maxInput - minInput);
    offset = -minInput * scaler;
    for (int i = 0; i < points; ++i)
    {
        const float x = juce::jlimit (minInput, maxInput, juce::jmap ((float) i, 0.0f, (float) (points - 1), minInput, maxInput));
        values[(size_t) i] = std::tanh (x);
    }
    values[points] = values[points - 1];
    for (int i = 0; i < points; ++i)
        slopes[(size_t) i] = values[(size_t) i + 1] - values[(size_t) i];
    slopes[points] = 0.0f;
}

} // namespace corvane
