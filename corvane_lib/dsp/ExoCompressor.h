#pragma once

#include "AudioComponent.h"
#include "EnvelopeFollower.h"

#include <array>

namespace corvane
{
/** Stereo-linked feed-forward compressor with a hard knee: the mean of the two channel
    followers sets the gain, which is applied to the previous gain-staged input sample, then a
    soft saturator and the make-up gain. Input gain, threshold, attack, release and make-up are
    modulation destinations.

    Setters may be called from any thread; the audio thread reads the values per block. */
class ExoCompressor : public AudioComponent
{
public:
    ExoCompressor();

    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;
    void setSampleRate (double newSampleRate) override;

    /** The rack's fixed settings: digital followers, ratio 10. */
    void applyFixedSettings();

    void setInputGainDecibels (float dB) noexcept;
    void setThresholdDecibels (float dB) noexcept;
    void setMakeupDecibels (float dB) noexcept;
    void setAttackMs (float ms) noexcept;
    void setReleaseMs (float ms) noexcept;
    void setRatio (float newRatio) noexcept;

    float getThresholdDecibels() const noexcept { return thresholdDb.load(); }
    float getRatio() const noexcept { return ratio.load(); }
    /** Skips silence once the delay is empty and the times are not modulated; the followers
        decay as on any silent block. */
    bool skipSilence (int numSamples) noexcept override;
    /** The one-sample delay is its only memory of sound; the followers only set the gain. */
    bool holdsOnlyQuietTail (int numSamples) const noexcept override;
    void endQuietTail() noexcept override;
    /** Gain reduction of the latest sample, in dB (0 or negative). */
    float getLastReductionDecibels() const noexcept { return lastReductionDb.load (std::memory_order_relaxed); }

    /** Clears the followers and the one-sample delay. */
    void reset() noexcept;

    // Modulation destinations; the ratio and saturation inputs have no parameter.
    int inputGainDestination = 129, thresholdDestination = 129, ratioDestination = 129,
        attackDestination = 129, releaseDestination = 129, saturationDestination = 129,
        makeupDestination = 129;

    static constexpr float maxAttackMs = 300.0f;
    static constexpr float maxReleaseMs = 2000.0f;

private:
    /** Samples per pass; the passes keep their per-sample values here. */
    static constexpr int chunk = 256;
    struct BlockSettings;
    void processChunk (float* left, float* right, int n, int offset, const BlockSettings&) noexcept;
    void followLevels (const float* left, const float* right, int n, int offset, const BlockSettings&) noexcept;
    float computeGains (int n, int offset, const BlockSettings&) noexcept;
    void applyGains (float* left, float* right, int n, int offset, const BlockSettings&) noexcept;
    /** The delayed input times its gain, saturated where asked, times the make-up. */
    static void shape (const float* delayedL, const float* delayedR, const float* gain, const float* makeup,
                       const float* saturations, float* __restrict left, float* __restrict right, int n) noexcept;
    void updateCoefficients (double attackMsNow, double releaseMsNow) noexcept;
    /** Recomputes the coefficients when the rate, a time or the follower type moved. */
    void refreshCoefficients (double attackMsNow, double releaseMsNow) noexcept;
    /** Silence coming in now leaves silence out whatever the followers hold: the delay is empty,
        and no modulated time makes their decay differ from sample to sample. */
    bool restsOnSilence (int numSamples) const noexcept;
    /** The followers' release over a silent block, in one step, and the reduction it leaves. */
    void decayOnSilence (int numSamples) noexcept;
    /** The level the gain follows: the mean of the two channels' followers. */
    float followedLevel() const noexcept { return (float) (0.5 * (followerLeft.value + followerRight.value)); }

    EnvelopeFollower followerLeft, followerRight;
    float delayedLeft = 0.0f, delayedRight = 0.0f;

    std::atomic<float> thresholdDb { -30.0f };
    std::atomic<float> ratio { 10.0f };
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> makeupGain { 1.0f };
    std::atomic<float> attackMs { 40.0f };
    std::atomic<float> releaseMs { 20.0f };
    std::atomic<bool> analogFollowers { false };
    float saturation = 1.0f;

    // The audio thread's copies, so coefficients are recomputed only when something changed.
    double coefficientRate = 0.0, coefficientAttackMs = -1.0, coefficientReleaseMs = -1.0;
    bool coefficientAnalog = false;
    /** The release coefficient raised to a block's length, kept while both stay the same. */
    double decayCoefficient = -1.0, decayFactor = 1.0;
    int decayLength = 0;
    /** Mutable: the tail test, a const question, may be the first to ask for a new threshold. */
    mutable QuietLevel quietLevel;
    std::atomic<float> lastReductionDb { 0.0f };

    std::array<float, chunk> inLeft {}, inRight {}, levels {}, gains {};
};

} // namespace corvane
