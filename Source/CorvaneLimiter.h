#pragma once

#include "corvane_lib/dsp/AudioComponent.h"
#include "corvane_lib/dsp/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Stereo-linked peak limiter at −0.2 dBFS running at twice the sample rate: instant attack on
    the oversampled peak, exponential release with a one-second time constant, one oversampled
    sample of look-ahead. Below the ceiling its gain is exactly 1. */
class CorvaneLimiter : public corvane::AudioComponent
{
public:
    /** Host samples handled per pass; longer calls are processed in passes of this size. */
    static constexpr int maxPassLength = 4096;
    static constexpr double defaultCeiling = 0.977237220620509;

    CorvaneLimiter();

    /** In place; any length, including 0. */
    void process (float* left, float* right, int numSamples) override;
    using corvane::AudioComponent::process;

    /** Sets the release for the rate and clears the oversampling filters. */
    void prepare (double newSampleRate);
    using corvane::AudioComponent::prepare;

    double ceiling = defaultCeiling;
    /** Silence in with the filters at rest gives silence out, so such blocks skip the
        oversampling; with the envelope on the ceiling and nothing above it the gain is exactly 1,
        so the per-sample gain is skipped (tests switch both off to compare with the full path). */
    bool takeShortcuts = true;
    /** With the shortcuts on, oversampling, limiting and down-sampling run as one loop over the
        samples where the oversampler allows it; off, as three passes with the block-wise unity
        test (tests compare the two). */
    bool runInOnePass = true;

    /** The last block came in and went out as exact silence, with nothing left in the filters. */
    bool isAtRest() const noexcept { return atRest; }
    double getEnvelope() const noexcept { return envelope; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    void processPass (float* left, float* right, int numSamples) noexcept;
#if defined(__SSE2__)
    void processPassInOneLoop (float* left, float* right, int numSamples) noexcept;
#endif
    /** One oversampled stereo sample through the envelope and the look-ahead, in place. */
    void limitSample (float& left, float& right, float& aheadLeft, float& aheadRight, bool limiting) noexcept;
    /** Samples at or below the ceiling leave the envelope where it is and pass at a gain that
        gives back every float exactly. */
    bool gainIsUnityBelowCeiling() const noexcept;
    /** The bits of the largest float at or below the ceiling; negative when there is none. */
    std::int32_t ceilingBits() const noexcept;
    /** The gain is unity and no oversampled sample exceeds the ceiling. */
    bool isBelowCeiling (const float* left, const float* right, int n) const noexcept;
    static void delayByOne (float* x, int n, float& previous) noexcept;

    /** The last pass had silent input and gave exactly silent output: the filters are at rest. */
    bool atRest = false;
    double envelope = 0.0;
    double releaseCoefficient = std::exp (-0.5 / 44100.0);
    float lookAheadLeft = 0.0f, lookAheadRight = 0.0f;
    juce::AudioBuffer<float> work { 2, maxPassLength };
    juce::AudioBuffer<float> upsampled { 2, 2 * maxPassLength };
    corvane::HalfBandOversampler oversampler;
};
