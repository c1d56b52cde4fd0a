/*
 * Ducks one or more channels by a level taken from a stereo key signal. For each sample, two
 * envelope followers track the absolute key values, and their mean becomes the level. A hard-knee
 * function then turns each chunk of levels into gains that multiply every channel. Settings arrive
 * through atomics from any thread, and process() rebuilds the followers' release coefficients only
 * when the sample rate or the release time has changed since its last call.
 */
#include "SideChainCompressor.h"

#include "corvane_lib/dsp/VectorClones.h"

#include <algorithm>

SideChainCompressor::SideChainCompressor()
{
    // The class comment's instant attack is set here as a zero attack coefficient on both
    // followers, with analog mode on.
    for (auto* f : { &followerLeft, &followerRight })
    {
        f->analog = true;
        f->attackCoefficient = 0.0;
    }
}

void SideChainCompressor::setSampleRate (double newSampleRate)
{
    corvane::AudioComponent::setSampleRate (newSampleRate);
    // Zero never matches a real rate, so the next process() call rebuilds the release coefficients
    // for the new rate.
    coefficientRate = 0.0;
}

void SideChainCompressor::setThresholdDecibels (float dB) noexcept
{
    // Non-finite values are ignored, so the audio thread never picks up NaN or infinity.
    if (std::isfinite (dB))
        thresholdDb = dB;
}

void SideChainCompressor::setReleaseMs (float ms) noexcept
{
    // Negative times clamp to 0, while NaN and infinity leave the previous value in place.
    if (std::isfinite (ms))
        releaseMs = juce::jmax (0.0f, ms);
}

void SideChainCompressor::reset() noexcept
{
    followerLeft.reset();
    followerRight.reset();
}

void SideChainCompressor::process (float* left, float* right, const float* keyLeft, const float* keyRight,
                                   int startSample, int endSample)
{
    float* const channels[] = { left, right };
    process (channels, 2, keyLeft, keyRight, startSample, endSample);
}

CORVANE_VECTOR_CLONES void SideChainCompressor::process (float* const* channels, int numChannels,
                                                         const float* keyLeft, const float* keyRight,
                                                         int startSample, int endSample)
{
    // Invalid calls leave the audio untouched and the followers where they were, and so does a
    // disabled compressor.
    if (! enabled.load (std::memory_order_relaxed) || channels == nullptr || numChannels <= 0
        || keyLeft == nullptr || keyRight == nullptr || startSample < 0 || endSample <= startSample
        || std::any_of (channels, channels + numChannels, [] (const float* c) { return c == nullptr; }))
        return;

    const double release = releaseMs.load (std::memory_order_relaxed);
    // coefficientReleaseMs starts at -1, so the first call always sets the followers up. The
    // release is stored in ms and converted to seconds here: 50 ms becomes 0.05 s.
    if (coefficientRate != sampleRate || release != coefficientReleaseMs)
    {
        coefficientRate = sampleRate;
        coefficientReleaseMs = release;
        for (auto* f : { &followerLeft, &followerRight })
        {
            f->sampleRate = sampleRate;
            f->setReleaseTime (release * 0.001);
        }
    }

    const auto threshold = thresholdDb.load (std::memory_order_relaxed);
    const auto slope = corvane::kneeSlope (ratio);
    const auto quiet = quietLevel.of (threshold);
    float reduction = 0.0f;

    // The followers are a recurrence and run sample by sample; the gains depend only on their
    // levels, so the logarithms and exponentials run as one vector pass.
    for (int start = startSample; start < endSample; start += chunk)
    {
        // A chunk never exceeds the 256 entries of levels and gains, so 600 samples run as 256,
        // 256 and 88.
        const int n = juce::jmin (chunk, endSample - start);
        followLevels (keyLeft + start, keyRight + start, n);
        reduction = corvane::hardKneeGains (levels.data(), gains.data(), n, threshold, slope, quiet);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c] + start, gains.data(), n);
    }

    // Only the last chunk's reduction is published.
    lastReductionDb.store (reduction, std::memory_order_relaxed);
}

void SideChainCompressor::followLevels (const float* keyLeft, const float* keyRight, int n) noexcept
{
    // NaN key samples count as silence, and magnitudes clamp at 1e6 before they reach the
    // followers.
    auto keyLevel = [] (float k) { return std::isnan (k) ? 0.0 : juce::jmin ((double) std::abs (k), 1.0e6); };
    for (int i = 0; i < n; ++i)
        levels[(size_t) i] = (float) (0.5 * (followerLeft.follow (keyLevel (keyLeft[i])) + followerRight.follow (keyLevel (keyRight[i]))));
}
