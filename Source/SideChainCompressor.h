#pragma once

#include "corvane_lib/dsp/AudioComponent.h"
#include "corvane_lib/dsp/EnvelopeFollower.h"

#include <array>

/** Ducks a stereo signal by the level of a key signal: instant attack, analog release, hard
    knee at ratio 10, no make-up. Does nothing while disabled (the followers stay put too).
    Setters may be called from any thread; the audio thread picks values up per call. */
class SideChainCompressor : public corvane::AudioComponent
{
public:
    SideChainCompressor();

    /** Scales left and right over [startSample, endSample) by the gain the key asks for. */
    void process (float* left, float* right, const float* keyLeft, const float* keyRight,
                  int startSample, int endSample);
    /** The same for any number of channels: signals ducked by one key with the same settings
        take one set of gains. Does nothing when a channel is missing. */
    void process (float* const* channels, int numChannels, const float* keyLeft, const float* keyRight,
                  int startSample, int endSample);
    using corvane::AudioComponent::process;

    void setSampleRate (double newSampleRate) override;

    void setThresholdDecibels (float dB) noexcept;
    void setReleaseMs (float ms) noexcept;
    float getLastReductionDecibels() const noexcept { return lastReductionDb.load (std::memory_order_relaxed); }
    void reset() noexcept;

private:
    /** Samples per pass; the passes keep their per-sample values here. */
    static constexpr int chunk = 256;
    void followLevels (const float* keyLeft, const float* keyRight, int n) noexcept;

    corvane::EnvelopeFollower followerLeft, followerRight;
    std::atomic<float> thresholdDb { 0.0f };
    corvane::QuietLevel quietLevel;
    std::atomic<float> releaseMs { 50.0f };
    float ratio = 10.0f;
    double coefficientRate = 0.0, coefficientReleaseMs = -1.0;
    std::atomic<float> lastReductionDb { 0.0f };
    std::array<float, chunk> levels {}, gains {};
};
