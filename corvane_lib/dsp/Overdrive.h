#pragma once

#include "AudioComponent.h"

namespace corvane
{
/** Hyperbolic-tangent drive: tanh (drive · x) once the drive exceeds 1, an exact bypass at or
    below 1. The drive follows its amount over a 30 ms linear ramp; modulation adds 4 · m. */
class Overdrive : public AudioComponent
{
public:
    static constexpr double rampSeconds = 0.03;

    Overdrive();

    /** Any thread; the audio thread picks the new amount up at its next sample. */
    void setAmount (float newAmount) noexcept;
    float getAmount() const noexcept { return amount.load (std::memory_order_relaxed); }

    /** Single-sample form for the voice's ramped drives: adds offset, no modulation. */
    float process (float sample) override;
    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;

    void setSampleRate (double newSampleRate) override;

    /** Modulation destination of the drive amount. */
    int destination = 0;
    float offset = 0.0f;

private:
    void pickUpAmount() noexcept;

    std::atomic<float> amount { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 1.0f };
};

} // namespace corvane
