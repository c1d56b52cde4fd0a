#pragma once

#include <cstdint>
#include <cstring>

namespace corvane
{
/** A sample's magnitude as its bit pattern: magnitudes order like their bit patterns, with
    infinity and NaN above every finite value, and ±0 give 0. */
inline std::uint32_t magnitudeBits (float sample) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    return bits & 0x7fffffffu;
}

/** True when every sample is +0 or −0. NaN and denormals count as sound. Branch free over the
    samples, so it runs as vector code. */
inline bool isSilent (const float* samples, int numSamples) noexcept
{
    std::uint32_t any = 0;
    for (int i = 0; i < numSamples; ++i)
        any |= magnitudeBits (samples[i]);
    return any == 0;
}

inline bool isSilent (const float* left, const float* right, int numSamples) noexcept
{
    return isSilent (left, numSamples) && isSilent (right, numSamples);
}

/** The largest magnitude among the samples, as magnitudeBits() gives it; 0 means silence. */
inline std::uint32_t loudestMagnitude (const float* samples, int numSamples) noexcept
{
    std::uint32_t loudest = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto bits = magnitudeBits (samples[i]);
        loudest = bits > loudest ? bits : loudest;
    }
    return loudest;
}

inline std::uint32_t loudestMagnitude (const float* left, const float* right, int numSamples) noexcept
{
    const auto l = loudestMagnitude (left, numSamples), r = loudestMagnitude (right, numSamples);
    return l > r ? l : r;
}

/** True when every sample of both channels lies strictly under a positive floor in magnitude;
    NaN and infinity count as loud. */
inline bool isUnder (const float* left, const float* right, int numSamples, float floor) noexcept
{
    return loudestMagnitude (left, right, numSamples) < magnitudeBits (floor);
}
} // namespace corvane
