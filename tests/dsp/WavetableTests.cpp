/*
 * Google Test checks for the wavetable code: loading WAV files into a table, XML round trips,
 * sharing storage between tables while another thread reads, band-limited copies and their
 * harmonic limit, run and glide reads that must match single reads, and natural file-name sorting.
 * The WavetableFiles fixture gives each test a fresh temporary folder, a writer for WAV files in
 * it, and a table with a CountingListener already registered. Tests that start from loadKnownTable
 * see only the notifications caused by the step under test. Frequencies and amplitudes are
 * measured with the testsupport helpers.
 */
#include "SignalMeasure.h"

#include "corvane_lib/dsp/FFT.h"
#include "corvane_lib/dsp/FileNameComparator.h"
#include "corvane_lib/dsp/WavetableOscillator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>

namespace
{
// Counts each kind of notification so tests can assert how many of each the table fired; the table
// pointer passed in is ignored.
struct CountingListener : corvane::Wavetable::Listener
{
    void wavetableChanged (corvane::Wavetable*) override { ++changed; }
    void wavetableSizeChanged (corvane::Wavetable*) override { ++sizeChanged; }
    // Both counters start at zero, so assigning an empty-initialised listener resets them.
    int changed = 0, sizeChanged = 0;
};

/** A table whose folder is a fresh temporary folder, and a way to put WAV files in it. */
struct WavetableFiles : ::testing::Test
{
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not already present under the shared test folder,
        // so each test writes into its own folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("thumpvault-tests")
                     .getNonexistentChildFile ("wavetables", "", false);
        // ASSERT inside SetUp stops the test when the folder cannot be made, rather than running
        // it against a missing folder.
        ASSERT_TRUE (folder.createDirectory());
        table.folder = folder;
        // The listener is registered by address; later resets assign to the same object, so this
        // registration stays valid for the whole test.
        table.addListener (&listener);
    }

    // Deletes the folder together with every file and subfolder the test wrote, such as "Basics".
    void TearDown() override { folder.deleteRecursively(); }

    // Writes the samples into channel 0 at 44.1 kHz. Any further channels are filled with -0.25,
    // so a loader that read the wrong channel would show different values.
    juce::File writeWav (const juce::String& fileName, const std::vector<float>& samples, int channels = 1,
                         int bits = 24)
    {
        auto file = folder.getChildFile (fileName);
        // Makes any parent folders first, so names such as "Basics/Sine Big.wav" can be written.
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (channels, (int) samples.size());
        for (int ch = 0; ch < channels; ++ch)
            for (size_t i = 0; i < samples.size(); ++i)
                buffer.setSample (ch, (int) i, ch == 0 ? samples[i] : -0.25f);

        // createWriterFor takes a raw stream pointer. The unique_ptr keeps ownership until the
        // writer exists.
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, (unsigned) channels, bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        // Hands the stream to the writer, which deletes it when the writer is destroyed at the end
        // of this function; that also completes the file before the caller reads it.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Loads a 512-sample sine named "Known" and then clears the counts, so later assertions see
    // only what follows.
    void loadKnownTable()
    {
        ASSERT_TRUE (table.updateTableFromFile (writeWav ("Known.wav", testsupport::sineCycle (512))));
        listener = {};
    }

    juce::File folder;
    // The constructor string is the element name writeToXml writes and readFromXml is given, as
    // the XML tests show.
    corvane::Wavetable table { "osc1Wave" };
    CountingListener listener;
};
} // namespace

// A stereo file must yield channel 0 at its own length of 2048. The name drops the extension, the
// relative path is taken from the table's folder, and a single load fires one size change and one
// change.
TEST_F (WavetableFiles, LoadsChannelZeroOfAWavAtItsLength)
{
    const auto cycle = testsupport::sineCycle (2048);
    const auto file = writeWav ("Basics/Sine Big.wav", cycle, 2);

    EXPECT_TRUE (table.updateTableFromFile (file));

    const auto values = table.copyValues();
    ASSERT_EQ (values.size(), 2048u);
    // Checks every 97th sample. The 1e-6 tolerance covers 24-bit rounding, whose step is 2^-23,
    // about 1.2e-7.
    for (size_t k = 0; k < values.size(); k += 97)
        EXPECT_NEAR (values[k], cycle[k], 1e-6f);
    EXPECT_EQ (table.name, "Sine Big");
    EXPECT_EQ (table.relativePath, juce::String ("Basics") + juce::File::getSeparatorChar() + "Sine Big.wav");
    EXPECT_FALSE (table.missing);
    EXPECT_EQ (listener.sizeChanged, 1);
    EXPECT_EQ (listener.changed, 1);
}

// A bare name is looked up in the table's folder as a .wav file; 300 samples are kept as they are.
TEST_F (WavetableFiles, LoadsByNameFromItsFolder)
{
    writeWav ("Saw.wav", testsupport::sawCycle (300));
    EXPECT_TRUE (table.updateTableFromFile (juce::String ("Saw")));
    EXPECT_EQ (table.getLength(), 300);
    EXPECT_EQ (table.name, "Saw");
}

TEST_F (WavetableFiles, ShortFilesAreStretchedToTheMinimumLengthKeepingTheirShape)
{
    struct Case { int fileLength, tableLength; };
    // Files shorter than 124 samples become 124 samples long; lengths of 124 and 125 are kept.
    for (auto c : { Case { 1, 124 }, Case { 100, 124 }, Case { 124, 124 }, Case { 125, 125 } })
    {
        const auto file = writeWav ("Short" + juce::String (c.fileLength) + ".wav",
                                    c.fileLength == 1 ? std::vector<float> { 0.5f } : testsupport::sineCycle (c.fileLength));
        ASSERT_TRUE (table.updateTableFromFile (file)) << c.fileLength;

        const auto values = table.copyValues();
        ASSERT_EQ ((int) values.size(), c.tableLength) << c.fileLength;
        for (int k = 0; k < c.tableLength; ++k)
        {
            // The expected value is one sine cycle over the table's length, so a 100-sample file
            // stretched to 124 must still trace one whole cycle; 2e-3 allows for interpolation
            // error.
            const float expected = c.fileLength == 1 ? 0.5f : (float) std::sin (2.0 * M_PI * k / c.tableLength);
            ASSERT_NEAR (values[(size_t) k], expected, 2e-3f) << c.fileLength << " at " << k;
        }
    }
}

TEST_F (WavetableFiles, MissingFileKeepsTheSamplesAndMarksTheName)
{
    loadKnownTable();
    const auto before = table.copyValues();

    // A missing file keeps the old samples. Its name becomes the file name without extension plus
    // "-MISSING", and it fires a change but no size change.
    EXPECT_FALSE (table.updateTableFromFile (folder.getChildFile ("Gone Bass.wav")));

    EXPECT_EQ (table.name, "Gone Bass-MISSING");
    EXPECT_TRUE (table.missing);
    EXPECT_EQ (table.copyValues(), before);
    EXPECT_EQ (listener.changed, 1);
    EXPECT_EQ (listener.sizeChanged, 0);

    // A folder is not a table either.
    folder.getChildFile ("Folder.wav").createDirectory();
    // A directory named like a WAV file is handled as missing too.
    EXPECT_FALSE (table.updateTableFromFile (folder.getChildFile ("Folder.wav")));
    EXPECT_EQ (table.name, "Folder-MISSING");
}

// Unlike a missing file, an unreadable file keeps the table's name as well as its samples; only
// the missing flag and one change notification result.
TEST_F (WavetableFiles, DamagedFilesKeepTheTableAndOnlySetMissing)
{
    loadKnownTable();
    const auto before = table.copyValues();

    // A valid header whose data chunk claims far more than the file holds.
    juce::MemoryBlock truncated;
    writeWav ("Whole.wav", testsupport::sineCycle (1000)).loadFileAsData (truncated);
    // Cutting to 60 bytes keeps the header while dropping nearly all of the 1000 samples.
    truncated.setSize (60);

    juce::MemoryBlock garbage (4096);
    // A fixed seed gives the same random bytes on every run.
    juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
    // A leading "RIFF" makes the bytes look like a WAV container at first, so they must be
    // rejected further in.
    garbage.copyFrom ("RIFF", 0, 4);

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "Empty.wav", {} },
        { "Text.wav", juce::MemoryBlock ("not audio at all", 16) },
        { "Truncated.wav", truncated },
        { "Garbage.wav", garbage },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the same state, because the previous case left the missing flag
        // set and the counts raised.
        listener = {};
        table.missing = false;
        table.name = "Known";
        const auto file = folder.getChildFile (c.name);
        // An empty MemoryBlock would make replaceWithData remove the file, so the empty case
        // creates a zero-length file instead.
        if (c.bytes.isEmpty())
            ASSERT_TRUE (file.create()); // replaceWithData would delete it
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_FALSE (table.updateTableFromFile (file)) << c.name;
        EXPECT_TRUE (table.missing) << c.name;
        EXPECT_EQ (table.name, "Known") << c.name;
        EXPECT_EQ (table.copyValues(), before) << c.name;
        EXPECT_EQ (listener.changed, 1) << c.name;
    }
}

// A 32-bit file is what this test writes as float samples. NaN and infinity must load as 0, and
// 7.0 must be clamped to 1.0.
TEST_F (WavetableFiles, FloatFilesWithNonFiniteOrHotSamplesAreCleaned)
{
    std::vector<float> samples = testsupport::sineCycle (256);
    samples[3] = std::numeric_limits<float>::quiet_NaN();
    samples[4] = std::numeric_limits<float>::infinity();
    samples[5] = 7.0f;
    ASSERT_TRUE (table.updateTableFromFile (writeWav ("Hot.wav", samples, 1, 32)));

    const auto values = table.copyValues();
    EXPECT_EQ (values[3], 0.0f);
    EXPECT_EQ (values[4], 0.0f);
    EXPECT_EQ (values[5], 1.0f);
    // Index 64 is a quarter of the 256-sample cycle, where sin(pi/2) is 1, so untouched samples
    // pass through unchanged.
    EXPECT_FLOAT_EQ (values[64], 1.0f);
}

TEST_F (WavetableFiles, LockedTablesAndOtherExtensionsChangeNothing)
{
    loadKnownTable();
    const auto before = table.copyValues();

    // A file with another extension is refused.
    const auto text = folder.getChildFile ("Notes.txt");
    text.replaceWithText ("hello");
    EXPECT_FALSE (table.updateTableFromFile (text));

    // While locked, neither a valid file nor a missing one changes the samples, the name or the
    // missing flag, and no notification fires.
    table.locked = true;
    EXPECT_FALSE (table.updateTableFromFile (writeWav ("Other.wav", testsupport::sawCycle (333))));
    EXPECT_FALSE (table.updateTableFromFile (folder.getChildFile ("Gone.wav")));

    EXPECT_EQ (table.copyValues(), before);
    EXPECT_EQ (table.name, "Known");
    EXPECT_FALSE (table.missing);
    EXPECT_EQ (listener.changed, 0);
}

//==============================================================================
TEST (WavetableXml, RoundTripsValuesAndName)
{
    // Both tables share the element name, so the copy can read what the source wrote.
    corvane::Wavetable source ("lfo1WT"), copy ("lfo1WT");
    const auto saw = testsupport::sawCycle (1000);
    source.updateTableWithWaveform (saw.data(), (int) saw.size());
    source.name = "Ramp Up";

    juce::XmlElement root ("PluginState");
    source.writeToXml (root);
    const auto* e = root.getChildByName ("lfo1WT");
    ASSERT_NE (e, nullptr);
    // The size attribute holds the number of samples.
    EXPECT_EQ (e->getIntAttribute ("size"), 1000);

    CountingListener listener;
    copy.addListener (&listener);
    // Through text, as presets travel.
    const auto reparsed = juce::parseXML (root.toString());
    // The values are compared exactly after reparsing, so the written form must survive text
    // without loss.
    ASSERT_TRUE (copy.readFromXml (*reparsed->getChildByName ("lfo1WT")));

    EXPECT_EQ (copy.copyValues(), source.copyValues());
    EXPECT_EQ (copy.name, "Ramp Up");
    // Reading a valid element fires one size change and one change, as a file load does.
    EXPECT_EQ (listener.sizeChanged, 1);
    EXPECT_EQ (listener.changed, 1);
}

TEST (WavetableXml, BadElementsLeaveTheTableAlone)
{
    corvane::Wavetable table ("osc2Wave");
    const auto sine = testsupport::sineCycle (64);
    table.updateTableWithWaveform (sine.data(), 64);
    table.name = "Sine";

    // Eight floats with NaN at index 2 and 0.25 everywhere else.
    juce::MemoryBlock nanBytes (8 * sizeof (float));
    auto* f = static_cast<float*> (nanBytes.getData());
    for (int i = 0; i < 8; ++i)
        f[i] = i == 2 ? std::numeric_limits<float>::quiet_NaN() : 0.25f;

    // noData has no attributes at all, and badData has a correct size but text that is not base64.
    juce::XmlElement noData ("osc2Wave"), badData ("osc2Wave"), oversize ("osc2Wave");
    badData.setAttribute ("wavetable", "%%% not base 64");
    badData.setAttribute ("size", 64);
    EXPECT_FALSE (table.readFromXml (noData));
    EXPECT_FALSE (table.readFromXml (badData));
    // After both refusals the table still holds its 64-sample sine and its name.
    EXPECT_EQ (table.getLength(), 64);
    EXPECT_EQ (table.name, "Sine");

    // A size larger than the data is limited to the data; NaN becomes silence.
    oversize.setAttribute ("size", 1 << 30);
    oversize.setAttribute ("name", "Odd");
    oversize.setAttribute ("wavetable", nanBytes.toBase64Encoding());
    ASSERT_TRUE (table.readFromXml (oversize));
    EXPECT_EQ (table.copyValues(), (std::vector<float> { 0.25f, 0.25f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f }));
}

//==============================================================================
TEST (WavetableSharing, SharedTablesDivergeSafelyWhenOneIsReplaced)
{
    corvane::Wavetable a ("osc1Wave"), b ("osc2Wave");
    const auto sine = testsupport::sineCycle (512), saw = testsupport::sawCycle (128);
    a.updateTableWithWaveform (sine.data(), 512);
    a.folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    a.tableCount = 3;

    const auto sineTable = a.copyValues();
    // referToDataFrom takes the samples, the folder and the table count from a.
    b.referToDataFrom (&a);
    EXPECT_EQ (b.copyValues(), sineTable);
    EXPECT_EQ (b.folder, a.folder);
    EXPECT_EQ (b.numberOfWavetables(), 3);

    // Replacing a's samples must leave b holding the old sine, while a alone becomes 128 samples
    // long.
    a.updateTableWithWaveform (saw.data(), 128);
    EXPECT_EQ (b.copyValues(), sineTable);
    EXPECT_EQ (a.getLength(), 128);
}

TEST (WavetableSharing, AudioThreadReadsStaySaneWhileTablesAreReplaced)
{
    // Every table is one constant, so each output sample must be exactly one of the constants;
    // a read from released or half-written storage would show up as anything else.
    corvane::Wavetable table ("osc1Wave");
    std::vector<float> levels;
    // Forty levels from -0.95 in steps of 0.05, the last being -0.95 + 39 × 0.05 = 1.0. The
    // allowed set is built from these same floats, so exact comparison works.
    for (int i = 0; i < 40; ++i)
        levels.push_back (-0.95f + 0.05f * (float) i);
    const std::set<float> allowed (levels.begin(), levels.end());
    table.updateTableWithWaveform (std::vector<float> (256, levels[0]).data(), 256);

    corvane::WavetableOscillator osc;
    osc.bipolar = true;
    osc.setWavetable (&table);
    osc.setFrequency (997.0);

    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 };
    std::atomic<long> processed { 0 };
    // The audio thread reads without pause and counts each output that is not one of the levels.
    std::thread audio ([&]
    {
        while (! done.load())
        {
            if (allowed.count (osc.process()) == 0)
                ++bad;
            ++processed;
        }
    });

    // Waits until reading is under way, so the replacements overlap live reads.
    while (processed.load() < 1000)
        std::this_thread::yield();

    // Runs at least 400 replacements, and keeps going until half a million samples have been read,
    // so both threads overlap for long enough.
    for (int round = 0; round < 400 || processed.load() < 500000; ++round)
    {
        // Lengths run from 2 to 3001 and change every round; round 100 gives 3700 % 3000 + 2 =
        // 702. The storage size keeps changing as well as its contents.
        const int length = 2 + (round * 37) % 3000;
        table.updateTableWithWaveform (std::vector<float> ((size_t) length, levels[(size_t) round % levels.size()]).data(), length);
    }
    done = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

//==============================================================================
TEST (BandLimitedCopy, KeepsOnlyHarmonicsBelowNyquistForTheNote)
{
    const auto saw = testsupport::sawCycle (2048);
    const double sampleRate = 48000.0, note = 5000.0;
    // At 48 kHz Nyquist is 24000 Hz, and 24000 / 5000 = 4.8, so only harmonics 1 to 4 fit.
    const int harmonics = corvane::Wavetable::highestHarmonicBelowNyquist (note, sampleRate);
    ASSERT_EQ (harmonics, 4);

    std::vector<float> limited (2048);
    corvane::Wavetable::copyBandLimited (limited.data(), 2048, saw.data(), 2048, harmonics);

    // The copy's own spectrum: the first four harmonics as in the saw, nothing above.
    std::vector<double> re (limited.begin(), limited.end()), im (2048, 0.0), sre (saw.begin(), saw.end()), sim (2048, 0.0);
    // Both spectra pass through the same transform and scaling, so the comparison does not depend
    // on its normalisation; only the 1e-5 tolerance does.
    corvane::fft (2048, re.data(), im.data());
    corvane::fft (2048, sre.data(), sim.data());
    // Bins 1 to 1023 are the harmonics a 2048-sample cycle can hold. Bins up to 4 must match the
    // saw, and every bin above must be empty.
    for (int h = 1; h < 1024; ++h)
    {
        const double got = std::hypot (re[(size_t) h], im[(size_t) h]) / 1024.0;
        const double want = h <= 4 ? std::hypot (sre[(size_t) h], sim[(size_t) h]) / 1024.0 : 0.0;
        ASSERT_NEAR (got, want, 1e-5) << "harmonic " << h;
    }

    // Naively read at the note, the raw saw would fold its upper harmonics back (25 kHz ->
    // 23 kHz, 30 -> 18, 35 -> 13, 40 -> 8, 45 -> 3); the oscillator plays band-limited versions
    // of it, so neither the saw nor the limited copy does.
    auto aliasLevel = [&] (const std::vector<float>& cycle)
    {
        corvane::Wavetable t ("osc1Wave");
        t.updateTableWithWaveform (cycle.data(), (int) cycle.size());
        corvane::WavetableOscillator osc;
        osc.setWavetable (&t);
        osc.bipolar = true;
        osc.setSampleRate (sampleRate);
        osc.setFrequency (note);
        // One second of output, so each alias frequency, a whole number of hertz, completes whole
        // cycles and toneAmplitude measures it without leakage.
        std::vector<float> out ((size_t) sampleRate);
        for (auto& s : out)
            s = osc.process();
        double worst = 0.0;
        for (double alias : { 23000.0, 18000.0, 13000.0, 8000.0, 3000.0 })
            worst = std::max (worst, testsupport::toneAmplitude (out, alias, sampleRate));
        return worst;
    };
    EXPECT_LT (aliasLevel (saw), 1e-4);
    EXPECT_LT (aliasLevel (limited), 1e-4);
}

/** The voice reads its oscillators a run at a time; every band (the table itself, a blend of two
    band-limited versions, nothing above Nyquist), both polarities, a moving output gain and a read
    outside a block's held table must give what single reads give, bit for bit. */
TEST (BandLimitedCopy, RunReadsMatchSingleReadsExactly)
{
    const auto saw = testsupport::sawCycle (2048);
    corvane::Wavetable table ("osc1Wave");
    table.updateTableWithWaveform (saw.data(), 2048);

    struct Case { double hz; bool bipolar, held; int run; const char* what; };
    for (auto c : { Case { 55.0, true, true, 128, "low note, the table itself" },
                    Case { 3100.0, true, true, 61, "high note, two versions blended" },
                    Case { 7000.0, false, true, 200, "unipolar, blended" },
                    Case { 30000.0, true, true, 64, "above Nyquist" },
                    Case { 440.0, true, false, 33, "no held table" } })
    {
        SCOPED_TRACE (c.what);
        corvane::WavetableOscillator single, runs;
        // Both oscillators are set up identically, so any difference comes from reading in runs.
        for (auto* o : { &single, &runs })
        {
            o->setWavetable (&table);
            o->bipolar = c.bipolar;
            o->setSampleRate (48000.0);
            o->setFrequency (c.hz);
            o->setOutputGain (0.25f); // ramps over the first 50 ms
        }

        std::vector<float> out (6000);
        for (int i = 0; i < (int) out.size(); i += c.run)
        {
            // The hold is created anew for each run and released at the end of that run.
            std::optional<corvane::WavetableOscillator::BlockRead> held;
            if (c.held)
                held.emplace (runs);
            // The last run is shortened; with runs of 61, 98 full runs cover 5978 samples and the
            // last covers 22.
            runs.processRun (out.data() + i, std::min (c.run, (int) out.size() - i));
        }
        bool anySound = false;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const float expected = single.process();
            ASSERT_EQ (out[i], expected) << "sample " << i;
            anySound = anySound || expected != 0.0f;
        }
        // 30000 Hz lies above the 24000 Hz Nyquist at 48 kHz, so that case must stay silent
        // throughout, and every other case must make sound.
        EXPECT_EQ (anySound, c.hz < 24000.0);
    }
}

/** A gliding note sets a new increment every sample; reading a block of them at once must give
    what setting each and reading singly gives, bit for bit: glides that cross from the table
    itself through blended versions to beyond Nyquist and back, stretches of steady pitch of
    every length between them, both polarities, without a held table too. */
TEST (BandLimitedCopy, GlidingReadsMatchSingleReadsExactly)
{
    // A full saw, and one of 200 harmonics, whose own cycle serves as its richest version.
    const auto saw = testsupport::sawCycle (2048);
    // Each harmonic h has amplitude 0.5 / h, cut off after h = 200.
    std::vector<float> softSaw (2048);
    for (size_t k = 0; k < softSaw.size(); ++k)
        for (int h = 1; h <= 200; ++h)
            softSaw[k] += (float) (0.5 * std::sin (2.0 * M_PI * h * (double) k / 2048.0) / h);
    corvane::Wavetable fullTable ("osc1Wave"), softTable ("osc2Wave");
    fullTable.updateTableWithWaveform (saw.data(), 2048);
    softTable.updateTableWithWaveform (softSaw.data(), 2048);

    // Hz per sample: an exponential sweep 40 Hz → 30 kHz → 40 Hz, held in steps of `hold`.
    const auto sweep = [] (int i, int hold)
    {
        // Rounds i down to a multiple of hold, so the pitch stays fixed for hold samples at a
        // time.
        const int step = i / hold * hold;
        // x falls from 1 to 0 over 3000 samples and rises back over the next 3000. So the pitch
        // goes 40 Hz, to 40 × 750 = 30000 Hz at step 3000, and back to 40 Hz at step 6000, twice
        // over 12000 samples.
        const double x = std::abs (std::fmod (step / 3000.0, 2.0) - 1.0);
        return 40.0 * std::pow (750.0, 1.0 - x);
    };
    struct Case { corvane::Wavetable* table; int hold, block; bool bipolar, held; const char* what; };
    for (auto c : { Case { &fullTable, 1, 128, true, true, "moving every sample" },
                    Case { &softTable, 1, 128, true, true, "moving every sample, the cycle as a version" },
                    Case { &fullTable, 3, 100, true, true, "steps shorter than a steady run" },
                    Case { &softTable, 4, 64, false, true, "steps as long as a steady run, unipolar" },
                    Case { &fullTable, 37, 200, true, true, "glide and steady stretches mixed" },
                    Case { &fullTable, 1, 50, true, false, "no held table" } })
    {
        SCOPED_TRACE (c.what);
        corvane::WavetableOscillator single, glide;
        for (auto* o : { &single, &glide })
        {
            o->setWavetable (c.table);
            o->bipolar = c.bipolar;
            o->setSampleRate (48000.0);
            o->setOutputGain (0.25f); // ramps over the first 50 ms
        }

        std::vector<float> out (12000);
        std::vector<double> increments (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            increments[i] = corvane::Oscillator::incrementFor (sweep ((int) i, c.hold), 48000.0);
        for (int i = 0; i < (int) out.size(); i += c.block)
        {
            std::optional<corvane::WavetableOscillator::BlockRead> held;
            if (c.held)
                held.emplace (glide);
            // The block version gets the increments directly, while the single reader below sets
            // each one before its read.
            glide.processIncrements (out.data() + i, increments.data() + i, std::min (c.block, (int) out.size() - i));
        }
        int silent = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            single.increment = increments[i];
            const float expected = single.process();
            ASSERT_EQ (out[i], expected) << "sample " << i;
            silent += expected == 0.0f ? 1 : 0;
        }
        // After the block reads the oscillator must hold the last increment, as the single reader
        // does.
        EXPECT_EQ (glide.increment, increments.back());
        // Above Nyquist a bipolar read is silent; the rest sounds.
        if (c.bipolar)
        {
            // The pitch exceeds 24000 Hz only while 750^(1 - x) > 600, which means x < about
            // 0.034. That is roughly 3% of samples: some silence, but well under half.
            EXPECT_GT (silent, 0);
            EXPECT_LT (silent, (int) out.size() / 2);
        }
    }
}

TEST (BandLimitedCopy, ResamplesToShorterTablesKeepingMeanAndShape)
{
    std::vector<float> source (1024);
    for (int k = 0; k < 1024; ++k)
        source[(size_t) k] = 0.2f + 0.5f * (float) std::sin (2.0 * M_PI * k / 1024) + 0.1f * (float) std::cos (2.0 * M_PI * 3 * k / 1024);

    corvane::Wavetable table ("osc1Wave");
    std::vector<float> dest (64);
    // 1024 to 64 keeps every 16th sample. The source holds only a mean and harmonics 1 and 3, far
    // below the 32 a 64-sample table can hold, so the result matches exactly.
    table.copyWavetable (dest.data(), 64, source.data(), 1024);
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR (dest[(size_t) k], source[(size_t) k * 16], 1e-5f) << k;

    std::vector<float> untouched (100, 9.0f);
    // These two length combinations must leave the destination as it was, which the 9.0 fill
    // shows.
    table.copyWavetable (untouched.data(), 100, source.data(), 1024);
    table.copyWavetable (untouched.data(), 64, source.data(), 1000);
    EXPECT_EQ (untouched, std::vector<float> (100, 9.0f));
}

TEST (BandLimitedCopy, HarmonicLimitForNotes)
{
    struct Case { double frequency, sampleRate; int expected; };
    // 6000 Hz gives exactly 24000 / 6000 = 4 but expects 3, so a harmonic at Nyquist is excluded.
    // 55 Hz at 44.1 kHz gives 22050 / 55 = 400.9, so 400. Pitches above Nyquist, zero, NaN and a
    // negative rate all give 0.
    for (auto c : { Case { 5000.0, 48000.0, 4 }, Case { 6000.0, 48000.0, 3 }, Case { 55.0, 44100.0, 400 },
                    Case { 30000.0, 44100.0, 0 }, Case { 0.0, 44100.0, 0 }, Case { std::nan (""), 44100.0, 0 },
                    Case { 440.0, -1.0, 0 } })
        EXPECT_EQ (corvane::Wavetable::highestHarmonicBelowNyquist (c.frequency, c.sampleRate), c.expected)
            << c.frequency << " at " << c.sampleRate;
}

//==============================================================================
TEST (FileNameComparator, SortsNumbersNaturallyIgnoringExtension)
{
    juce::Array<juce::File> files;
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (auto n : { "Saw 10.wav", "Saw 2.wav", "Saw 1.WAV", "Pulse.wav" })
        files.add (dir.getChildFile (n));

    corvane::FileNameComparator comparator;
    // The expected order puts 2 before 10, sorts "Saw 1.WAV" among the .wav names regardless of
    // extension case, and puts "Pulse" before every "Saw".
    files.sort (comparator);

    juce::StringArray order;
    for (auto& f : files)
        order.add (f.getFileNameWithoutExtension());
    EXPECT_EQ (order.joinIntoString ("|"), "Pulse|Saw 1|Saw 2|Saw 10");
}
