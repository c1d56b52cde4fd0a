/*
 * Tests how the processor builds its state from a content folder when it is constructed. Each test
 * first calls testsupport::useFreshContentFolder, may fill or remove the folder, then constructs a
 * ThumpvaultAudioProcessor and checks its pluginState and the files left on disk. The cases are a
 * missing folder, a start-up preset with a settings file, odd or broken entries, and a location
 * that cannot be created. Each test deletes its folder at the end.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/EffectRackOrder.h"
#include "corvane_lib/dsp/EnvelopeStages.h"

namespace
{
// Selects the fresh folder before calling prepare, so the contents prepare writes are already in
// place when the processor is constructed afterwards.
juce::File freshFolderWith (std::function<void (const juce::File&)> prepare)
{
    auto folder = testsupport::useFreshContentFolder();
    prepare (folder);
    return folder;
}
} // namespace

TEST (ContentFolder, FirstStartCreatesPresetBanksAndSettings)
{
    const auto folder = testsupport::useFreshContentFolder();
    // Removing the folder makes the constructor start from nothing, so the checks below cover what
    // it creates rather than what was already there.
    folder.deleteRecursively();

    ThumpvaultAudioProcessor processor;
    auto& state = processor.pluginState;

    EXPECT_EQ (state.contentFolder, folder);
    EXPECT_TRUE (folder.getChildFile ("Preset Banks").isDirectory());
    EXPECT_EQ (state.presetsFolder, folder.getChildFile ("Preset Banks"));
    EXPECT_EQ (state.presetName, "Init");
    // With no start-up preset on disk the bank name is expected to be "Arps", not the banks
    // folder's name.
    EXPECT_EQ (state.bankName, "Arps");
    EXPECT_TRUE (state.skinName.isEmpty());

    const auto settings = juce::XmlDocument::parse (folder.getChildFile ("Settings.txt"));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getTagName(), "Settings");
    EXPECT_EQ (settings->getNumAttributes(), 0);
    // Besides parsing as an empty Settings element, the written file is expected to use CRLF line
    // endings.
    EXPECT_TRUE (folder.getChildFile ("Settings.txt").loadFileAsString().contains ("\r\n"));
    folder.deleteRecursively();
}

TEST (ContentFolder, StartUpPresetIsAppliedOnceEverythingExists)
{
    const auto folder = freshFolderWith ([] (const juce::File& f)
    {
        auto banks = f.getChildFile ("Preset Banks");
        banks.createDirectory();
        // The preset sets a cutoff, the LFO 1 attribute, a reversed effect order and a master
        // envelope with SustainOn set. The checks below read each of these back through the state.
        banks.getChildFile ("Init.808Preset").replaceWithText (
            "<PluginState filCut=\"0.25\" l1Fr=\"1\" mastGain=\"0.5\" fxOrder=\"4,3,2,1,0\">"
            "<mEnState times=\"0,0.5\" amps=\"0,1\" SustainOn=\"1\"/></PluginState>");
        f.getChildFile ("Settings.txt").replaceWithText ("<Settings SkinName=\"Night\"/>");
    });

    ThumpvaultAudioProcessor processor;
    auto& state = processor.pluginState;

    EXPECT_FLOAT_EQ (state.getParameter (FILTER_CUTOFF).getValue(), 0.25f);
    EXPECT_EQ (state.getParameter (LFO1_SPEED).getCurrentValueAsText(), "1/4") << "the sync switch applied its type";
    EXPECT_EQ (state.getEffectOrder (GLOBAL_EFFECT_ORDER)->toString(), "4,3,2,1,0");
    EXPECT_TRUE (state.getEnvelope (MASTER_ENV_STATE)->loopOn);
    EXPECT_EQ (state.presetName, "Init");
    // Once the start-up preset is applied, the bank name is the folder that holds it and
    // currentPresetFile stays an empty File.
    EXPECT_EQ (state.bankName, "Preset Banks");
    EXPECT_EQ (state.currentPresetFile, juce::File());
    EXPECT_EQ (state.skinName, "Night");
    EXPECT_FALSE (processor.isSuspended());
    folder.deleteRecursively();
}

TEST (ContentFolder, OddEntriesDegradeQuietly)
{
    const auto folder = freshFolderWith ([] (const juce::File& f)
    {
        // A directory sits where the settings file would go. It must be neither read as settings
        // nor replaced.
        f.getChildFile ("Settings.txt").createDirectory();
        auto tables = f.getChildFile ("Wavetables");
        tables.getChildFile ("Nested").createDirectory();
        // Only Top.wav is expected in wavetableNames, so files in sub-folders are not listed. The
        // directory Shapes.txt is still expected to appear in lfoShapeNames as "Shapes".
        tables.getChildFile ("Nested/Hidden.wav").replaceWithText ("x");
        tables.getChildFile ("Top.wav").replaceWithText ("x");
        tables.getChildFile ("Shapes.txt").createDirectory();
        f.getChildFile ("Preset Banks/Init.808Preset").create();
        // The start-up preset is cut-off XML. The defaults must stay in place and a Preset
        // Debug.txt must appear in the content folder.
        f.getChildFile ("Preset Banks/Init.808Preset").replaceWithText ("<PluginState broken");
        f.getChildFile ("Preset Banks/Top.808Preset").replaceWithText ("<PluginState/>");
        // Deep.808Preset sits one level down, so presetFiles is expected to hold only Init and
        // Top.
        f.getChildFile ("Preset Banks/Bank/Deep.808Preset").create();
    });

    ThumpvaultAudioProcessor processor;
    auto& state = processor.pluginState;

    EXPECT_TRUE (folder.getChildFile ("Settings.txt").isDirectory()) << "a folder in the way is never deleted";
    EXPECT_TRUE (state.skinName.isEmpty());
    EXPECT_EQ (state.wavetableNames, juce::StringArray ("Top"));
    EXPECT_EQ (state.lfoShapeNames, juce::StringArray ("Shapes"));
    EXPECT_EQ (state.presetFiles.size(), 2) << "only presets directly inside the banks folder";
    EXPECT_EQ (state.presetName, "Init");
    EXPECT_EQ (state.bankName, "Arps") << "an unreadable start-up preset changes nothing";
    EXPECT_TRUE (folder.getChildFile ("Preset Debug.txt").existsAsFile());
    folder.deleteRecursively();
}

TEST (ContentFolder, UnwritableLocationNeverStopsTheInstrument)
{
    // The content directory is pointed beneath a plain file, so no folder can be created there.
    const auto blocker = testsupport::useFreshContentFolder();
    const auto file = blocker.getChildFile ("plain-file");
    file.replaceWithText ("x");
    ::setenv ("THUMPVAULT_CONTENT_DIR", file.getChildFile ("content").getFullPathName().toRawUTF8(), 1);

    ThumpvaultAudioProcessor processor;
    EXPECT_EQ (processor.pluginState.presetFiles.size(), 0);
    // Saving into the uncreatable banks folder is expected to return false while the parameters
    // still exist.
    EXPECT_FALSE (processor.pluginState.savePreset (processor.pluginState.presetsFolder.getChildFile ("x.808Preset")));
    EXPECT_TRUE (processor.pluginState.hasParameter (MASTER_GAIN));
    blocker.deleteRecursively();
}
