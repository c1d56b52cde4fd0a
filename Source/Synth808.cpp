/*
 * Renders a block by splitting it at each MIDI event's sample position, so every event takes
 * effect at exactly its own sample. It also counts the samples rendered since the latest note
 * start: noteStarted zeroes the counter, and each sub-block adds its length.
 */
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

void Synth808::renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, int startSample, int numSamples)
{
    auto renderedUpTo = startSample;
    const auto end = startSample + numSamples;

    // Events at or after the block's end are left for a later call, and events that share a sample
    // are all applied before that sample renders. For events at 0 and 100 in a 256-sample block:
    // apply, render 0–99, apply, render 100–255.
    for (auto it = midi.findNextSamplePosition (startSample); it != midi.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= end)
            break;

        if (event.samplePosition > renderedUpTo)
        {
            renderNextSubBlock (output, renderedUpTo, event.samplePosition - renderedUpTo);
            renderedUpTo = event.samplePosition;
        }
        handleMidiEvent (event.getMessage());
    }

    if (renderedUpTo < end)
        renderNextSubBlock (output, renderedUpTo, end - renderedUpTo);
}

void Synth808::renderNextSubBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // The count grows even when no voice is active, so silence still adds to the time since the
    // note started.
    exoInstrument->samplesSinceNoteStart += numSamples;

    // Unlocked for the same reason as renderBlock.
    for (auto* voice : voices)
        if (voice->isActive())
            voice->renderNextBlock (output, startSample, numSamples);
}
