#pragma once

#include "corvane_lib/dsp/AudioComponent.h"
#include "corvane_lib/dsp/LadderFilter.h"
#include "corvane_lib/dsp/ModulationMatrix.h"

#include <array>

/** A 24 dB ladder low-pass followed by a 24 dB ladder high-pass, with modulatable cutoffs and
    resonances. The setters may be called from any thread; the audio thread hands the values to
    the ladders, which glide cutoff and resonance over 50 ms. Both channels of a ladder run
    together, and a modulated cutoff's exponentials are worked out a chunk at a time. */
class LowpassHighpass : public corvane::AudioComponent
{
public:
    using Ladder = corvane::LadderFilter<2>;

    static constexpr float maxResonance = 0.99f;

    LowpassHighpass();

    void process (float* left, float* right, int numSamples) override;
    using corvane::AudioComponent::process;

    /** Prepares both ladders for two channels at the rate, in their 24 dB modes. */
    void setSampleRate (double newSampleRate) override;
    /** Skips silence while both ladders are empty; cutoffs and resonances still move. */
    bool skipSilence (int numSamples) noexcept override;
    bool holdsOnlyQuietTail (int numSamples) const noexcept override;
    /** Empties both ladders; the glides go on. */
    void endQuietTail() noexcept override;

    void setLowpassCutoff (float hz) noexcept;
    void setHighpassCutoff (float hz) noexcept;
    /** 0 … 1 of the parameter; the ladder receives 0.99 of it. */
    void setLowpassResonance (float amount) noexcept;
    void setHighpassResonance (float amount) noexcept;

    /** Clears both ladders and jumps their glides to their targets (while processing is off). */
    void reset() noexcept;

    /** Hertz added to a cutoff by the modulation value m: the pitch of note 135·m, less the
        pitch of note 0 so that no modulation leaves the cutoff where its parameter is. */
    static float cutoffModulationHz (float m) noexcept;

    int lowpassCutoffDestination = 0;
    int lowpassResonanceDestination = 0;
    int highpassCutoffDestination = 0;
    int highpassResonanceDestination = 0;

    std::atomic<float> lowpassCutoff { 20000.0f };
    std::atomic<float> highpassCutoff { 5.0f };
    std::atomic<float> lowpassResonance { 0.5f };
    std::atomic<float> highpassResonance { 0.5f };

    Ladder lowpass, highpass;

private:
    struct Applied
    {
        float cutoff = -1.0f, resonance = -1.0f;
        /** A routed cutoff's setting and its transform with the modulation at 0. */
        float unmodulatedCutoff = -1.0f, unmodulatedTransform = 0.0f;
    };

    /** One ladder's controls for a chunk: its settings and the matrix inputs that move them. */
    struct Controls
    {
        float cutoff, resonance, minCutoff;
        int cutoffDestination, resonanceDestination;
        corvane::ModulationInput cutoffModulation, resonanceModulation;
    };

    static constexpr int chunk = 256;

    Controls lowpassControls() const noexcept;
    Controls highpassControls() const noexcept;
    void processChunk (float* left, float* right, int n, int modulationOffset) noexcept;
    /** Whether any cutoff or resonance would move over the next block. */
    bool controlsMove (int numSamples) noexcept;
    static void prepareCutoffs (Ladder& ladder, Applied& applied, const Controls& controls, float* transforms, int n,
                                int modulationOffset) noexcept;
    /** The ladder's cutoff and resonance for one sample, and its glides one step on. */
    static void moveControls (Ladder& ladder, Applied& applied, const Controls& controls, float transform,
                              int modulationIndex) noexcept;
    static void apply (Ladder& ladder, Applied& applied, float cutoff, float resonance) noexcept;

    Applied lowpassApplied, highpassApplied;
    /** Both ladders were seen empty and no block has been processed since. */
    bool laddersEmpty = false;
    std::array<float, chunk> lowpassTransforms {}, highpassTransforms {};
};
