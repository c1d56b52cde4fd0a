#pragma once

#include "DriveStage.h"

namespace corvane
{
/** Hyperbolic-tangent drive: tanh (drive · x) once the drive exceeds 1, an exact bypass at or
    below 1. The drive follows its amount over a 30 ms linear ramp; modulation adds 4 · m. */
class Overdrive : public DriveStage
{
public:
    /** Single-sample form for the voice's ramped drives: adds offset, no modulation. */
    float process (float sample) override;
    void process (float* left, float* right, int numSamples) override;
    using AudioComponent::process;
    /** tanh keeps silence silent: only the drive ramp moves. */
    bool skipSilence (int numSamples) noexcept override;
    /** At its lowest amount, settled and unmodulated. */
    bool passesUnchanged (int numSamples) noexcept override;

    float offset = 0.0f;

    /** tanh (c · x) where c exceeds 1, the sample unchanged elsewhere. */
    static void shape (float* x, const float* c, int n) noexcept;
    static void shape (float* left, float* right, const float* c, int n) noexcept;

private:
    /** The audio thread takes a new amount up at its next sample. */
    void pickUpAmount() noexcept;
};

} // namespace corvane
