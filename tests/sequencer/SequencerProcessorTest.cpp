/*
 * Runs the whole audio processor through a subclass that copies the MIDI left by runSequencer into
 * seen and counts calls of the voice-silencing hook instead of running it. Every test uses a
 * fixture with a fresh content folder and a processor prepared at 44.1 kHz with 512-sample blocks.
 * Each test edits the pattern or parameters through pluginState, then drives blocks through
 * block(), which turns what the synthesiser received into a short string. The tests cover how
 * parameters set step timing, how host keys become sequenced notes at block edges, switching the
 * sequencer off, and how the pattern travels through host state and preset loads.
 */
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "support/TestContentFolder.h"

#include <gtest/gtest.h>

namespace
{
/** Records the MIDI the synthesiser would render and every call of the voice-silencing hook. */
class CapturingProcessor : public ThumpvaultAudioProcessor
{
public:
    // Calls the base first, so seen holds the buffer as runSequencer left it. It is overwritten on
    // each call, so block() reads only the latest block.
    void runSequencer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ThumpvaultAudioProcessor::runSequencer (buffer, midi);
        seen = midi;
    }
    // Counts instead of calling the base, so tests can see when toggling the sequencer reaches the
    // hook. No voice is actually silenced here.
    void silenceVoicesAndForgetHeldNotes() override { ++silenced; }

    juce::MidiBuffer seen;
    int silenced = 0;
};

class SequencerInProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        contentFolder = testsupport::useFreshContentFolder();
        processor = std::make_unique<CapturingProcessor>();
        // At this rate the default speed gives the 5512-sample step the tests expect.
        processor->prepareToPlay (44100.0, 512);
    }
    void TearDown() override
    {
        // The processor is released before its content folder is deleted.
        processor.reset();
        contentFolder.deleteRecursively();
    }

    corvane::PluginState& state() { return processor->pluginState; }
    corvane::SequencerSteps& pattern() { return state().sequencerSteps; }
    void set (const juce::String& id, float normalised) { state().getParameter (id).setValue (normalised); }

    /** Runs one block and returns what the synthesiser saw, as "kind note @position" words. */
    juce::String block (int numSamples, std::initializer_list<std::pair<int, juce::MidiMessage>> input = {})
    {
        // The audio only carries the call; the tests look at MIDI, never at samples.
        juce::AudioBuffer<float> audio (2, numSamples);
        juce::MidiBuffer midi;
        for (auto& [position, message] : input)
            midi.addEvent (message, position);
        processor->processBlock (audio, midi);
        // Anything left in the host's buffer after processBlock fails the test.
        EXPECT_TRUE (midi.isEmpty()) << "the processor produces no MIDI";

        juce::StringArray words;
        for (const auto meta : processor->seen)
        {
            const auto m = meta.getMessage();
            // Pitch wheel gets its own word so tests can see it pass through, and only note-on and
            // note-off carry a note number. For example, a note-on for 60 at sample 100 reads "on
            // 60 @100".
            const auto kind = m.isNoteOn() ? "on" : m.isNoteOff() ? "off" : m.isAllNotesOff() ? "allOff"
                            : m.isPitchWheel() ? "bend" : "other";
            words.add (juce::String (kind) + (m.isNoteOnOrOff() ? " " + juce::String (m.getNoteNumber()) : juce::String())
                       + " @" + juce::String (meta.samplePosition));
        }
        return words.joinIntoString (", ");
    }

    juce::File contentFolder;
    std::unique_ptr<CapturingProcessor> processor;
};
} // namespace

TEST_F (SequencerInProcessor, SpeedAndStepParametersSetTheStep)
{
    EXPECT_EQ (state().getParameter (SEQUENCER_SPEED).getCurrentValueAsText(), "1/4");
    // Both values are an eighth of a second: 44100 / 8 = 5512.5, truncated to 5512, and 96000 / 8
    // = 12000.
    EXPECT_EQ (processor->sequencer.getSamplesPerStep(), 5512) << "a sixteenth at 120 bpm";

    // Preparing again at a new rate must recompute the step.
    processor->prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor->sequencer.getSamplesPerStep(), 12000);

    set (SEQUENCER_SPEED, (19 - 8.4999f) / 20.0f + 0.001f);   // "1/8"
    ASSERT_EQ (state().getParameter (SEQUENCER_SPEED).getCurrentValueAsText(), "1/8");
    // Moving to "1/8" halves the 96 kHz step from 12000 to 6000 samples.
    EXPECT_EQ (processor->sequencer.getSamplesPerStep(), 6000);

    // The step-count parameter must reach both the player and the pattern's numSteps.
    set (SEQUENCER_STEPS, state().getParameter (SEQUENCER_STEPS).normalise (12.0f));
    EXPECT_EQ (processor->sequencer.getStepCount(), 12);
    EXPECT_EQ (pattern().numSteps.load(), 12);
}

TEST_F (SequencerInProcessor, TheSynthesiserHearsOnlyTheSequencer)
{
    // Row 12 shifts the played note, so once the sequencer is on, key 48 comes out as 48 + 24 - 12
    // = 60.
    pattern().addStep (0, 12, 0.5f, false);
    EXPECT_EQ (block (512, { { 100, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } }), "on 48 @100")
        << "while off, the host's notes pass unchanged";

    set (SEQUENCER_ON, 1.0f);
    // The key is replaced by the sequenced note, while the pitch wheel reaches the synthesiser at
    // its own position.
    EXPECT_EQ (block (512, { { 100, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                             { 200, juce::MidiMessage::pitchWheel (1, 9000) } }),
               "on 60 @100, bend @200");
    EXPECT_EQ (state().displayedSequencerStep.load(), 0);

    EXPECT_EQ (block (0), "") << "an empty block plays nothing";
    // The gate ends 2618 samples after the note-on at 100, at absolute sample 2718. After 512 + 0
    // samples already played, it lands at 2718 - 512 = 2206 in this block.
    EXPECT_EQ (block (2618), "off 60 @2206");
}

TEST_F (SequencerInProcessor, KeysAtOrAfterTheBlockEndStartTheNextBlock)
{
    pattern().addStep (0, 24, 0.5f, false);
    set (SEQUENCER_ON, 1.0f);

    struct Case { int position; const char* first; const char* second; };
    // A key at 255 is the last sample of a 256-sample block and plays in it. A key at 256, or
    // anything later such as 5000, is held back and starts the next block at sample 0.
    for (auto c : { Case { 255, "on 48 @255", "" }, Case { 256, "", "on 48 @0" }, Case { 5000, "", "on 48 @0" } })
    {
        EXPECT_EQ (block (256, { { c.position, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90) } }), c.first)
            << "key at " << c.position;
        EXPECT_EQ (block (256), c.second) << "key at " << c.position;
        // The release and a long block clear the held key and the sounding note, so each case
        // starts from rest.
        block (256, { { 0, juce::MidiMessage::noteOff (1, 48) } });
        block (8192);
    }
}

TEST_F (SequencerInProcessor, KeyReleasesAtOrAfterTheBlockEndEndTheNotesAsTheNextBlockStarts)
{
    // Gate 1.0 keeps the note sounding through both short blocks, so only the key release can end
    // it.
    pattern().addStep (0, 24, 1.0f, false);
    set (SEQUENCER_ON, 1.0f);

    for (int releasedAt : { 255, 256, 5000 })
    {
        EXPECT_EQ (block (256, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } }), "on 48 @0");
        const auto first = block (256, { { releasedAt, juce::MidiMessage::noteOff (1, 48) } });
        const auto second = block (256);
        if (releasedAt < 256)
        {
            EXPECT_EQ (first, "off 48 @255, allOff @255");
            EXPECT_EQ (second, "");
        }
        else
        {
            EXPECT_EQ (first, "") << "key up at " << releasedAt;
            EXPECT_EQ (second, "off 48 @0, allOff @0") << "key up at " << releasedAt;
        }
        EXPECT_EQ (block (8192), "") << "nothing is left to end";
    }
}

TEST_F (SequencerInProcessor, SwitchingOffEndsTheSequencersNotes)
{
    pattern().addStep (0, 24, 1.0f, false);
    const auto before = processor->silenced;
    set (SEQUENCER_ON, 1.0f);
    // Switching on already calls the hook once.
    EXPECT_EQ (processor->silenced, before + 1);

    EXPECT_EQ (block (512, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } }), "on 48 @0");
    EXPECT_EQ (processor->sequencer.getNumHeldNotes(), 1);

    set (SEQUENCER_ON, 0.0f);
    EXPECT_EQ (processor->silenced, before + 2) << "the voice is cut at once";
    EXPECT_EQ (processor->sequencer.getNumHeldNotes(), 0) << "held keys are forgotten";
    // The hook only counts here, so the off for 48 comes from the sequencer's own note-ending. It
    // is placed before the host's on 40, which passes unchanged now that the sequencer is off.
    EXPECT_EQ (block (512, { { 0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100) } }), "off 48 @0, on 40 @0")
        << "the sounding note still ends, ahead of the host's";
    EXPECT_EQ (block (8192), "") << "and only once";
}

TEST_F (SequencerInProcessor, ThePatternTravelsWithTheHostState)
{
    pattern().addStep (2, 20, 0.25f, true);
    pattern().arpMode = 2;
    pattern().name = "Saved";

    // The state document must hold the pattern's SeqPreset element directly after the Matrix
    // element.
    const auto document = state().convertStateToXml();
    const auto* matrix = document->getChildByName ("Matrix");
    ASSERT_NE (matrix, nullptr);
    ASSERT_NE (matrix->getNextElement(), nullptr);
    EXPECT_EQ (matrix->getNextElement()->getTagName(), "SeqPreset") << "the pattern follows the matrix";

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // Everything saved is changed, the player's own arpMode included, so the restore has to reach
    // both the pattern and the player.
    pattern().clearSteps();
    pattern().addStep (0, 0, 1.0f, false);
    pattern().arpMode = 0;
    processor->sequencer.arpMode = 0;

    processor->setStateInformation (block.getData(), (int) block.getSize());
    const auto cells = pattern().getStepsCopy();
    ASSERT_EQ (cells.size(), 1);
    EXPECT_EQ (cells[0].column, 2);
    EXPECT_EQ (cells[0].row, 20);
    EXPECT_FLOAT_EQ (cells[0].length, 0.25f);
    EXPECT_TRUE (cells[0].stepFlag);
    EXPECT_EQ (pattern().name, "Saved");
    EXPECT_EQ (processor->sequencer.arpMode.load(), 2) << "the restored mode reaches the player";
}

TEST_F (SequencerInProcessor, TheLockKeepsThePatternThroughPresetLoads)
{
    pattern().addStep (0, 24, 0.5f, false);
    pattern().name = "In Preset";
    const auto preset = state().presetsFolder.getChildFile ("Bank/With Pattern.808Preset");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (state().savePreset (preset));

    pattern().clearSteps();
    pattern().addStep (5, 10, 1.0f, false);
    pattern().name = "Playing";
    // The top value of Steps gives a count of 16, which the locked load must keep.
    set (SEQUENCER_STEPS, 1.0f);

    // While locked, a preset load leaves the pattern, its name and the step count as they are.
    processor->setSequencerLocked (true);
    ASSERT_TRUE (state().loadPreset (preset));
    EXPECT_EQ (pattern().name, "Playing");
    ASSERT_EQ (pattern().getNumStepsFilled(), 1);
    EXPECT_EQ (pattern().getStepsCopy()[0].column, 5);
    EXPECT_EQ (processor->sequencer.getStepCount(), 16);

    // Once unlocked, the same load brings back the preset's pattern and its count of 8.
    processor->setSequencerLocked (false);
    ASSERT_TRUE (state().loadPreset (preset));
    EXPECT_EQ (pattern().name, "In Preset");
    EXPECT_EQ (pattern().getStepsCopy()[0].column, 0);
    EXPECT_EQ (processor->sequencer.getStepCount(), 8);
}
