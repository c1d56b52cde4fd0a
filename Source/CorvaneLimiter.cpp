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
        for (int j = 0; j < 2 * numSamples; ++j)
        {
            // Just above the ceiling the step can round back onto the envelope: it stays there.
            const double next = ceiling + (envelope - ceiling) * releaseCoefficient;
            if (next == envelope)
                break;
            envelope = next;
        }
        return;
    }

    if (numSamples <= maxPassLength)
        processPass (left, right, numSamples);
    else
        for (int start = 0; start < numSamples; start += maxPassLength)
            processPass (left + start, right + start, juce::jmin (maxPassLength, numSamples - start));

    atRest = silentIn && corvane::isSilent (left, right, numSamples)
             && lookAheadLeft == 0.0f && lookAheadRight == 0.0f;
}

bool CorvaneLimiter::gainIsUnityBelowCeiling() const noexcept
{
    if (! (ceiling > 0.0))
        return false;
    if (envelope == ceiling)
        return true;
    // Just above the ceiling the release can round back onto the same envelope for ever; its gain
    // then lies within 2^-26 of 1, and every float times it rounds back to itself.
    return envelope > ceiling && ceiling + (envelope - ceiling) * releaseCoefficient == envelope
           && ceiling / envelope >= 1.0 - 0x1p-26;
}

std::int32_t CorvaneLimiter::ceilingBits() const noexcept
{
    const auto nearest = (float) ceiling;
    if (! (nearest >= 0.0f))
        return -1;
    std::int32_t bits;
    std::memcpy (&bits, &nearest, sizeof (bits));
    // Rounded up: the float below it (bits of non-negative floats count up with their value).
    if ((double) nearest > ceiling)
        --bits;
    return bits;
}

bool CorvaneLimiter::isBelowCeiling (const float* left, const float* right, int n) const noexcept
{
    if (n <= 0 || ! gainIsUnityBelowCeiling())
        return false;
    const auto limit = ceilingBits();
    if (limit < 0)
        return false;

    // |x| ≤ ceiling for a float x is a comparison of its magnitude bits with those of the largest
    // float at or below the ceiling; one branch-free pass over both channels (NaN counts as above).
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

void CorvaneLimiter::limitSample (float& left, float& right, float& aheadLeft, float& aheadRight, bool limiting) noexcept
{
    const float l = left, r = right;
    const double e = juce::jmax ((double) juce::jmax (std::abs (l), std::abs (r)), ceiling);
    envelope = e > envelope ? e : e + (envelope - e) * releaseCoefficient;

    if (limiting)
    {
        const double gain = ceiling / envelope;
        left = (float) (aheadLeft * gain);
        right = (float) (aheadRight * gain);
    }
    aheadLeft = l;
    aheadRight = r;
}

void CorvaneLimiter::processPass (float* left, float* right, int n) noexcept
{
#if defined(__SSE2__)
    if (takeShortcuts && runInOnePass && oversampler.canRunInOnePass())
    {
        processPassInOneLoop (left, right, n);
        return;
    }
#endif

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
        // The gain is exactly 1 and nothing rises above the ceiling: the limiter only delays the
        // signal by its one oversampled look-ahead sample.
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
            limitSample (upLeft[j], upRight[j], lookAheadLeft, lookAheadRight, limiting);
    }

    float* const out[] = { left, right };
    oversampler.processDown (upsampled.getArrayOfReadPointers(), out, n);
}

#if defined(__SSE2__)
void CorvaneLimiter::processPassInOneLoop (float* left, float* right, int n) noexcept
{
    const bool limiting = enabled.load (std::memory_order_relaxed);
    const auto limit = ceilingBits();
    const __m128i limitLanes = _mm_set1_epi32 (limit), magnitude = _mm_set1_epi32 (0x7fffffff);
    const auto unityNow = [this, limit] { return limit >= 0 && gainIsUnityBelowCeiling(); };
    bool unity = unityNow();
    // Lanes 2 and 3: the last oversampled sample, the look-ahead of the next.
    __m128 ahead = _mm_setr_ps (0.0f, 0.0f, lookAheadLeft, lookAheadRight);

    const auto read = [left, right] (int i, float& l, float& r)
    {
        l = sanitise (left[i]);
        r = sanitise (right[i]);
    };
    const auto limitLanesOf = [&] (__m128 x) -> __m128
    {
        const __m128i above = _mm_cmpgt_epi32 (_mm_and_si128 (_mm_castps_si128 (x), magnitude), limitLanes);
        if (unity && _mm_movemask_epi8 (above) == 0)
        {
            // Gain exactly 1: only the look-ahead's delay of one oversampled sample.
            const __m128 out = limiting ? _mm_shuffle_ps (ahead, x, _MM_SHUFFLE (1, 0, 3, 2)) : x;
            ahead = x;
            return out;
        }

        alignas (16) float v[4], a[4];
        _mm_store_ps (v, x);
        _mm_store_ps (a, ahead);
        limitSample (v[0], v[1], a[2], a[3], limiting);
        limitSample (v[2], v[3], a[2], a[3], limiting);
        ahead = x;
        unity = unityNow();
        return _mm_load_ps (v);
    };
    oversampler.processInOnePass (read, limitLanesOf, left, right, n);

    alignas (16) float a[4];
    _mm_store_ps (a, ahead);
    lookAheadLeft = a[2];
    lookAheadRight = a[3];
}
#endif
