#include "FactoryContent.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "support/TestContentFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The library under test: the one ctest generated for this run (THUMPVAULT_FACTORY_DIR), or
    one generated here when the binary runs on its own. */
juce::File library()
{
    static const juce::File folder = []
    {
        const auto given = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_FACTORY_DIR", {});
        if (given.isNotEmpty())
            return juce::File (given);
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("factory", "", false);
        const auto error = factory::generate (made);
        EXPECT_TRUE (error.isEmpty()) << error;
        return made;
    }();
    return folder;
}

std::vector<float> readMono (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

double mean (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i];
    return to > from ? sum / (double) (to - from) : 0.0;
}

double peakOf (const std::vector<float>& x)
{
    double p = 0.0;
    for (auto v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}

juce::Array<juce::File> filesIn (const juce::String& relative, const juce::String& pattern, bool recursive)
{
    return library().getChildFile (relative).findChildFiles (juce::File::findFiles, recursive, pattern);
}
} // namespace

TEST (FactoryContent, WavetablesAreSingleCyclesWithoutDc)
{
    const auto tables = filesIn ("Wavetables", "*.wav", false);
    EXPECT_GE (tables.size(), 24);
    for (auto* name : { "808 Blackout.wav", "808 Maybach.wav", "BASIC SINE.wav" })
        EXPECT_TRUE (library().getChildFile ("Wavetables").getChildFile (name).existsAsFile()) << name;

    for (auto& f : tables)
    {
        double rate = 0.0;
        const auto x = readMono (f, rate);
        // Files of 124 samples or fewer are read as silence.
        EXPECT_GT (x.size(), 124u) << f.getFileName();
        EXPECT_NEAR (mean (x), 0.0, 1.0e-4) << f.getFileName();
        EXPECT_GT (peakOf (x), 0.5) << f.getFileName();
        EXPECT_LE (peakOf (x), 1.0) << f.getFileName();
        // One cycle: the end joins the start without a step.
        EXPECT_LT (std::abs (x.front() - x.back()), 0.1) << f.getFileName();
    }
}

TEST (FactoryContent, SamplesAreTrimmedLevelledAndTonalOnesSitOnTheirRoot)
{
    const auto samples = filesIn ("Samples", "*.wav", true);
    EXPECT_GE (samples.size(), 24);

    for (auto& f : samples)
    {
        // The sample menu shows one folder level: every sample sits in a category folder.
        EXPECT_EQ (f.getParentDirectory().getParentDirectory(), library().getChildFile ("Samples")) << f.getFileName();

        double rate = 0.0;
        const auto x = readMono (f, rate);
        ASSERT_FALSE (x.empty()) << f.getFileName();
        const auto peak = peakOf (x);
        EXPECT_LE (peak, 0.9) << f.getFileName();       // -1 dBFS with rounding
        EXPECT_GT (peak, 0.1) << f.getFileName();
        EXPECT_LT (x.size() / rate, 0.6) << f.getFileName();
        EXPECT_LT (std::abs (x.back()), 0.01 * peak) << f.getFileName() << " ends abruptly";
        EXPECT_LT (std::abs (mean (x)), 0.02) << f.getFileName();
    }

    // "Follow pitch" treats a single file as note 60: tonal samples must ring at 261.63 Hz.
    for (auto& f : filesIn ("Samples/Tonal Thumps", "*.wav", false))
    {
        double rate = 0.0;
        const auto x = readMono (f, rate);
        int crossings = 0;
        size_t first = 0, last = 0;
        for (size_t i = (size_t) (0.03 * rate); i < (size_t) (0.15 * rate) && i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                first = crossings++ == 0 ? i : first;
                last = i;
            }
        ASSERT_GT (crossings, 10) << f.getFileName();
        const double hz = (crossings - 1) * rate / (double) (last - first);
        EXPECT_NEAR (1200.0 * std::log2 (hz / 261.6256), 0.0, 10.0) << f.getFileName();
    }
}

TEST (FactoryContent, MultiSampleSetLoadsWithEveryZoneOnItsRoot)
{
    Wave wave;
    const auto set = library().getChildFile ("Samples/Multi-Sample Sets/Round Thump Zones");
    ASSERT_TRUE (wave.loadMultiSampleNow (set));
    ASSERT_GE (wave.zones.size(), 8);
    for (int z = 0; z < wave.zones.size(); ++z)
    {
        EXPECT_EQ (wave.zones[z]->rootNote, 24 + 3 * z);
        EXPECT_GT (wave.zones[z]->length, 1000);
    }
}

TEST (FactoryContent, SequencesReadBackAsPatterns)
{
    const auto files = filesIn ("Sequences", "*.seq", false);
    EXPECT_GE (files.size(), 12);
    for (auto& f : files)
    {
        corvane::SequencerSteps steps;
        ASSERT_TRUE (steps.loadSequence (f).wasOk()) << f.getFileName();
        EXPECT_GT (steps.getNumStepsFilled(), 0) << f.getFileName();
        for (auto& cell : steps.getStepsCopy())
            EXPECT_LT (cell.column, steps.numSteps.load()) << f.getFileName();
    }
}

TEST (FactoryContent, BanksHoldEveryDesignedPreset)
{
    const auto banks = library().getChildFile ("Preset Banks");
    EXPECT_TRUE (banks.getChildFile ("Init.808Preset").existsAsFile());
    EXPECT_TRUE (banks.getChildFile ("Arps").isDirectory());
    EXPECT_GE (banks.findChildFiles (juce::File::findDirectories, false).size(), 5);

    const auto files = banks.findChildFiles (juce::File::findFiles, true, "*.808Preset");
    const auto designed = factory::presetList();
    EXPECT_EQ ((size_t) files.size(), designed.size());
    EXPECT_GE (designed.size(), 49u); // Init and at least 48 in banks
}

/** Every preset, loaded into a fresh instance, plays the review phrase: audible, under the
    limiter's ceiling, finite, without DC, and at the played pitch when it is a tonal sound. */
TEST (FactoryContent, EveryPresetPlaysCleanAndInTune)
{
    testsupport::useFreshContentFolder();
    const auto banks = library().getChildFile ("Preset Banks");
    constexpr double rate = 48000.0;

    for (auto& info : factory::presetList())
    {
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");
        SCOPED_TRACE (file.getRelativePathFrom (banks).toStdString());

        ThumpvaultAudioProcessor processor;
        ASSERT_TRUE (processor.pluginState.loadPreset (file));
        // A genuine state document: the sample came with it.
        EXPECT_NE (processor.wave.buffer, nullptr);

        const auto phrase = factory::render (processor, factory::reviewPhrase(), factory::reviewPhraseSeconds, rate);
        const auto m = factory::measure (phrase, rate);
        EXPECT_TRUE (m.finite);
        EXPECT_GT (m.peakDb, -30.0);
        EXPECT_LE (m.peakDb, juce::Decibels::gainToDecibels (CorvaneLimiter::defaultCeiling) + 0.01);
        EXPECT_LT (m.dcOffset, 0.005);
        if (info.tonal)
            EXPECT_LE (std::abs (m.pitchCents), 15.0) << "held C2 sits " << m.pitchCents << " cents away";
    }
}

/** The host's block size, and so where the notes fall in the blocks, never changes the sound:
    every preset renders the same phrase alike at 1, 64, 512 and 4096 samples a block. */
TEST (FactoryContent, EveryPresetSoundsTheSameAtEveryBlockSize)
{
    testsupport::useFreshContentFolder();
    const auto banks = library().getChildFile ("Preset Banks");
    constexpr double rate = 48000.0;
    // Notes that end and start again mid-block, with room for the release between them.
    const std::vector<factory::NoteEvent> phrase { { 36, 0.0, 0.5 }, { 43, 1.2, 0.3 }, { 31, 1.9, 0.4 } };
    constexpr double seconds = 3.0;

    for (auto& info : factory::presetList())
    {
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");
        SCOPED_TRACE (file.getRelativePathFrom (banks).toStdString());

        juce::AudioBuffer<float> reference;
        for (int blockSize : { 512, 1, 64, 4096 })
        {
            ThumpvaultAudioProcessor processor;
            ASSERT_TRUE (processor.pluginState.loadPreset (file));
            const auto out = factory::render (processor, phrase, seconds, rate, blockSize);
            if (reference.getNumSamples() == 0)
            {
                reference = out;
                continue;
            }

            float worst = 0.0f;
            int at = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    if (const auto d = std::abs (out.getSample (c, i) - reference.getSample (c, i)); d > worst)
                        worst = d, at = i;
            EXPECT_LE (worst, 1.0e-5f) << "block " << blockSize << ": differs by " << worst << " at " << at / rate << " s";
        }
    }
}

/** Once a note has ended and its sound has fallen under -120 dBFS for good, every effect of every
    preset soon rests: the idle cost of silence follows within the rack's 20 ms look and the
    chorus's longest tap (52 ms), not when the tails would have reached exact zero. */
TEST (FactoryContent, EveryPresetRestsSoonAfterItsSoundFallsUnderTheFloor)
{
    testsupport::useFreshContentFolder();
    const auto banks = library().getChildFile ("Preset Banks");
    constexpr double rate = 48000.0;
    constexpr int block = 128, noteBlocks = (int) (0.4 * rate) / block, blocks = (int) (5.4 * rate) / block;

    for (auto& info : factory::presetList())
    {
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");
        SCOPED_TRACE (file.getRelativePathFrom (banks).toStdString());
        ThumpvaultAudioProcessor processor;
        ASSERT_TRUE (processor.pluginState.loadPreset (file));
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        std::vector<float> peaks;
        std::vector<std::uint64_t> skips;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
            if (b == noteBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
            const auto skippedBefore = processor.effectRack->silentBlocksSkipped;
            processor.processBlock (buffer, midi);
            skips.push_back (processor.effectRack->silentBlocksSkipped - skippedBefore);
            peaks.push_back (juce::jmax (buffer.getMagnitude (0, 0, block), buffer.getMagnitude (1, 0, block)));
        }

        // At rest every block skips as many effects as the last one did.
        int quietFrom = blocks, restFrom = blocks;
        while (quietFrom > noteBlocks && peaks[(size_t) quietFrom - 1] < 1.0e-6f)
            --quietFrom;
        while (restFrom > noteBlocks && skips[(size_t) restFrom - 1] == skips.back())
            --restFrom;
        ASSERT_LT (quietFrom, blocks - (int) (0.5 * rate) / block) << "still sounding at the end";
        EXPECT_LE ((restFrom - quietFrom) * block, (int) (0.08 * rate))
            << "rests " << (restFrom - quietFrom) * block / rate << " s after falling under the floor";
    }
}

/** The limiter is a safety net: a preset that leans on it is flattened and changes character
    with the notes played. Each preset stays within a decibel of it on the renderer's demo phrase
    (velocities, legato, a wheel dip), and the level matching the README promises holds. */
TEST (FactoryContent, PresetsLeaveTheLimiterHeadroomAndSitAtTheMatchedLevel)
{
    testsupport::useFreshContentFolder();
    const auto banks = library().getChildFile ("Preset Banks");

    for (auto& info : factory::presetList())
    {
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");
        SCOPED_TRACE (file.getRelativePathFrom (banks).toStdString());

        ThumpvaultAudioProcessor processor;
        ASSERT_TRUE (processor.pluginState.loadPreset (file));
        const auto reduction = factory::renderDemoPhrase (processor).limiterReductionDb;
        EXPECT_LE (reduction, factory::maxLimiterReductionDb);

        const auto punch = factory::render (processor, { factory::reviewPhrase().front() }, 0.5);
        const auto rms = 0.5 * (punch.getRMSLevel (0, 0, punch.getNumSamples()) + punch.getRMSLevel (1, 0, punch.getNumSamples()));
        const auto level = juce::Decibels::gainToDecibels (rms, -200.0);
        EXPECT_LE (level, factory::targetPunchRmsDb + 2.0);
        // Below the matched range only when the headroom rule turned it down (it still touches the
        // limiter), or when the master gain is at its top and the first half second is mostly gaps.
        const auto atTopGain = processor.pluginState.getParameter (MASTER_GAIN).getValue() == 1.0f;
        if (level < factory::targetPunchRmsDb - 2.0 && ! atTopGain)
            EXPECT_GE (reduction, 0.3) << "at " << level << " dBFS RMS without a reason";
        EXPECT_GE (level, factory::targetPunchRmsDb - 6.0);
    }
}

TEST (FactoryContent, GeneratingAgainGivesTheSameBytes)
{
    auto again = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("factory-again", "", false);
    ASSERT_EQ (factory::generate (again), juce::String());

    const auto expected = factory::listRelativeFiles (library());
    EXPECT_EQ (factory::listRelativeFiles (again), expected);
    for (auto& relative : expected)
    {
        juce::MemoryBlock a, b;
        library().getChildFile (relative).loadFileAsData (a);
        again.getChildFile (relative).loadFileAsData (b);
        EXPECT_TRUE (a == b) << relative;
    }
    again.deleteRecursively();
}

TEST (FactoryContent, InstallFillsGapsAndNeverTouchesTheUsersFiles)
{
    const auto content = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("installed", "", false);
    const int files = factory::listRelativeFiles (library()).size();

    // A user file in a factory folder and an edited factory preset before the first install.
    const auto own = content.getChildFile ("Preset Banks/Arps/My Bass.808Preset");
    const auto edited = content.getChildFile ("Preset Banks/Init.808Preset");
    ASSERT_TRUE (own.create() && own.replaceWithText ("mine"));
    ASSERT_TRUE (edited.replaceWithText ("edited"));

    auto first = factory::install (library(), content);
    EXPECT_EQ (first.created, files - 1);
    EXPECT_EQ (first.keptUserFiles, 1);
    EXPECT_EQ (first.failed, 0);
    EXPECT_EQ (own.loadFileAsString(), "mine");
    EXPECT_EQ (edited.loadFileAsString(), "edited");

    // Twice in a row changes nothing, not even the manifest.
    const auto manifest = content.getChildFile (factory::manifestName);
    const auto manifestText = manifest.loadFileAsString();
    auto second = factory::install (library(), content);
    EXPECT_EQ (second.created + second.updated, 0);
    EXPECT_EQ (second.unchanged, files - 1);
    EXPECT_EQ (manifest.loadFileAsString(), manifestText);

    // A deleted factory file comes back; a factory file from an older install is brought up to
    // date; one the user has since changed stays as it is.
    const auto table = content.getChildFile ("Wavetables/BASIC SINE.wav");
    table.deleteFile();
    const auto seq = content.getChildFile ("Sequences/Boom Bap.seq");
    const auto changedSeq = content.getChildFile ("Sequences/Trap Straight.seq");
    ASSERT_TRUE (seq.replaceWithText ("older factory version"));
    manifest.replaceWithText (manifestText.replace (factory::contentHash (library().getChildFile ("Sequences/Boom Bap.seq")),
                                                    factory::contentHash (seq)));
    ASSERT_TRUE (changedSeq.replaceWithText ("my tweak"));

    auto third = factory::install (library(), content);
    EXPECT_EQ (third.created, 1);
    EXPECT_EQ (third.updated, 1);
    EXPECT_EQ (third.keptUserFiles, 2);
    EXPECT_TRUE (table.existsAsFile());
    EXPECT_EQ (seq.loadFileAsString(), library().getChildFile ("Sequences/Boom Bap.seq").loadFileAsString());
    EXPECT_EQ (changedSeq.loadFileAsString(), "my tweak");

    content.deleteRecursively();
}
