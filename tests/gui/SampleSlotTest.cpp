/*
 * Tests for the sample slot, a button that takes dropped or menu-chosen WAV files, loads them into
 * the processor's wave layer in the background and shows the sample name, waveform and play head.
 * The fixture prepares a processor at 44.1 kHz, points the slot at the processor's transient
 * playback and puts the slot on the desktop. writeWav produces the mono 16-bit test files. Tests
 * wait with settled(), which pumps the message loop until the wave has stopped loading and the
 * slot shows no status. TearDown waits for pending loads before the processor is destroyed.
 */
#include "PluginProcessor.h"
#include "SampleLoaderButton.h"
#include "support/GuiTestKit.h"
#include "support/ProcessorFixture.h"
#include "support/TestContentFolder.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
/** The slot in a window, following a prepared processor's transient layer. */
class SampleSlotTest : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;
    // 1470 / 44100 s is 1/30 s, about 33 ms, the same time repaintsWhileRendering pumps after each
    // block.
    static constexpr int block = 1470;   // about one play-head tick

    void SetUp() override
    {
        contentFolder = testsupport::useFreshContentFolder();
        files = contentFolder.getChildFile ("dropped");
        files.createDirectory();
        processor = std::make_unique<ThumpvaultAudioProcessor>();
        processor->prepareToPlay (rate, block);
        slot = std::make_unique<SampleLoaderButton>();
        slot->setLookAndFeel (processor->pluginState.lookAndFeel.get());
        slot->setSize (404, 136);
        // The slot reads the play-head position it draws from this playback.
        slot->setPlayback (&processor->transientPlayback);
        desktop = std::make_unique<guitest::OnDesktop> (*slot);
    }

    // Background loads are given up to 5000 to finish before the processor they write into is
    // destroyed; the slot's look-and-feel pointer is cleared while the processor that owns that
    // look and feel still exists.
    void TearDown() override
    {
        desktop.reset();
        slot->setLookAndFeel (nullptr);
        slot.reset();
        processor->wave.waitForLoads (5000);
        processor.reset();
        contentFolder.deleteRecursively();
    }

    // Without value, the samples are 0.6 * sin(0.05 * i). fileRate lets a test store a rate other
    // than the processor's, and frames = 0 writes a header with no audio. The writer goes out of
    // scope on return, before the caller reads the file.
    juce::File writeWav (const juce::String& name, int frames, double fileRate = rate,
                         std::function<float (int)> value = {})
    {
        auto f = files.getChildFile (name);
        f.getParentDirectory().createDirectory();
        // The same name is written twice in some tests; deleting first keeps the new file from
        // holding data of the old one.
        f.deleteFile();
        juce::AudioBuffer<float> audio (1, frames);
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, value ? value (i) : 0.6f * std::sin ((float) i * 0.05f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), fileRate, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (frames > 0)
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return f;
    }

    /** The slot over a dark panel, as it sits in the window. */
    juce::File shot (const juce::String& name)
    {
        // An opaque RGB image filled with the panel colour, with the slot's snapshot drawn over
        // it.
        juce::Image image (juce::Image::RGB, slot->getWidth(), slot->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff252426));
        g.drawImageAt (guitest::snapshot (*slot), 0, 0);
        return guitest::saveSnapshot (image, name);
    }

    /** A decaying sine sweeping down, like the start of an 808 hit. */
    static float kick (int i)
    {
        const auto t = (float) i / (float) rate;
        return 0.9f * std::exp (-6.0f * t) * std::sin (juce::MathConstants<float>::twoPi * (45.0f * t + 8.0f * (1.0f - std::exp (-30.0f * t))));
    }

    void drop (const juce::File& f)
    {
        // The drop goes ahead only if the slot accepts the drag, as a real drag and drop would.
        ASSERT_TRUE (slot->isInterestedInFileDrag ({ f.getFullPathName() }));
        slot->filesDropped ({ f.getFullPathName() }, 20, 20);
    }

    bool settled()
    {
        return guitest::pumpUntil ([this] { return ! processor->wave.loading && slot->getStatusMessage().isEmpty(); }, 5000);
    }

    void dropAndWait (const juce::File& f)
    {
        drop (f);
        ASSERT_TRUE (settled()) << slot->getStatusMessage();
    }

    /** Renders blocks in step with the slot's timer for about ms milliseconds; the repaints
        the slot asked for meanwhile. */
    int repaintsWhileRendering (int ms, juce::MidiBuffer firstBlockMidi = {})
    {
        const int before = slot->getRepaintCount();
        juce::AudioBuffer<float> out (2, block);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            processor->processBlock (out, firstBlockMidi);
            firstBlockMidi.clear();
            guitest::pump (33);
        }
        return slot->getRepaintCount() - before;
    }

    static juce::MidiBuffer noteOn()
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        return m;
    }

    juce::File contentFolder, files;
    std::unique_ptr<ThumpvaultAudioProcessor> processor;
    std::unique_ptr<SampleLoaderButton> slot;
    std::unique_ptr<guitest::OnDesktop> desktop;
};

// Only the first path counts, and only a lower-case ".wav" extension is accepted; an empty list is
// refused.
TEST_F (SampleSlotTest, AcceptsOnlyDropsWhoseFirstFileIsALowerCaseWav)
{
    struct Case { juce::StringArray paths; bool accepted; };
    const Case cases[] = {
        { { "/x/kick.wav" }, true },
        { { "/x/kick.wav", "/x/notes.txt" }, true },
        { { "/x/KICK.WAV" }, false },
        { { "/x/kick.aif", "/x/snare.wav" }, false },
        { { "/x/kick" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slot->isInterestedInFileDrag (c.paths), c.accepted) << c.paths.joinIntoString (",");

    // Calling filesDropped directly skips the interest check; the upper-case file must still not
    // load.
    slot->filesDropped ({ writeWav ("SNARE.WAV", 500).getFullPathName() }, 0, 0);
    guitest::pump (100);
    EXPECT_EQ (processor->wave.buffer, nullptr) << "a refused drop loads nothing";
}

TEST_F (SampleSlotTest, DroppedWavLoadsInTheBackgroundAndShowsItsNameAndWaveform)
{
    EXPECT_FALSE (slot->hasWaveform());
    shot ("sample-slot-empty");

    // 22050 frames is half a second at the fixture's rate.
    dropAndWait (writeWav ("kick.wav", 22050, rate, kick));
    EXPECT_EQ (slot->getSampleName(), "kick");
    EXPECT_TRUE (slot->hasWaveform());
    ASSERT_NE (processor->wave.buffer, nullptr);
    EXPECT_EQ (processor->wave.name, "kick");
    EXPECT_FALSE (processor->isSuspended());
    shot ("sample-slot-kick");
}

// A file with no frames and one stored at 100 Hz both have readable headers but are refused. The
// previous sample, its name and its waveform stay, and the status begins with the refused file's
// name.
TEST_F (SampleSlotTest, AFileThatFailsToLoadKeepsTheOldNameAndSaysWhy)
{
    dropAndWait (writeWav ("kick.wav", 22050));

    // Readable headers the loader refuses: the old sample stays and so does its name.
    for (const auto& bad : { writeWav ("empty-take.wav", 0), writeWav ("hum.wav", 400, 100.0) })
    {
        drop (bad);
        ASSERT_TRUE (guitest::pumpUntil ([this] { return ! processor->wave.loading
                                                         && slot->getStatusMessage().contains (":"); }, 5000));
        EXPECT_EQ (slot->getSampleName(), "kick") << bad.getFileName();
        EXPECT_TRUE (slot->getStatusMessage().startsWith (bad.getFileName())) << slot->getStatusMessage();
        EXPECT_TRUE (slot->hasWaveform());
        EXPECT_EQ (processor->wave.name, "kick");
    }

    // Not audio at all: the layer empties, and the slot says so rather than naming a sample
    // that no longer plays.
    auto noise = files.getChildFile ("noise.wav");
    juce::MemoryBlock bytes (4096);
    juce::Random (3).fillBitsRandomly (bytes.getData(), bytes.getSize());
    noise.replaceWithData (bytes.getData(), bytes.getSize());
    drop (noise);
    ASSERT_TRUE (guitest::pumpUntil ([this] { return slot->getStatusMessage().startsWith ("noise.wav:"); }, 5000));
    EXPECT_FALSE (slot->hasWaveform());
    EXPECT_TRUE (slot->getSampleName().isEmpty());
    shot ("sample-slot-failed");
}

// Loading the same file name with new audio must redraw the waveform.
TEST_F (SampleSlotTest, WaveformFollowsTheAudioNotTheName)
{
    dropAndWait (writeWav ("kick.wav", 22050, rate, [] (int) { return 0.0f; }));
    const auto silent = guitest::snapshot (*slot);

    // Same file name, new audio: the picture must change.
    dropAndWait (writeWav ("kick.wav", 22050, rate, [] (int i) { return i % 200 < 100 ? 0.9f : -0.9f; }));
    const auto loud = guitest::snapshot (*slot);

    int differing = 0;
    // 30 rows by 52 columns of sample points compare 1560 pixels between the silent and the
    // square-wave picture; more than 100 must differ.
    for (int y = 10; y < 100; y += 3)
        for (int x = 20; x < 380; x += 7)
            differing += silent.getPixelAt (x, y) != loud.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);

    // A preset whose layer holds a multi-sample set or nothing shows "No File Loaded".
    slot->setSample (nullptr);
    EXPECT_FALSE (slot->hasWaveform());
    EXPECT_TRUE (slot->getSampleName().isEmpty());
    slot->setSample (&processor->wave);
    EXPECT_EQ (slot->getSampleName(), "kick");
    EXPECT_TRUE (slot->hasWaveform());
}

// The 4 s file has 176400 frames; one second of playback should put the play head near a quarter
// of it, so the check allows 0.1 to 0.5. Repaints stop while the slot is paused or hidden. Once
// the 3000-frame file (about 68 ms) has played out during the 200 of rendering, the play head
// rests at 0 with no further repaints.
TEST_F (SampleSlotTest, PlayheadRepaintsAboutThirtyTimesASecondOnlyWhileTheSampleSounds)
{
    dropAndWait (writeWav ("long.wav", (int) (rate * 4)));

    EXPECT_EQ (repaintsWhileRendering (400), 0) << "idle";

    const int playing = repaintsWhileRendering (1000, noteOn());
    EXPECT_GE (playing, 18);
    EXPECT_LE (playing, 40);
    EXPECT_GT (slot->getPlayheadPosition(), 0.1);
    EXPECT_LT (slot->getPlayheadPosition(), 0.5);

    slot->setUpdatesPaused (true);
    EXPECT_EQ (repaintsWhileRendering (300), 0) << "paused under the unfolded sequencer";
    slot->setUpdatesPaused (false);

    slot->setVisible (false);
    EXPECT_EQ (repaintsWhileRendering (300), 0) << "hidden";
    slot->setVisible (true);

    // Swapping the sample while it plays: the play head goes home with one repaint and stays.
    dropAndWait (writeWav ("short.wav", 3000));
    repaintsWhileRendering (200);
    EXPECT_EQ (repaintsWhileRendering (300), 0);
    EXPECT_EQ (slot->getPlayheadPosition(), 0.0);
}

TEST_F (SampleSlotTest, MenuLoadsTheChosenFileOfASubfolder)
{
    const auto samples = contentFolder.getChildFile ("Samples");
    for (auto name : { "Kicks/a.wav", "Kicks/b.wav", "Kicks/c.wav", "top.wav" })
    {
        auto f = samples.getChildFile (name);
        f.getParentDirectory().createDirectory();
        // The hash gives the four files different lengths.
        writeWav ("tmp.wav", 1000 + (int) juce::String (name).hash() % 500).moveFileTo (f);
    }

    ASSERT_TRUE (slot->showSampleMenu (slot.get(), samples));
    ASSERT_TRUE (guitest::PopupMenus::waitForMenu());
    // Only the top level is listed: the subfolder, then the file without its extension.
    EXPECT_EQ (guitest::PopupMenus::itemTexts(), juce::StringArray ({ "Kicks", "top" }));
    guitest::PopupMenus::dismissAll();
    guitest::pump (50);
    EXPECT_EQ (processor->wave.buffer, nullptr) << "dismissing changes nothing";

    // Top-level files come after the subfolders; the choice must still be the file picked.
    // The kit's accessibility press opens a submenu only in the framework's own menu style, so
    // this part runs without the instrument's look and feel.
    slot->setLookAndFeel (nullptr);
    ASSERT_TRUE (slot->showSampleMenu (slot.get(), samples));
    ASSERT_TRUE (guitest::PopupMenus::waitForMenu());
    ASSERT_TRUE (guitest::PopupMenus::pick ("Kicks"));
    ASSERT_TRUE (guitest::pumpUntil ([] { return guitest::PopupMenus::findItem ("c") != nullptr; }));
    ASSERT_TRUE (guitest::PopupMenus::pick ("c"));
    // The files are numbered with the subfolder's first, so c is index 2 and top.wav comes after
    // it.
    EXPECT_EQ (slot->getMenuFiles()[2], samples.getChildFile ("Kicks/c.wav"));
    ASSERT_TRUE (settled());
    EXPECT_EQ (processor->wave.name, "c");
    EXPECT_EQ (slot->getSampleName(), "c");
}

// The audio thread renders 256-sample blocks under the callback lock. It sends a note-on every
// eighth block and all-notes-off three blocks later, clears the buffer while the processor is
// suspended, and counts each block whose samples fail firstBadSample with a limit of 1.0.
TEST_F (SampleSlotTest, SamplesDroppedOverAndOverWhileNotesPlayLeaveAudioAndSlotSound)
{
    // An audio thread of its own plays notes without pause while samples of different lengths
    // are dropped and chosen again and again; the slot keeps following the play head.
    const juce::File samples[] = { writeWav ("a.wav", 30000, rate, kick), writeWav ("b.wav", 900),
                                   writeWav ("c.wav", 120000, rate, kick) };
    std::atomic<bool> running { true };
    std::atomic<int> badBlocks { 0 }, blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 256);
        juce::MidiBuffer midi;
        for (int n = 0; running; ++n)
        {
            midi.clear();
            if (n % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n % 24, (juce::uint8) 110), n % 200);
            if (n % 8 == 5)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            const juce::ScopedLock sl (processor->getCallbackLock());
            if (processor->isSuspended())
                out.clear();
            else
                processor->processBlock (out, midi);
            if (testsupport::firstBadSample (out, 1.0f) >= 0)
                ++badBlocks;
            ++blocks;
        }
    });

    // Forty loads cycle the three files, every fourth through loadSampleFile and the rest as
    // drops. The pauses between them run from 15 to 54, so some loads arrive before the previous
    // one is done.
    for (int i = 0; i < 40; ++i)
    {
        const auto& f = samples[i % 3];
        if (i % 4 == 3)
            slot->loadSampleFile (f, false);
        else
            drop (f);
        guitest::pump (15 + (i * 7) % 40);
    }
    running = false;
    audio.join();

    ASSERT_TRUE (settled());
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (badBlocks.load(), 0);
    // After the storm, the slot names the sample the processor actually holds.
    EXPECT_EQ (slot->getSampleName(), processor->wave.name);
    EXPECT_TRUE (slot->hasWaveform());
}
} // namespace
