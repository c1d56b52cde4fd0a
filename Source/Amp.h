#pragma once

#include "corvane_lib/dsp/Overdrive.h"
#include "corvane_lib/dsp/Waveshaper.h"

/** The rack's drive: a tanh overdrive into the six-stage arctangent waveshaper. Both stages are
    transparent at their lowest amount of 1. */
class Amp : public corvane::AudioComponent
{
public:
    /** Both stages shape each sample on its own: nothing of the sound stays behind. */
    Amp() { remembersSound = false; }

    void process (float* left, float* right, int numSamples) override;
    using corvane::AudioComponent::process;
    bool skipSilence (int numSamples) noexcept override;
    bool passesUnchanged (int numSamples) noexcept override;

    /** Both stages take the rate; the amp's own field stays. */
    void setSampleRate (double newSampleRate) override;
    void setModulationMatrix (corvane::ModulationMatrix* matrix) override;

    corvane::Overdrive overdrive;
    corvane::Waveshaper waveshaper;
};
