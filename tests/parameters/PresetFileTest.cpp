/*
 * Tests that save and load preset documents through the plugin state of a processor fixture. They
 * check the written text format, a full round trip into a second processor, sparse and broken
 * documents, failed saves, the sequencer lock, state listeners, an embedded sample and what the
 * host is told. The PresetFiles fixture adds bankFile, which makes a bank folder under the presets
 * folder and names a .808Preset file in it. Most tests either save with savePreset and read the
 * file back, or write XML by hand and load it with loadPreset or updateStateFromXML. They then
 * compare parameter values, the named state objects and the preset and bank names.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/EffectRackOrder.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/dsp/Wavetable.h"

using testsupport::ProcessorTest;

class PresetFiles : public ProcessorTest
{
protected:
    // Creates the bank folder first so a save or a hand-written file can go straight into it; the
    // bank name is the folder and the preset name is the file name without its extension.
    juce::File bankFile (const juce::String& bank, const juce::String& name)
    {
        auto folder = state().presetsFolder.getChildFile (bank);
        folder.createDirectory();
        return folder.getChildFile (name + ".808Preset");
    }
};

TEST_F (PresetFiles, SavedTextHasDeclarationCrlfAndWrappedLines)
{
    const auto file = bankFile ("Subs", "My Bass");
    ASSERT_TRUE (state().savePreset (file));

    const auto text = file.loadFileAsString();
    // The declaration is followed by one empty CRLF line, so the root element starts only after
    // two CRLF pairs.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PluginState"));
    // Removing every CRLF pair leaves only lone line feeds behind; a text with one line ending in
    // LF alone would keep that LF, and indexOfChar would find it instead of returning -1.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CRLF";
    // More than 50 lines can only come from attributes placed on separate lines, not all on the
    // root element's line.
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 50) << "attributes are wrapped onto lines of their own";

    // Saving also names the preset after the file and the bank after its folder, and remembers the
    // file.
    EXPECT_EQ (state().presetName, "My Bass");
    EXPECT_EQ (state().bankName, "Subs");
    EXPECT_EQ (state().currentPresetFile, file);
}

TEST_F (PresetFiles, LoadRestoresEverythingSavedAndNamesThePreset)
{
    // Seed 42 makes the random parameter values repeatable; the envelope, wavetable, effect order
    // and matrix row are set by hand and checked one by one below.
    testsupport::randomiseParameters (*processor, 42);
    auto* envelope = state().getEnvelope (MASTER_ENV_STATE);
    envelope->times = { 0.0f, 0.25f, 0.5f };
    envelope->amps = { 0.0f, 1.0f, 0.0f };
    envelope->loopOn = true;
    // 256 samples of 0.5 give a table that copyValues must hand back unchanged after the round
    // trip.
    const std::vector<float> half (256, 0.5f);
    state().getWavetable (OSC1_WAVETABLE)->updateTableWithWaveform (half.data(), (int) half.size());
    state().getWavetable (OSC1_WAVETABLE)->name = "Half";
    state().getEffectOrder (GLOBAL_EFFECT_ORDER)->fromString ("4,3,2,1,0");
    state().getModulationState()->setRow (0, 1, 1, "Mod Env 1", "Filter Cutoff");

    const auto saved = testsupport::parameterValues (*processor);
    const auto file = bankFile ("Keys", "Round Trip");
    ASSERT_TRUE (state().savePreset (file));

    // A freshly made processor holds nothing from this test, so everything it shows after
    // loadPreset came from the file.
    ThumpvaultAudioProcessor other;
    ASSERT_TRUE (other.pluginState.loadPreset (file));
    auto& loaded = other.pluginState;

    EXPECT_EQ (testsupport::parameterValues (other), saved);
    EXPECT_EQ (loaded.getEnvelope (MASTER_ENV_STATE)->times, envelope->times);
    EXPECT_TRUE (loaded.getEnvelope (MASTER_ENV_STATE)->loopOn);
    EXPECT_EQ (loaded.getWavetable (OSC1_WAVETABLE)->copyValues(), half);
    EXPECT_EQ (loaded.getWavetable (OSC1_WAVETABLE)->name, "Half");
    EXPECT_EQ (loaded.getEffectOrder (GLOBAL_EFFECT_ORDER)->toString(), "4,3,2,1,0");
    EXPECT_EQ (loaded.getModulationState()->getRow (0).destName, "Filter Cutoff");
    EXPECT_TRUE (loaded.getModulationState()->getRow (0).enabled);
    EXPECT_EQ (loaded.presetName, "Round Trip");
    EXPECT_EQ (loaded.bankName, "Keys");
    // The load must not leave the second processor suspended.
    EXPECT_FALSE (other.isSuspended());
}

TEST_F (PresetFiles, DocumentWithoutMatrixOrFullOrderResetsThem)
{
    state().getModulationState()->setRow (4, 2, 3, "Mod Env 2", "Filter Drive");
    const auto file = bankFile ("Edge", "Sparse");
    // Only two of the five effect positions and one parameter are stored, and there is no matrix
    // element at all.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PluginState fxOrder=\"2,1\" filCut=\"0.5\"/>\r\n");

    ASSERT_TRUE (state().loadPreset (file));
    // Traced: the stored list puts 2 and 1 at positions 0 and 1, then positions 2, 3 and 4 take 2,
    // 3 and 4, giving 2,1,2,3,4.
    EXPECT_EQ (state().getEffectOrder (GLOBAL_EFFECT_ORDER)->toString(), "2,1,2,3,4")
        << "positions past the stored list keep their own index";

    // Row 4 had destination 3 before the load; with no matrix element its destination becomes
    // index 0 named ---, and the row is disabled.
    const auto& row = state().getModulationState()->getRow (4);
    EXPECT_EQ (row.destIndex, 0);
    EXPECT_EQ (row.destName, "---");
    EXPECT_FALSE (row.enabled);
    EXPECT_EQ (row.sourceIndex, 2) << "the row keeps its source";
    EXPECT_EQ (state().presetName, "Sparse");
}

TEST_F (PresetFiles, BrokenFileWritesTheParserMessageAndKeepsTheSound)
{
    testsupport::randomiseParameters (*processor, 5);
    const auto before = testsupport::parameterValues (*processor);
    const auto file = bankFile ("Broken", "Damaged");
    // The root element is never closed, so the parser fails on this text.
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<PluginState filCut=\"0.5\"");

    EXPECT_FALSE (state().loadPreset (file));
    // The failed load changes no parameter and keeps the earlier preset name, Init.
    EXPECT_EQ (testsupport::parameterValues (*processor), before);
    EXPECT_EQ (state().presetName, "Init");

    // The parser's message is written to this file in the content folder.
    const auto debug = contentFolder.getChildFile ("Preset Debug.txt");
    ASSERT_TRUE (debug.existsAsFile());
    EXPECT_TRUE (debug.loadFileAsString().isNotEmpty());

    // A path that does not exist and a folder both fail to load.
    EXPECT_FALSE (state().loadPreset (contentFolder.getChildFile ("missing.808Preset")));
    EXPECT_FALSE (state().loadPreset (state().presetsFolder)) << "a folder is not a preset";
}

TEST_F (PresetFiles, FailedSaveLeavesTheOldFileAndNames)
{
    const auto file = bankFile ("Subs", "Keep");
    ASSERT_TRUE (state().savePreset (file));
    const auto original = file.loadFileAsString();

    const auto impossible = contentFolder.getChildFile ("no such folder/deeper/x.808Preset");
    // The path runs through folders that do not exist and the save fails; the name from the
    // earlier save and that file's text stay as they were.
    EXPECT_FALSE (state().savePreset (impossible));
    EXPECT_EQ (state().presetName, "Keep");
    EXPECT_EQ (file.loadFileAsString(), original);
}

TEST_F (PresetFiles, SequencerLockKeepsTheSequencerSettings)
{
    auto& on = state().getParameter (SEQUENCER_ON);
    auto& steps = state().getParameter (SEQUENCER_STEPS);
    // Both values are set to the top of their normalised range so the file's zeros would show if
    // applied.
    on.setValue (1.0f);
    steps.setValue (1.0f);

    const auto file = bankFile ("Seq", "Plain");
    file.replaceWithText ("<PluginState seqOn=\"0\" seqSteps=\"0\" filCut=\"0.5\"/>");

    // With sequencerLocked set, seqOn and seqSteps from the file are skipped while filCut is still
    // applied.
    processor->sequencerLocked = true;
    ASSERT_TRUE (state().loadPreset (file));
    EXPECT_FLOAT_EQ (on.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (steps.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (state().getParameter (FILTER_CUTOFF).getValue(), 0.5f);
    EXPECT_FALSE (on.locked.load()) << "the lock only lasts for the load";

    processor->sequencerLocked = false;
    // Unlocked, the same file now sets seqOn to 0.
    ASSERT_TRUE (state().loadPreset (file));
    EXPECT_FLOAT_EQ (on.getValue(), 0.0f);
}

TEST_F (PresetFiles, StateListenersHearTheLoadLastRegisteredFirst)
{
    struct Recorder : corvane::PluginState::Listener
    {
        // Each call appends a tagged entry to one shared log, so the order across both recorders
        // is kept.
        Recorder (std::vector<juce::String>& l, juce::String n) : log (l), name (std::move (n)) {}
        void beforePresetLoaded() override { log.push_back ("before " + name); }
        void presetLoaded() override { log.push_back ("after " + name); }
        std::vector<juce::String>& log;
        juce::String name;
    };

    std::vector<juce::String> log;
    Recorder a (log, "a"), b (log, "b");
    state().addListener (&a);
    state().addListener (&b);

    // A root tag other than PluginState is dropped before any listener is told.
    juce::XmlElement other ("Preset");
    state().updateStateFromXML (&other);
    EXPECT_TRUE (log.empty()) << "another root tag is ignored";

    juce::XmlElement document ("PluginState");
    state().updateStateFromXML (&document);
    // Each phase calls the listeners in reverse order of registration, and every before-call comes
    // ahead of any after-call.
    EXPECT_EQ (log, (std::vector<juce::String> { "before b", "before a", "after b", "after a" }));

    // Both recorders live on this test's stack, so they are removed before they go out of scope.
    state().removeListener (&a);
    state().removeListener (&b);
}

TEST_F (PresetFiles, TransientSampleTravelsInsideThePreset)
{
    auto& wave = processor->wave;
    {
        // Two channels of 1000 samples: channel 0 is a sine advancing 0.05 radians per sample, and
        // channel 1 is a constant 0.25 that can be checked against a literal.
        auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, 1000);
        for (int i = 0; i < 1000; ++i)
        {
            buffer->setSample (0, i, std::sin ((float) i * 0.05f));
            buffer->setSample (1, i, 0.25f);
        }
        // The buffer, length, loop points, rate and name are replaced together under wave.lock.
        const juce::ScopedLock lock (wave.lock);
        wave.buffer = std::move (buffer);
        wave.length = 1000;
        wave.loopStart = 10;
        wave.loopEnd = 900;
        wave.sampleRate = 48000.0;
        wave.name = "Knock";
    }

    const auto file = bankFile ("Samples", "With Sample");
    ASSERT_TRUE (state().savePreset (file));

    // The saved file is parsed so the CURRENT_TRANSIENT child and the element order can be
    // inspected.
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml->getChildByName (CURRENT_TRANSIENT), nullptr);
    EXPECT_EQ (xml->getFirstChildElement()->getTagName(), CURRENT_TRANSIENT) << "the sample comes first";

    ThumpvaultAudioProcessor other;
    ASSERT_TRUE (other.pluginState.loadPreset (file));
    auto& loaded = other.wave;
    ASSERT_NE (loaded.buffer, nullptr);
    EXPECT_EQ (loaded.length, 1000);
    EXPECT_EQ (loaded.loopStart, 10);
    EXPECT_EQ (loaded.loopEnd, 900);
    EXPECT_EQ (loaded.sampleRate, 48000.0);
    EXPECT_EQ (loaded.name, "Knock");
    // Steps of 97 check samples 0, 97 and on to 970, eleven in all.
    for (int i = 0; i < 1000; i += 97)
    {
        EXPECT_FLOAT_EQ (loaded.buffer->getSample (0, i), wave.buffer->getSample (0, i));
        EXPECT_FLOAT_EQ (loaded.buffer->getSample (1, i), 0.25f);
    }

    // Data that does not decode keeps what the slot had; a document without the element empties it.
    for (auto* damagedText : { "not base64 at all", "4000000000.AAAA", "-5.AAAA", "" })
    {
        // Each pass edits a copy, so xml stays intact for the steps after the loop.
        auto damaged = *xml;
        damaged.getChildByName (CURRENT_TRANSIENT)->setAttribute ("AudioBuffer", damagedText);
        other.pluginState.updateStateFromXML (&damaged);
        EXPECT_NE (loaded.buffer, nullptr) << damagedText;
        EXPECT_EQ (loaded.length, 1000) << damagedText;
    }

    auto notWav = *xml;
    // Sixteen bytes that begin like a RIFF WAVE header but hold nothing valid after it: the base64
    // decodes, yet the WAV read fails and the slot is emptied.
    notWav.getChildByName (CURRENT_TRANSIENT)->setAttribute ("AudioBuffer", juce::MemoryBlock ("RIFFxxxxWAVEjunk", 16).toBase64Encoding());
    other.pluginState.updateStateFromXML (&notWav);
    EXPECT_EQ (loaded.buffer, nullptr) << "audio that is not a WAV image leaves the slot empty";

    // The full document is loaded again to refill the slot before checking that removing the
    // element empties it.
    other.pluginState.updateStateFromXML (xml.get());
    EXPECT_NE (loaded.buffer, nullptr);
    auto without = *xml;
    without.removeChildElement (without.getChildByName (CURRENT_TRANSIENT), true);
    other.pluginState.updateStateFromXML (&without);
    EXPECT_EQ (loaded.buffer, nullptr);
}

TEST_F (PresetFiles, HostHearsEveryValueAPresetChanges)
{
    struct HostListener : juce::AudioProcessorListener
    {
        std::map<int, float> changes;
        // The map keeps only the last value reported for each parameter index.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;

    const auto file = bankFile ("Host", "Two Values");
    // filRes is given as 0.3, which the test expects to be its value already, so only filCut
    // changes.
    file.replaceWithText ("<PluginState filCut=\"0.25\" filRes=\"0.3\"/>");

    // The listener is attached only around the load, so it records only changes the load makes.
    processor->addListener (&host);
    ASSERT_TRUE (state().loadPreset (file));
    processor->removeListener (&host);

    const auto cutoffIndex = state().getParameter (FILTER_CUTOFF).getParameterIndex();
    ASSERT_EQ (host.changes.count (cutoffIndex), 1u);
    EXPECT_FLOAT_EQ (host.changes[cutoffIndex], 0.25f);
    EXPECT_EQ (host.changes.count (state().getParameter (FILTER_RES).getParameterIndex()), 0u)
        << "an unchanged value is not reported";
}

TEST_F (PresetFiles, RowAmountsFollowTheHostAndPresetsRestoreThemExactly)
{
    auto* matrix = state().getModulationState();
    auto& amount = state().getParameter (ROW3_AMOUNT);

    // normalise turns the ranged amount -0.5 into the 0 to 1 value setValue takes, and the row's
    // modAmt follows at once.
    amount.setValue (amount.normalise (-0.5f));
    EXPECT_FLOAT_EQ (matrix->getRow (2).modAmt, -0.5f) << "automation reaches the row without an editor";

    const auto file = bankFile ("Mod", "Depth");
    // r3Am and Row2modAmt disagree; Row2 is the row that getRow (2) returns and that ROW3_AMOUNT
    // drives.
    file.replaceWithText ("<PluginState r3Am=\"0.9\"><Matrix Row2modAmt=\"0.3333333\" Row2dest=\"1\" Row2source=\"1\"/></PluginState>");

    struct HostListener : juce::AudioProcessorListener
    {
        std::map<int, float> changes;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    processor->addListener (&host);
    ASSERT_TRUE (state().loadPreset (file));
    processor->removeListener (&host);

    EXPECT_FLOAT_EQ (matrix->getRow (2).modAmt, 0.3333333f) << "the saved row wins over the parameter";
    // Compared with a tolerance because the value passes through the parameter's normalised form.
    EXPECT_NEAR (amount.getRangedValue(), 0.3333333f, 1.0e-6f) << "the parameter is brought in line";
    EXPECT_FLOAT_EQ (host.changes[amount.getParameterIndex()], amount.getValue()) << "and the host hears it";

    // After the load, setting the parameter moves the row again.
    amount.setValue (amount.normalise (1.0f));
    EXPECT_FLOAT_EQ (matrix->getRow (2).modAmt, 1.0f) << "after the load automation works again";
}
