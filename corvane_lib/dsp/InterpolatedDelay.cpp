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

void InterpolatedDelay::locateTapsMs (const float* ms, int n, TapRun& taps) const noexcept
{
    n = juce::jlimit (0, TapRun::maxLength, n);
    if (size < 3)
        return;

    // Where each sample of the run is written: a wrapping count, kept out of the vector pass.
    for (int i = 0, at = writeIndex; i < n; ++i, at = at + 1 >= size ? 0 : at + 1)
        taps.writeSlot[(size_t) i] = at;

    // The same clamping and rounding as read (msToSamples (ms)), sample by sample.
    const float rate = (float) sampleRate;
    const float longest = (float) (size - 2);
    for (int i = 0; i < n; ++i)
    {
        const float raw = rate * ms[i] / 1000.0f;
        const float d = juce::jlimit (1.0f, longest, raw == raw ? raw : 1.0f);
        const int whole = (int) d;
        const int k = taps.writeSlot[(size_t) i] - whole;
        const int slot = k < 0 ? k + size : k;
        taps.slot[(size_t) i] = slot;
        taps.previous[(size_t) i] = slot == 0 ? size - 1 : slot - 1;
        taps.fraction[(size_t) i] = d - (float) whole;
    }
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
