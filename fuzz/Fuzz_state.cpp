// Host state blocks: whatever a host hands back must restore or be ignored, and the sound it
// restores must still render finite audio.
#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <cmath>

static ThumpvaultAudioProcessor* processor = nullptr;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    processor = new ThumpvaultAudioProcessor();
    processor->prepareToPlay (48000.0, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) size);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    processor->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                std::abort();

    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    processor->processBlock (buffer, midi);

    juce::MemoryBlock written;
    processor->getStateInformation (written);
    return 0;
}
