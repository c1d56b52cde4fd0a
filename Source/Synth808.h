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

    /** What renderNextBlock does with a strict one-sample subdivision (every event applies at
        its own sample), without the synthesiser's note and voice locks: every change to notes
        and voices already happens under the processor's callback lock, which the host holds
        around the whole block. */
    void renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples);

protected:
    using corvane::ExoMPESynthesiser::renderNextSubBlock;
    void renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
};
