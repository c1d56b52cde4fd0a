#pragma once

#include "InterpolatedDelay.h"
#include "SineLFO.h"

namespace corvane
{
/** Fixed chorus unit: left and right taps sweep in opposite directions around the middle of
    their range, a centre tap sweeps on its own at three quarters of the rate. Its lines hold
    200 ms at 44.1 kHz, far more than its longest tap (depth + offset + 1 ms) needs. */
class StereoChorus : public AudioComponent
{
public:
    StereoChorus();

    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;

    /** Rate goes to the LFOs and the lines' millisecond conversion; the lines keep their size. */
    void setSampleRate (double newSampleRate) override;

    /** Settings in milliseconds and hertz; they apply from the next sample, without a ramp. */
    void setDepthMs (float ms) noexcept { depth.setCurrentAndTargetValue (juce::jlimit (0.0f, 50.0f, ms)); }
    void setRateHz (float hz) noexcept { rate.setCurrentAndTargetValue (juce::jlimit (0.0f, 20.0f, hz)); }
    void setMix (float amount) noexcept { mix.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, amount)); }
    float getMix() const noexcept { return mix.getTargetValue(); }

    /** Before a block of silence that the owner skips: applies the rate the block's first sample
        would apply and tells whether the settings hold still, in which case only the two LFO
        phases move over the block. */
    bool settleForSilence() noexcept;

    float offset = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth, rate, mix;
    InterpolatedDelay left, right, centre;
    SineLFO lfo, lfo2;

private:
    /** Samples per pass, their per-sample settings held on the stack. */
    static constexpr int chunk = InterpolatedDelay::TapRun::maxLength;
    void processChunk (float* l, float* r, int n) noexcept;
    /** Moves the LFOs to a new rate, as a sample's first step does. */
    void followRate (float rt) noexcept;

    float lastRate = -1.0f;
    InterpolatedDelay::TapRun tapsLeft, tapsRight, tapsCentre;
};

/** A chorus unit's three lines without feedback, the centre taking the mean of left and right:
    when every line may take the run's inputs before its taps are read
    (InterpolatedDelay::canWriteAhead), writes them as block copies and returns true. */
bool writeRunAhead (InterpolatedDelay& left, InterpolatedDelay& right, InterpolatedDelay& centre,
                    const InterpolatedDelay::TapRun& tapsLeft, const InterpolatedDelay::TapRun& tapsRight,
                    const InterpolatedDelay::TapRun& tapsCentre, const float* l, const float* r, int n) noexcept;

} // namespace corvane
