/*
 * Tests the sample holder Wave against WAV files written into a fresh temporary folder for each
 * test. It covers synchronous and background loads of single files, multi-sample folders whose
 * numbered files become zones, and the WAV stream SampleInputSource builds from the loaded audio.
 * Several tests hand the Wave a SilentProcessor and expect it to be unsuspended after every
 * outcome, good or bad. LoadCounter counts finished loads through the listener interface. Most
 * inputs come from writeWav, whose WAV is complete by the time it returns.
 */
#include "WavePlayer.h"

#include "corvane_lib/dsp/SampleInputSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
class WaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks an unused name, so every test starts with an empty folder,
        // and TearDown removes it along with everything written into it.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("wavetest", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** Writes a 16-bit WAV whose sample i of channel c is value (c, i). */
    juce::File writeWav (const juce::String& fileName, int channels, double rate, int frames,
                         std::function<float (int, int)> value = {}, juce::StringPairArray metadata = {})
    {
        auto f = folder.getChildFile (fileName);
        // Names may hold a subfolder, as in "Set/1.quillon", so the parent is created first.
        f.getParentDirectory().createDirectory();
        f.deleteFile(); // a file stream appends to what is there
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, value ? value (c, i) : 0.25f);

        juce::WavAudioFormat wav;
        // The writer takes the new stream, and its destructor runs when the function returns and
        // finishes the file, so callers read a complete WAV. Without a value function every sample
        // is 0.25.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), rate, (unsigned int) channels, 16, metadata, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return f;
    }

    // Builds metadata that the WAV writer stores as one sample loop from start to end, so a loader
    // can find loop points in the file.
    static juce::StringPairArray loopMetadata (int start, int end)
    {
        juce::StringPairArray m;
        m.set ("NumSampleLoops", "1");
        m.set ("Loop0Identifier", "0");
        m.set ("Loop0Type", "0");
        m.set ("Loop0Start", juce::String (start));
        m.set ("Loop0End", juce::String (end));
        return m;
    }

    juce::File folder;
};

/** Just enough of a processor to watch the loaders suspend and resume it. */
struct SilentProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Counts sampleLoaded calls and records whether the Wave's owner processor was still suspended at
// that moment. Both fields are atomic so they can be written from whatever thread ends a load and
// read on the test thread.
struct LoadCounter : Wave::Listener
{
    void sampleLoaded (Wave* w) override
    {
        ++count;
        // A Wave made without a processor has a null owner, which is recorded as not suspended.
        suspendedWhenTold = w->owner != nullptr && w->owner->isSuspended();
    }
    std::atomic<int> count { 0 };
    std::atomic<bool> suspendedWhenTold { false };
};
} // namespace

TEST_F (WaveTest, MonoFileFillsBothChannelsWithDefaultLoop)
{
    // The values repeat every 100 samples, rising from 0 to 0.495. A 16-bit step is about 3e-5,
    // well inside the 1e-4 tolerance checked below.
    const auto f = writeWav ("kick.wav", 1, 48000.0, 1000, [] (int, int i) { return (float) (i % 100) / 200.0f; });

    Wave wave;
    ASSERT_TRUE (wave.loadFileNow (f));
    ASSERT_NE (wave.buffer, nullptr);
    EXPECT_EQ (wave.buffer->getNumChannels(), 2);
    EXPECT_EQ (wave.length, 1000);
    EXPECT_EQ (wave.buffer->getNumSamples(), 1000);
    EXPECT_EQ (wave.sampleRate, 48000.0);
    EXPECT_EQ (wave.name, "kick");
    EXPECT_EQ (wave.loopStart, 0);
    EXPECT_EQ (wave.loopEnd, 1000);
    EXPECT_FALSE (wave.loading);
    EXPECT_FALSE (wave.isMultiSample);

    // The mono file is copied into both channels, so the two must match exactly and both must
    // follow the written ramp.
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (wave.buffer->getSample (0, i), wave.buffer->getSample (1, i)) << i;
        ASSERT_NEAR (wave.buffer->getSample (0, i), (float) (i % 100) / 200.0f, 1.0e-4f) << i;
    }
}

TEST_F (WaveTest, LoadsAreCappedAtSixtySeconds)
{
    struct Case { double seconds; double rate; int expectedLength; };
    // A longer file is cut to sixty seconds of frames at its own rate. For example, 90 s at 8000
    // Hz gives 60 × 8000 = 480000, and 61 s at 22050 Hz gives 1323000. A 30 s file stays whole at
    // 240000.
    const Case cases[] = { { 90.0, 8000.0, 480000 }, { 30.0, 8000.0, 240000 }, { 61.0, 22050.0, 1323000 } };

    for (const auto& c : cases)
    {
        const auto f = writeWav ("long.wav", 1, c.rate, (int) (c.seconds * c.rate));
        Wave wave;
        ASSERT_TRUE (wave.loadFileNow (f)) << c.seconds;
        EXPECT_EQ (wave.length, c.expectedLength) << c.seconds << " s at " << c.rate;
        EXPECT_EQ (wave.buffer->getNumSamples(), c.expectedLength);
        EXPECT_LE (wave.loopEnd, wave.length);
        f.deleteFile();
    }
}

TEST_F (WaveTest, LoopPointsComeFromMetadataAndStayInsideTheAudio)
{
    struct Case { int start, end, expectedStart, expectedEnd; };
    // Loop points are kept inside the 2000-frame audio. An end past it becomes 2000, and an end
    // before the start falls back to the whole file, 0 to 2000.
    const Case cases[] = {
        { 100, 900, 100, 900 },
        { 100, 5000, 100, 2000 },  // end beyond the audio
        { 1500, 200, 0, 2000 },    // backwards: no loop
    };

    for (const auto& c : cases)
    {
        const auto f = writeWav ("loop.wav", 2, 44100.0, 2000, {}, loopMetadata (c.start, c.end));
        Wave wave;
        ASSERT_TRUE (wave.loadFileNow (f));
        EXPECT_EQ (wave.loopStart, c.expectedStart) << c.start << ".." << c.end;
        EXPECT_EQ (wave.loopEnd, c.expectedEnd) << c.start << ".." << c.end;
    }
}

TEST_F (WaveTest, FailedLoadKeepsThePreviousSampleUnlessTheFileIsNotAudio)
{
    const auto good = writeWav ("good.wav", 2, 44100.0, 500);

    // Three unreadable inputs follow: random bytes, the first 20 bytes of a good WAV cut inside
    // its header, and an empty file.
    auto garbage = folder.getChildFile ("garbage.wav");
    juce::MemoryBlock noise (4096);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    garbage.replaceWithData (noise.getData(), noise.getSize());

    auto cutHeader = folder.getChildFile ("cut.wav");
    juce::MemoryBlock goodBytes;
    good.loadFileAsData (goodBytes);
    cutHeader.replaceWithData (goodBytes.getData(), 20);

    auto empty = folder.getChildFile ("empty.wav");
    empty.create();

    SilentProcessor processor;
    // Passing the processor makes it the Wave's owner. Each later check that it is not suspended
    // shows that the load left processing running on that path.
    Wave wave (&processor);
    LoadCounter counter;
    wave.addListener (&counter);
    ASSERT_TRUE (wave.loadFileNow (good));

    // Neither a missing file nor a directory can be read as a file. The test expects the previous
    // sample to remain untouched, with the same buffer pointer, name and length, and an error text
    // set.
    for (const auto& bad : { folder.getChildFile ("missing.wav"), folder })
    {
        const auto* before = wave.buffer.get();
        EXPECT_FALSE (wave.loadFileNow (bad)) << bad.getFileName();
        EXPECT_EQ (wave.buffer.get(), before) << bad.getFileName();
        EXPECT_EQ (wave.name, "good");
        EXPECT_EQ (wave.length, 500);
        EXPECT_FALSE (wave.loading);
        EXPECT_FALSE (processor.isSuspended()) << "processing must resume after " << bad.getFileName();
        EXPECT_TRUE (wave.getLastError().isNotEmpty());
    }

    // No format reads these: the job ends with no audio in the record and says why.
    for (const auto& notAudio : { garbage, cutHeader, empty })
    {
        // Reloading the good file first means each case starts from a loaded sample, so the null
        // buffer below can only come from the unreadable file.
        ASSERT_TRUE (wave.loadFileNow (good));
        EXPECT_FALSE (wave.loadFileNow (notAudio)) << notAudio.getFileName();
        EXPECT_EQ (wave.buffer, nullptr) << notAudio.getFileName();
        EXPECT_EQ (wave.length, 0);
        EXPECT_FALSE (wave.loading);
        EXPECT_FALSE (processor.isSuspended());
        EXPECT_EQ (wave.getLastError(), "Not a readable audio file");
    }

    // There are nine finished loads: one good load, two failed opens, then three rounds of a good
    // load plus a rejected file, giving 1 + 2 + 3 × 2 = 9.
    EXPECT_EQ (counter.count, 9) << "listeners hear of every finished load, good or bad";
    wave.removeListener (&counter);
}

TEST_F (WaveTest, TruncatedFileLoadsOnlyTheAudioThatIsThere)
{
    const auto f = writeWav ("long.wav", 1, 44100.0, 44100);
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    const auto cut = folder.getChildFile ("cut.wav");
    // Half the bytes of 44100 16-bit mono frames holds about 22050 frames, less the header's
    // share. The bounds 20000 and 22100 bracket what the cut file really holds.
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    Wave wave;
    ASSERT_TRUE (wave.loadFileNow (cut));
    EXPECT_GT (wave.length, 20000);
    EXPECT_LE (wave.length, 22100) << "the header's length is not believed beyond the file's size";
    EXPECT_LE (wave.loopEnd, wave.length);
}

TEST_F (WaveTest, BackgroundLoadInstallsAndResumesProcessing)
{
    const auto first = writeWav ("first.wav", 1, 44100.0, 300);
    const auto second = writeWav ("second.wav", 2, 44100.0, 700);

    SilentProcessor processor;
    Wave wave (&processor);
    LoadCounter counter;
    wave.addListener (&counter);

    // loadFile starts a background load. waitForLoads blocks until it ends or the timeout passes,
    // and the second load then replaces the first sample.
    ASSERT_TRUE (wave.loadFile (first));
    ASSERT_TRUE (wave.waitForLoads (10000));
    ASSERT_TRUE (wave.loadFile (second));
    ASSERT_TRUE (wave.waitForLoads (10000));

    EXPECT_EQ (wave.name, "second");
    EXPECT_EQ (wave.length, 700);
    EXPECT_EQ (counter.count, 2);
    // suspendedWhenTold is overwritten by each notification, so it describes the last load. Its
    // listeners were told after processing had resumed.
    EXPECT_FALSE (counter.suspendedWhenTold);
    EXPECT_FALSE (processor.isSuspended());
    // loadFile returns false at once for a file that does not exist.
    EXPECT_FALSE (wave.loadFile (folder.getChildFile ("nothing.wav")));
    wave.removeListener (&counter);
}

TEST_F (WaveTest, MultiSampleZonesAreOrderedByNumber)
{
    // Only the .quillon and .quillonx files become zones. The .wav sits in the same folder to show
    // that other files are left out.
    const auto set = folder.getChildFile ("Set");
    writeWav ("Set/10.quillon", 1, 44100.0, 100);
    writeWav ("Set/2.quillonx", 1, 44100.0, 200);
    writeWav ("Set/1.quillon", 1, 44100.0, 300);
    writeWav ("Set/readme.wav", 1, 44100.0, 400); // not part of the set

    const auto single = writeWav ("single.wav", 1, 44100.0, 50);
    SilentProcessor processor;
    Wave wave (&processor);
    // A single sample is loaded first so the test can see the set replace it. The buffer becomes
    // null and isMultiSample is set.
    ASSERT_TRUE (wave.loadFileNow (single));

    ASSERT_TRUE (wave.loadMultiSample (set));
    ASSERT_TRUE (wave.waitForLoads (10000));

    // Zones sort by the number in their names, giving 1, 2, 10, not by text, where "10" would come
    // before "2".
    ASSERT_EQ (wave.zones.size(), 3);
    EXPECT_TRUE (wave.isMultiSample);
    EXPECT_EQ (wave.buffer, nullptr) << "a set has no audio of its own";
    EXPECT_FALSE (wave.loading);
    EXPECT_EQ (wave.progress, 1.0f);
    EXPECT_FALSE (processor.isSuspended());

    // The expected root notes rise by three per zone number: zones 1, 2 and 10 give 24, 27 and 51.
    const int lengths[] = { 300, 200, 100 };
    const double roots[] = { 24.0, 27.0, 51.0 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (wave.zones[i]->length, lengths[i]) << "zone " << i;
        EXPECT_EQ (wave.zones[i]->rootNote, roots[i]) << "zone " << i;
        EXPECT_EQ (wave.zones[i]->buffer->getNumChannels(), 2);
    }

    struct Case { int note; int zone; };
    // Notes 0 and 127 check that the first and last zones take the notes beyond them. Notes 26 and
    // 27 sit on either side of the change from zone 0 to zone 1.
    for (const auto& c : { Case { 0, 0 }, Case { 24, 0 }, Case { 26, 0 }, Case { 27, 1 }, Case { 30, 2 }, Case { 127, 2 } })
        EXPECT_EQ (wave.getZoneForNote (c.note), wave.zones[c.zone]) << "note " << c.note;
}

TEST_F (WaveTest, OddZoneNamesStillGiveUsableZones)
{
    const auto set = folder.getChildFile ("Odd");
    writeWav ("Odd/snare.quillon", 1, 44100.0, 10);                       // no number: zone 0
    writeWav ("Odd/99999999999999999999.quillon", 1, 44100.0, 20);        // beyond any int
    writeWav ("Odd/-4.quillon", 1, 44100.0, 30);
    writeWav ("Odd/3 hard.quillonx", 1, 44100.0, 40);
    folder.getChildFile ("Odd/2.quillon").replaceWithText ("not audio"); // zone without audio

    Wave wave;
    ASSERT_TRUE (wave.loadMultiSampleNow (set));
    // All five files become zones, including the text file. They sort as -4, snare read as 0, 2,
    // "3 hard" read as 3, then the overlong number, and every root stays within 0 to 127.
    ASSERT_EQ (wave.zones.size(), 5);

    juce::StringArray order;
    for (auto* z : wave.zones)
    {
        order.add (z->file.getFileNameWithoutExtension());
        EXPECT_GE (z->rootNote, 0.0);
        EXPECT_LE (z->rootNote, 127.0);
    }
    EXPECT_EQ (order, juce::StringArray ({ "-4", "snare", "2", "3 hard", "99999999999999999999" }));
    EXPECT_EQ (wave.zones[2]->buffer, nullptr) << "an unreadable zone is silent";
    // "3 hard" gets root 30, the same rise of three per number that gives zone 1 the root 24 in
    // the previous test.
    EXPECT_EQ (wave.zones[3]->rootNote, 30.0);
    EXPECT_EQ (wave.zones[4]->rootNote, 127.0);
}

TEST_F (WaveTest, FolderWithoutPlayableZonesKeepsThePreviousSample)
{
    const auto good = writeWav ("good.wav", 1, 44100.0, 64);
    const auto empty = folder.getChildFile ("Empty");
    empty.createDirectory();
    const auto junk = folder.getChildFile ("Junk");
    junk.getChildFile ("1.quillon").create();
    junk.getChildFile ("2.quillonx").replaceWithText ("RIFF?");

    SilentProcessor processor;
    Wave wave (&processor);
    ASSERT_TRUE (wave.loadFileNow (good));

    // An empty folder, a folder whose zone files are all unreadable, and a missing folder all
    // fail. The single sample stays loaded instead of being replaced by an empty set, unlike the
    // previous test, where one unreadable zone among readable ones is kept.
    for (const auto& f : { empty, junk, folder.getChildFile ("Missing") })
    {
        EXPECT_FALSE (wave.loadMultiSampleNow (f)) << f.getFileName();
        EXPECT_FALSE (wave.isMultiSample);
        EXPECT_FALSE (wave.loading) << "the current sample keeps playing";
        EXPECT_EQ (wave.length, 64);
        EXPECT_NE (wave.buffer, nullptr);
        EXPECT_TRUE (wave.zones.isEmpty());
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST_F (WaveTest, SampleBecomesAWavStreamForTheThumbnail)
{
    Wave wave;
    corvane::SampleInputSource source (&wave);
    // A source over a Wave with nothing loaded gives no stream.
    EXPECT_EQ (std::unique_ptr<juce::InputStream> (source.createInputStream()), nullptr);

    const auto f = writeWav ("tone.wav", 1, 32000.0, 777, [] (int, int i) { return std::sin (i * 0.1f) * 0.5f; });
    ASSERT_TRUE (wave.loadFileNow (f));

    juce::WavAudioFormat wav;
    // The source presents the loaded audio as a WAV. The mono file comes back as two 32-bit
    // channels at the file's own rate and length.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStreamFor ("any"), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 777);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 32000.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);

    juce::AudioBuffer<float> back (2, 777);
    reader->read (&back, 0, 777, 0, true, true);
    // Channel 1 read back must equal the buffer's second channel exactly, so the stream carries
    // the samples unchanged.
    for (int i = 0; i < 777; ++i)
        ASSERT_EQ (back.getSample (1, i), wave.buffer->getSample (1, i)) << i;

    // The hash, which JUCE thumbnail caches key on, is the 64-bit hash of the sample's name.
    EXPECT_EQ (source.hashCode(), juce::String ("tone").hashCode64());
}
