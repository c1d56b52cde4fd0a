#pragma once

#include "InterpolatedDelay.h"
#include "MultiLFO.h"
#include "StereoChorus.h"

#include <array>
#include <optional>

namespace corvane
{
/** Bass chorus: a one-pole crossover keeps the low band dry while the high band runs through a
    slow fixed chorus, the user's main chorus and a fast fixed chorus, then the low band is added
    back. The main chorus mixes two swept taps into a stereo matrix plus a centre tap swept at
    half the rate.

    The setters may be called from any thread; the audio thread picks the values up at the start
    of each block. Blocks of any length are processed in pieces of at most maxChunk samples. */
class MegaChorus : public AudioComponent
{
public:
    static constexpr int maxChunk = 4096;
    /** The main chorus's sweep depth and tap offset never go past these, modulated or not. */
    static constexpr float maxDepthMs = 20.0f, maxOffsetMs = 30.0f;
    /** A destination index no parameter receives: that modulation input stays at 0. */
    static constexpr int unusedDestination = 129;

    MegaChorus();

    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;
    void setSampleRate (double newSampleRate) override;
    /** Skips silence once every delay line has taken in nothing but silence for as far back as
        any tap can reach; the LFOs still move, sample by sample. */
    bool skipSilence (int numSamples) noexcept override;
    /** The lines have taken in nothing but sound under the floor for as far back as any tap can
        reach, and the low band lies under it too. */
    bool holdsOnlyQuietTail (int numSamples) const noexcept override;
    void endQuietTail() noexcept override;

    /** Hertz, applied at once. */
    void setRate (float hz) noexcept;
    /** Milliseconds of sweep, applied at once. */
    void setDepth (float ms) noexcept;
    /** 0 … 1: the main chorus glides there over 80 ms, the fixed units jump. */
    void setMix (float amount) noexcept;
    /** Crossover in hertz; follows later sample-rate changes. */
    void setCrossoverFrequency (float hz) noexcept;

    float getCrossoverCoefficient() const noexcept { return crossoverBase.load (std::memory_order_relaxed); }

    int offsetDestination = unusedDestination;
    int rateDestination = unusedDestination;
    int depthDestination = unusedDestination;
    int mixDestination = unusedDestination;
    int feedbackDestination = unusedDestination;
    int crossoverDestination = unusedDestination;

    /** Wet gain by number of voices; the main chorus runs two. */
    static constexpr float voiceGain[16] = { 1.0f, 0.52f, 0.4f, 0.32f, 0.28f, 0.24f, 0.2f, 0.18f,
                                             0.16f, 0.16f, 0.15f, 0.14f, 0.13f, 0.12f, 0.11f, 0.1f };
    static constexpr int voiceCount = 2;

    /** Neither has a parameter; kept so the line can be widened later. */
    float feedback = 0.0f;
    float baseOffset = 0.0f;

    StereoChorus slowChorus, fastChorus;
    InterpolatedDelay lineA, lineB, lineC;
    MultiLFO lfo;
    SineLFO lfo2;

private:
    void processChunk (float* left, float* right, int numSamples, int modulationOffset) noexcept;
    /** The main chorus's taps over samples [first, first + n) of a chunk whose settings and
        sweeps are in the scratch arrays; n ≤ TapRun::maxLength. */
    void renderMainTaps (float* left, float* right, int first, int n) noexcept;
    /** Moves the LFOs to a new rate, as a sample's first step does. */
    void followRate (float r) noexcept;
    /** The sine LFO pair's phases over n samples, at the rates in the scratch array. */
    void stepSinePhases (int n) noexcept;
    struct Settings
    {
        float rate = 0.0f, depth = 0.0f, mix = 0.0f;
    };
    /** Returns the values it read. */
    Settings pickUpSettings() noexcept;
    void updateCoefficient() noexcept;
    /** The furthest back, in samples, any tap can read at the current rate, whatever the settings
        and their modulation: the lines hold nothing older that a tap could hear. */
    int longestReach() const noexcept;
    /** The main chorus's three lines and both fixed units' three each. */
    template <typename Chorus>
    static auto linesOf (Chorus& chorus) noexcept
    {
        return std::array { &chorus.lineA, &chorus.lineB, &chorus.lineC, &chorus.slowChorus.left, &chorus.slowChorus.right,
                            &chorus.slowChorus.centre, &chorus.fastChorus.left, &chorus.fastChorus.right, &chorus.fastChorus.centre };
    }
    /** The main chorus's LFO rate when it holds still over the block, else a negative value. */
    float steadyRate (int numSamples) const noexcept;
    bool rateModulated (int numSamples) const noexcept;
    /** No setting has moved since the last skipped block and the rate is not modulated. */
    bool settingsHeldSinceSkip (int numSamples) const noexcept;
    void advanceLFOs (int numSamples) noexcept;

    std::atomic<float> rateHz { 0.14f }, depthMs { 5.0f }, mixAmount { 0.0f }, crossoverHz { 20.0f };
    std::atomic<float> crossoverBase { 0.0f };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth, rate, mix;
    float lowLeft = 0.0f, lowRight = 0.0f;
    float lastLeft = 0.0f, lastRight = 0.0f, lastCentre = 0.0f;
    float lfoRate = -1.0f;
    /** Samples in a row that every line has taken in as silence, and as sound under the floor. */
    int silentRun = 0, quietRun = 0;
    /** The settings the last skipped block picked up; any processed block forgets them. */
    std::optional<Settings> resting;
    /** Set with the rate: silence that long has reached every tap. */
    int reach = 0;
    std::array<float, maxChunk> lowBandLeft {}, lowBandRight {};
    /** The main chorus's per-sample settings and LFO phases, worked out before its taps. */
    struct Scratch
    {
        std::array<float, maxChunk> rate, depth, offset, mix, feedback, sweep1, sweep2;
        std::array<double, maxChunk> phase1, phase2;
    } scratch;
    InterpolatedDelay::TapRun tapsA, tapsB, tapsC;
    /** The six LFOs' phases on silence: the main pair's, then each fixed unit's pair. */
    std::array<Oscillator::PhaseJumper, 6> restingLFOs;

    JUCE_DECLARE_NON_COPYABLE (MegaChorus)
};

} // namespace corvane
