// Preset files downloaded from anywhere, read through the same call the preset browser uses.
#include "FuzzSupport.h"
#include "PluginProcessor.h"

// One processor, created in LLVMFuzzerInitialize and never deleted, serves every input.
static ThumpvaultAudioProcessor* processor = nullptr;
static juce::File presetFile;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    processor = new ThumpvaultAudioProcessor();
    processor->prepareToPlay (48000.0, 64);
    // One fixed file under the processor's presets folder, overwritten with each input before it
    // is loaded.
    presetFile = processor->pluginState.presetsFolder.getChildFile ("Fuzz").getChildFile ("Input.808Preset");
    presetFile.getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzsupport::writeBytes (presetFile, data, size);
    processor->pluginState.loadPreset (presetFile);

    // After the load, one 32-sample block with a note at its start makes the loaded sound render
    // at least once.
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
    processor->processBlock (buffer, midi);
    return 0;
}
