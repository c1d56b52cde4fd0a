#pragma once

#include <cstdint>
#include <cstring>

namespace corvane
{
/** True when every sample is +0 or −0. NaN and denormals count as sound. Branch free over the
    samples, so it runs as vector code. */
inline bool isSilent (const float* samples, int numSamples) noexcept
{
    std::uint32_t any = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        any |= bits & 0x7fffffffu;
    }
    return any == 0;
}

inline bool isSilent (const float* left, const float* right, int numSamples) noexcept
{
    return isSilent (left, numSamples) && isSilent (right, numSamples);
}
} // namespace corvane
