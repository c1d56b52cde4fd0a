#pragma once

#include "DriveStage.h"

namespace corvane
{
struct ModulationInput;

/** Six cascaded arctangent stages, atan (k·x) ÷ atan (k), each scaled by 1 ÷ (1 + 0.32·k) so
    the small-signal gain stays near 1; with alternating polarity the even stages invert.
    Bypassed while the amount is 1 or less. The drive k follows the amount over a 30 ms linear
    ramp, advanced once per sample so every stage of a sample sees the same drive. */
class Waveshaper : public DriveStage
{
public:
    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;
    /** The stages keep silence silent: only the drive ramp moves. */
    bool skipSilence (int numSamples) noexcept override;
    /** At an amount of 1 or below, where processing and skipping both leave everything as it is. */
    bool passesUnchanged (int numSamples) noexcept override;

    int numStages = 6;
    bool alternatePolarity = true;

private:
    /** Samples shaped per pass, on the stack. */
    static constexpr int chunk = 256;
    void processChunk (float* left, float* right, int n, const ModulationInput& m, int offset) noexcept;
};

} // namespace corvane
