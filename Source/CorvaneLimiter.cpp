#include "CorvaneLimiter.h"

#include "corvane_lib/dsp/Silence.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
/** Anything beyond +80 dBFS is limited to the ceiling anyway; holding it there keeps the
    oversampling filters finite, and NaN becomes silence. */
float sanitise (float x) noexcept
{
    return std::isnan (x) ? 0.0f : juce::jlimit (-1.0e4f, 1.0e4f, x);
}
} // namespace

CorvaneLimiter::CorvaneLimiter()
{
    enabled = true;
}

void CorvaneLimiter::prepare (double newSampleRate)
{
    setSampleRate ((double) (float) newSampleRate);
    releaseCoefficient = std::exp (-0.5 / sampleRate);
    oversampler.reset();
    atRest = false;
}

void CorvaneLimiter::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr)
        return;

    if (numSamples <= 0)
        return;

    // NaN counts as sound here: the full path turns it into silence itself.
    const bool silentIn = corvane::isSilent (left, right, numSamples);
    if (silentIn && atRest && takeShortcuts)
    {
        // The output stays silent; only the release goes on, two oversampled steps a sample,
        // stepped as the full path steps it (from below, the first step lands on the ceiling).
        if (envelope <= ceiling)
            envelope = ceiling;
        for (int j = 0; j < 2 * numSamples && envelope != ceiling; ++j)
            envelope = ceiling + (envelope - ceiling) * releaseCoefficient;
        return;
    }

    for (int start = 0; start < numSamples; start += maxPassLength)
        processPass (left + start, right + start, juce::jmin (maxPassLength, numSamples - start));

    atRest = silentIn && corvane::isSilent (left, right, numSamples)
             && lookAheadLeft == 0.0f && lookAheadRight == 0.0f;
}

bool CorvaneLimiter::isBelowCeiling (const float* left, const float* right, int n) const noexcept
{
    if (envelope != ceiling || n <= 0)
        return false;

    // |x| ≤ ceiling for a float x is a comparison of its magnitude bits with those of the largest
    // float at or below the ceiling; one branch-free pass over both channels (NaN counts as above).
    auto highest = (float) ceiling;
    if ((double) highest > ceiling)
        highest = std::nextafter (highest, 0.0f);
    if (! (highest >= 0.0f))
        return false;
    std::int32_t limit;
    std::memcpy (&limit, &highest, sizeof (limit));

    std::int32_t above = 0;
    for (int j = 0; j < n; ++j)
    {
        std::int32_t l, r;
        std::memcpy (&l, left + j, sizeof (l));
        std::memcpy (&r, right + j, sizeof (r));
        above |= (std::int32_t) ((l & 0x7fffffff) > limit) | (std::int32_t) ((r & 0x7fffffff) > limit);
    }
    return above == 0;
}

void CorvaneLimiter::delayByOne (float* x, int n, float& previous) noexcept
{
    const float last = x[n - 1];
    std::memmove (x + 1, x, sizeof (float) * (size_t) (n - 1));
    x[0] = previous;
    previous = last;
}

void CorvaneLimiter::processPass (float* left, float* right, int n) noexcept
{
    auto* workLeft = work.getWritePointer (0);
    auto* workRight = work.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        workLeft[i] = sanitise (left[i]);
        workRight[i] = sanitise (right[i]);
    }

    oversampler.processUp (work.getArrayOfReadPointers(), upsampled.getArrayOfWritePointers(), n);

    auto* upLeft = upsampled.getWritePointer (0);
    auto* upRight = upsampled.getWritePointer (1);
    const bool limiting = enabled.load (std::memory_order_relaxed);
    const int upLength = 2 * n;

    if (takeShortcuts && isBelowCeiling (upLeft, upRight, upLength))
    {
        // The envelope rests on the ceiling and nothing rises above it: the gain is exactly 1 and
        // the limiter only delays the signal by its one oversampled look-ahead sample.
        if (limiting)
        {
            delayByOne (upLeft, upLength, lookAheadLeft);
            delayByOne (upRight, upLength, lookAheadRight);
        }
        else
        {
            lookAheadLeft = upLeft[upLength - 1];
            lookAheadRight = upRight[upLength - 1];
        }
    }
    else
    {
        for (int j = 0; j < upLength; ++j)
        {
            const float l = upLeft[j], r = upRight[j];
            const double e = juce::jmax ((double) juce::jmax (std::abs (l), std::abs (r)), ceiling);
            envelope = e > envelope ? e : e + (envelope - e) * releaseCoefficient;

            if (limiting)
            {
                const double gain = ceiling / envelope;
                upLeft[j] = (float) (lookAheadLeft * gain);
                upRight[j] = (float) (lookAheadRight * gain);
            }
            lookAheadLeft = l;
            lookAheadRight = r;
        }
    }

    float* const out[] = { left, right };
    oversampler.processDown (upsampled.getArrayOfReadPointers(), out, n);
}
