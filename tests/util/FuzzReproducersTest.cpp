// Every input a fuzz target ever broke the instrument with is kept in tests/data/fuzz/<target>/
// and replayed here through the same call the target makes, so a fix cannot quietly regress.
#include "support/ProcessorFixture.h"

#include "corvane_lib/dsp/Wavetable.h"
#include "corvane_lib/sequencer/SequencerSteps.h"

#include <cmath>

namespace
{
juce::Array<juce::File> reproducers (const char* target)
{
    juce::Array<juce::File> files;
    juce::File (THUMPVAULT_TEST_DATA_DIR).getChildFile ("fuzz").getChildFile (target)
        .findChildFiles (files, juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& f) { return f.getFileName().startsWithChar ('.'); });
    return files;
}

void renderANote (juce::AudioProcessor& p, const juce::File& input)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (testsupport::firstBadSample (buffer), -1) << input.getFullPathName();
}
} // namespace

class FuzzReproducers : public testsupport::ProcessorTest {};

TEST_F (FuzzReproducers, StateBlocksAndPresets)
{
    processor->prepareToPlay (48000.0, 64);
    for (auto& f : reproducers ("state"))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        renderANote (*processor, f);
    }
    for (auto& f : reproducers ("preset"))
    {
        const auto copy = state().presetsFolder.getChildFile ("Replay.808Preset");
        ASSERT_TRUE (f.copyFileTo (copy));
        state().loadPreset (copy);
        renderANote (*processor, f);
    }
}

TEST_F (FuzzReproducers, SamplesWavetablesSequencesAndSettings)
{
    Wave wave;
    for (auto& f : reproducers ("sample"))
        wave.loadFileNow (f);

    corvane::Wavetable table ("Replay");
    for (auto& f : reproducers ("wavetable"))
    {
        const auto copy = contentFolder.getChildFile ("Replay.wav");
        ASSERT_TRUE (f.copyFileTo (copy));
        table.updateTableFromFile (copy, false);
        EXPECT_GE (table.getLength(), 1) << f.getFileName();
    }

    corvane::SequencerSteps steps;
    for (auto& f : reproducers ("sequence"))
        steps.loadSequence (f);

    for (auto& f : reproducers ("settings"))
        ThumpvaultAudioProcessor::readSkinName (f);
}

TEST_F (FuzzReproducers, DeeplyNestedSettingsFileIsRefusedNotRecursedInto)
{
    // The framework's parser recursed once per level and overflowed the stack of whichever
    // thread built the processor.
    const auto file = contentFolder.getChildFile ("Settings.txt");
    ASSERT_TRUE (file.replaceWithText ("<Settings SkinName=\"Deep\">" + juce::String::repeatedString ("<a>", 200000)
                                       + juce::String::repeatedString ("</a>", 200000) + "</Settings>"));
    EXPECT_EQ (ThumpvaultAudioProcessor::readSkinName (file), juce::String());

    // A processor started on that content folder still comes up with its default skin.
    ThumpvaultAudioProcessor started;
    EXPECT_EQ (started.pluginState.skinName, processor->pluginState.skinName);

    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\r\n<Settings SkinName=\"Dark\"/>\r\n"));
    EXPECT_EQ (ThumpvaultAudioProcessor::readSkinName (file), "Dark");
}
