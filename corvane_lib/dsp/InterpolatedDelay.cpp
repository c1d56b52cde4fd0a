#include "InterpolatedDelay.h"

namespace corvane
{
void InterpolatedDelay::setSize (int newSize)
{
    newSize = juce::jmax (0, newSize);
    if (newSize == size)
        return;

    buffer.calloc ((size_t) juce::jmax (1, newSize));
    size = newSize;
    writeIndex = 0;
}

void InterpolatedDelay::clear() noexcept
{
    if (size > 0)
        juce::FloatVectorOperations::clear (buffer.get(), size);
}

float InterpolatedDelay::process (float x)
{
    if (delaySamples <= 0.0 || size < 3)
        return x * gain;

    const float y = read ((float) delaySamples);
    write (x);
    return y * gain;
}

} // namespace corvane
