#include "Synth808.h"

Synth808::Synth808 (corvane::ExoMPEInstrument& instrumentToUse)
    : corvane::ExoMPESynthesiser (instrumentToUse)
{
}

void Synth808::noteStarted (int)
{
    exoInstrument->samplesSinceNoteStart = 0;
}

void Synth808::silenceAndForgetNotes()
{
    turnOffAllVoices (false);
    exoInstrument->forgetHeldNotes();
}

void Synth808::renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    exoInstrument->samplesSinceNoteStart += numSamples;
    corvane::ExoMPESynthesiser::renderNextSubBlock (output, startSample, numSamples);
}
