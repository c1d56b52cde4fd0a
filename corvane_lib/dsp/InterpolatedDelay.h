#pragma once

#include "AudioComponent.h"

#include <array>

namespace corvane
{
/** Circular delay line with linearly interpolated taps. Taps are read relative to the slot the
    next sample goes into, before that sample is written, so a tap of d samples returns the
    input of d samples ago. Only setSize allocates. */
class InterpolatedDelay : public AudioComponent
{
public:
    /** 200 ms plus a small margin at the given rate. */
    static int slotsForRate (double rate) noexcept { return (int) (0.2 * rate) + 10; }

    InterpolatedDelay() = default;

    /** Replaces the line with a zeroed one of this many slots when the size differs. */
    void setSize (int newSize);
    int getSize() const noexcept { return size; }
    /** Zeroes the line in place. */
    void clear() noexcept;
    /** Zeroes the n slots written last (all of them when n reaches the size). */
    void clearRecent (int n) noexcept;

    /** A tap d samples back, clamped to what the line holds (at least one sample back). */
    float read (float delayInSamples) const noexcept
    {
        if (size < 3)
            return 0.0f;

        const float d = juce::jlimit (1.0f, (float) (size - 2), delayInSamples == delayInSamples ? delayInSamples : 1.0f);
        const int whole = (int) d;
        int k = writeIndex - whole;
        if (k < 0)
            k += size;
        const int previous = k == 0 ? size - 1 : k - 1;
        return between (buffer.get(), k, previous, d - (float) whole);
    }

    float readMs (float ms) const noexcept { return read (msToSamples (ms)); }

    /** Where the taps of a run of samples read, worked out ahead so the arithmetic runs as one
        vector pass: each tap finds exactly what readMs would find at its sample, given that one
        sample is written after each tap. */
    struct TapRun
    {
        static constexpr int maxLength = 256;
        std::array<int, maxLength> writeSlot, slot, previous;
        std::array<float, maxLength> fraction;
        /** The furthest back any tap of the run reads, in slots. */
        int longestBack = 0;
    };

    /** Locates the taps of the next n (≤ TapRun::maxLength) samples, for delays in milliseconds. */
    void locateTapsMs (const float* ms, int n, TapRun& taps) const noexcept;

    /** The tap of sample i of a located run; the lines between must have been written as usual. */
    float readTap (const TapRun& taps, int i) const noexcept
    {
        if (size < 3)
            return 0.0f;
        return between (buffer.get(), taps.slot[(size_t) i], taps.previous[(size_t) i], taps.fraction[(size_t) i]);
    }
    /** The taps of samples 0 … n − 1 of a run whose inputs are all written already
        (see canWriteAhead), read in one vector pass. */
    void readTaps (const TapRun& taps, float* out, int n) const noexcept;
    float msToSamples (float ms) const noexcept { return (float) sampleRate * ms / 1000.0f; }

    /** Whether the run's n inputs may all be written before its taps are read: no tap then
        reaches back to a slot the run itself overwrites, so every tap reads what it would read
        with one write after each tap. Lets a line without feedback write in block copies. */
    bool canWriteAhead (const TapRun& taps, int n) const noexcept { return size >= 3 && taps.longestBack + n <= size; }
    /** Writes n samples as n calls of write() would. */
    void writeRun (const float* x, int n) noexcept;

    void write (float x) noexcept
    {
        if (size == 0)
            return;
        buffer[writeIndex] = x;
        if (++writeIndex >= size)
            writeIndex = 0;
    }

    /** Delays by delaySamples and applies gain; an undelayed line only applies the gain. */
    float process (float x) override;
    using AudioComponent::process;

    double delaySamples = 0.0;
    float gain = 1.0f;

private:
    /** The line between a slot and the one before it, a fraction of the way back. */
    static float between (const float* line, int slot, int previous, float fraction) noexcept
    {
        const float a = line[slot];
        const float b = line[previous];
        return a + (b - a) * fraction;
    }

    juce::HeapBlock<float> buffer;
    int writeIndex = 0;
    int size = 0;

    JUCE_DECLARE_NON_COPYABLE (InterpolatedDelay)
};

} // namespace corvane
