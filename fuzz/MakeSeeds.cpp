// Writes the seed corpora: one folder per fuzz target, filled by the project's own writers so
// fuzzing starts from files the instrument really reads.
//   fuzz_make_seeds <corpus-root>
#include "FuzzSupport.h"
#include "PluginProcessor.h"
#include "corvane_lib/sequencer/SequencerSteps.h"

#include <cmath>

namespace
{
// Each channel gets a sine at 0.8 peak; channel n steps 0.05 × (n + 1) radians per sample, so the
// channels differ and no seed is silent.
void writeWav (const juce::File& file, int channels, int bits, int frames, double rate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.8f * std::sin ((float) i * 0.05f * (float) (ch + 1)));

    // Deleted first, because createOutputStream appends to an existing file rather than replacing
    // it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, bits, {}, 0));
    // When no writer is made, nothing is written and no error is reported.
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: fuzz_make_seeds <corpus-root>\n");
        return 2;
    }
    // Runs before the processor exists, so the processor reads and writes the throw-away content
    // folder, not the user's.
    fuzzsupport::initialise();
    // A relative corpus root is resolved from the working directory; an absolute one is used as
    // given.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    auto dir = [&root] (const char* name) { auto d = root.getChildFile (name); d.createDirectory(); return d; };

    ThumpvaultAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock block;
    // The default state, before any sample, steps or knob moves, becomes the first state seed.
    processor.getStateInformation (block);
    dir ("state").getChildFile ("default.bin").replaceWithData (block.getData(), block.getSize());

    // A sound with a sample, a pattern and moved knobs covers the sample, sequence and matrix readers.
    const auto wavFile = root.getChildFile ("tmp-sample.wav");
    writeWav (wavFile, 1, 16, 600, 44100.0);
    processor.wave.loadFileNow (wavFile);
    wavFile.deleteFile();
    processor.pluginState.sequencerSteps.addStep (0, 3, 1.0f, false);
    processor.pluginState.sequencerSteps.addStep (4, 7, 2.0f, true);
    // The fixed seed of 7 gives the same knob values, and so the same seed files, on every run.
    juce::Random random (7);
    for (auto* p : processor.getParameters())
        p->setValue (random.nextFloat());
    processor.getStateInformation (block);
    dir ("state").getChildFile ("sound.bin").replaceWithData (block.getData(), block.getSize());

    // Written after the sample, step and knob changes, so the preset and sequence seeds carry that
    // same sound.
    processor.pluginState.savePreset (dir ("preset").getChildFile ("Sound.808Preset"));
    processor.pluginState.sequencerSteps.saveSequence (dir ("sequence").getChildFile ("Pattern.seq"));

    writeWav (dir ("sample").getChildFile ("mono16.wav"), 1, 16, 300, 44100.0);
    writeWav (dir ("sample").getChildFile ("stereo24.wav"), 2, 24, 200, 48000.0);
    writeWav (dir ("sample").getChildFile ("float32.wav"), 1, 32, 100, 96000.0);
    // 2048 frames make a full table, while the 256-frame stereo file gives a shorter, two-channel
    // input.
    writeWav (dir ("wavetable").getChildFile ("table16.wav"), 1, 16, 2048, 44100.0);
    writeWav (dir ("wavetable").getChildFile ("short24.wav"), 2, 24, 256, 48000.0);

    // A Settings element with a SkinName attribute, after an XML declaration, with CRLF line
    // endings.
    dir ("settings").getChildFile ("Settings.txt")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings SkinName=\"Dark\"/>\r\n");
    return 0;
}
