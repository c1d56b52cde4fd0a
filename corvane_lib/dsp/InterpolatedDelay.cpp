/*
 * Implements the delay line's allocation, clearing, block writes and precomputed tap runs. For
 * each sample of a run, locateTapsMs records the slot that sample will be written to and the two
 * slots its tap interpolates between. readTap or readTaps then read those slots, with writes
 * either interleaved per sample or done ahead by writeRun. process reads before it writes, so a
 * delay of d returns the input from d samples earlier.
 */
#include "InterpolatedDelay.h"

#include "VectorClones.h"

#include <algorithm>

namespace corvane
{
void InterpolatedDelay::setSize (int newSize)
{
    // Negative sizes count as 0, and an unchanged size keeps both the contents and the write
    // position. At least one slot is always allocated, so the buffer stays valid at size 0.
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

void InterpolatedDelay::clearRecent (int n) noexcept
{
    if (n >= size)
    {
        clear();
        return;
    }
    if (n <= 0)
        return;
    // The last n writes sit just before writeIndex and wrap to the end of the buffer. For example,
    // size 10, writeIndex 2 and n 5 clear slots 0 to 1 and 7 to 9.
    const int inFront = juce::jmin (n, writeIndex);
    std::fill (buffer.get() + writeIndex - inFront, buffer.get() + writeIndex, 0.0f);
    std::fill (buffer.get() + size - (n - inFront), buffer.get() + size, 0.0f);
}

CORVANE_VECTOR_CLONES void InterpolatedDelay::locateTapsMs (const float* ms, int n, TapRun& taps) const noexcept
{
    n = juce::jlimit (0, TapRun::maxLength, n);
    const int slots = size;
    if (slots < 3)
        return;

    // Where each sample of the run is written; a run no longer than the line wraps at most once.
    auto* writeSlot = taps.writeSlot.data();
    const int first = writeIndex;
    if (n <= slots)
    {
        for (int i = 0; i < n; ++i)
            writeSlot[i] = first + i >= slots ? first + i - slots : first + i;
    }
    else
    {
        for (int i = 0, at = first; i < n; ++i, at = at + 1 >= slots ? 0 : at + 1)
            writeSlot[i] = at;
    }

    // The same clamping and rounding as read (msToSamples (ms)), sample by sample.
    const float rate = (float) sampleRate;
    const float longest = (float) (slots - 2);
    auto* slot = taps.slot.data();
    auto* previous = taps.previous.data();
    auto* fraction = taps.fraction.data();
    int furthest = 1;
    for (int i = 0; i < n; ++i)
    {
        const float raw = rate * ms[i] / 1000.0f;
        // A NaN delay becomes one sample. Since whole ≤ slots − 2, one wrap brings k into range.
        // For example, at 48 kHz a delay of 1.01 ms gives d = 48.48; written at slot 10 of 1000,
        // the tap reads slots 962 and 961 with fraction about 0.48.
        const float d = juce::jlimit (1.0f, longest, raw == raw ? raw : 1.0f);
        const int whole = (int) d;
        const int k = writeSlot[i] - whole;
        const int at = k < 0 ? k + slots : k;
        slot[i] = at;
        previous[i] = at == 0 ? slots - 1 : at - 1;
        fraction[i] = d - (float) whole;
        furthest = whole > furthest ? whole : furthest;
    }
    // The interpolation's second slot lies one further back.
    taps.longestBack = furthest + 1;
}

CORVANE_VECTOR_CLONES void InterpolatedDelay::readTaps (const TapRun& taps, float* __restrict out, int n) const noexcept
{
    n = juce::jlimit (0, TapRun::maxLength, n);
    if (size < 3)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }
    // Through restrict pointers rather than readTap(), whose member reads the stores to out
    // would otherwise make the compiler repeat every sample.
    const float* __restrict line = buffer.get();
    const int* __restrict slot = taps.slot.data();
    const int* __restrict previous = taps.previous.data();
    const float* __restrict fraction = taps.fraction.data();
    for (int i = 0; i < n; ++i)
        out[i] = between (line, slot[i], previous[i], fraction[i]);
}

void InterpolatedDelay::writeRun (const float* x, int n) noexcept
{
    if (size == 0 || n <= 0)
        return;
    // A run longer than the line is written sample by sample, so writeIndex ends where n writes
    // would leave it. Otherwise two copies cover the wrap: size 8, writeIndex 6 and n 5 fill slots
    // 6 to 7, then 0 to 2, and leave writeIndex at 3.
    if (n > size)
    {
        for (int i = 0; i < n; ++i)
            write (x[i]);
        return;
    }
    const int untilEnd = juce::jmin (n, size - writeIndex);
    std::copy (x, x + untilEnd, buffer.get() + writeIndex);
    std::copy (x + untilEnd, x + n, buffer.get());
    writeIndex += n;
    if (writeIndex >= size)
        writeIndex -= size;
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
