#pragma once

#include "AudioComponent.h"

namespace corvane
{
/** What the amp's two drive stages share: an amount any thread may set, and the drive that
    follows it over a 30 ms linear ramp on the audio thread. */
class DriveStage : public AudioComponent
{
public:
    static constexpr double rampSeconds = 0.03;

    DriveStage();

    /** Any thread; non-finite amounts are ignored. */
    void setAmount (float newAmount) noexcept;
    float getAmount() const noexcept { return amount.load (std::memory_order_relaxed); }

    /** Keeps the ramp's target; the drive jumps to it. */
    void setSampleRate (double newSampleRate) override;

    /** Modulation destination of the drive amount. */
    int destination = 0;

protected:
    /** Moves the drive ramp on by n samples exactly as n reads would. */
    void advanceDrive (int numSamples) noexcept
    {
        if (drive.isSmoothing())
            for (int i = 0; i < numSamples; ++i)
                drive.getNextValue();
    }

    std::atomic<float> amount { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 1.0f };
};

} // namespace corvane
