#pragma once

#include "corvane_lib/synth/ExoMPESynthesiser.h"

/** The instrument's synthesiser: counts the samples rendered since the latest note start,
    which the instrument reads to decide whether a released key returns to a held one. */
class Synth808 : public corvane::ExoMPESynthesiser
{
public:
    explicit Synth808 (corvane::ExoMPEInstrument& instrumentToUse);

    void noteStarted (int numHeldNotes) override;

    /** Stops every voice at once and forgets every held key. */
    void silenceAndForgetNotes();

protected:
    using corvane::ExoMPESynthesiser::renderNextSubBlock;
    void renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
};
