/*
 * Checks how saved and restored plugin state treats a folder-based multi-sample set alongside
 * single samples. SetUp builds a three-zone set folder; stateOf captures the binary state a host
 * stores; documentWithSingleSample builds a state document from a second processor holding one
 * loaded file. The tests check four things: a document replaces or clears a loaded set; a saved
 * set is stored as its folder path and reloads only while that folder exists; host state is
 * decoded before the callback lock is taken; and editor size entries stay single and round-trip.
 */
#include "support/ProcessorFixture.h"
#include "support/VoicePlayer.h"

#include "ThumpvaultIdentifiers.h"

#include <thread>

namespace
{
class StateSamples : public testsupport::ProcessorTest
{
protected:
    void SetUp() override
    {
        testsupport::ProcessorTest::SetUp();
        setFolder = contentFolder.getChildFile ("Samples/Kit");
        setFolder.createDirectory();
        // Three zones give a set of three files, which the restore test later expects as three
        // zones.
        for (auto zone : { "1", "2", "3" })
        {
            // Each zone is a 0.05 s sine, and the written file is moved to the zone's name with
            // the .quillonx extension inside the set folder.
            const auto wav = voicetest::writeSample (setFolder, zone, 0.05, [] (double t) { return (float) std::sin (600.0 * t); });
            wav.moveFileTo (setFolder.getChildFile (juce::String (zone) + ".quillonx"));
        }
    }

    // Returns the same bytes a host would store, so two states can be compared byte for byte.
    juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** A document whose transient is a single short file. */
    std::unique_ptr<juce::XmlElement> documentWithSingleSample()
    {
        // A separate processor builds the document, so the fixture's processor is untouched until
        // a test applies it.
        ThumpvaultAudioProcessor other;
        // A constant 0.5 signal, 0.1 s long and named "Single", which the first test then expects
        // as the loaded sample's name.
        auto file = voicetest::writeSample (contentFolder, "Single", 0.1, [] (double) { return 0.5f; });
        EXPECT_TRUE (other.wave.loadFileNow (file));
        return other.pluginState.convertStateToXml();
    }

    juce::File setFolder;
};
} // namespace

TEST_F (StateSamples, DocumentsReplaceOrClearAMultiSampleSetLikeASingleSample)
{
    auto& wave = processor->wave;
    const auto single = documentWithSingleSample();

    ASSERT_TRUE (wave.loadMultiSampleNow (setFolder));
    state().updateStateFromXML (single.get());
    EXPECT_FALSE (wave.isMultiSample.load()) << "the document's sample plays, not the set";
    EXPECT_EQ (wave.zones.size(), 0);
    ASSERT_NE (wave.buffer, nullptr);
    EXPECT_EQ (wave.name, "Single");

    ASSERT_TRUE (wave.loadMultiSampleNow (setFolder));
    // A copy of the single-sample document with its CURRENT_TRANSIENT child removed stands for a
    // document that carries no sample at all.
    auto without = std::make_unique<juce::XmlElement> (*single);
    without->removeChildElement (without->getChildByName (CURRENT_TRANSIENT), true);
    state().updateStateFromXML (without.get());
    EXPECT_FALSE (wave.isMultiSample.load()) << "a document without a sample clears the set";
    EXPECT_EQ (wave.zones.size(), 0);
    EXPECT_EQ (wave.buffer, nullptr);
}

TEST_F (StateSamples, StateSavedWithASetNamesItAndReloadsItWhileItsFolderExists)
{
    ASSERT_TRUE (processor->wave.loadMultiSampleNow (setFolder));
    const auto saved = stateOf (*processor);
    const auto document = processor->pluginState.convertStateToXml();
    const auto* element = document->getChildByName (CURRENT_TRANSIENT);
    ASSERT_NE (element, nullptr);
    // The set is referenced by its full folder path and carries no embedded audio attribute.
    EXPECT_EQ (element->getStringAttribute (corvane::PluginState::multiSampleAttribute), setFolder.getFullPathName());
    EXPECT_FALSE (element->hasAttribute ("AudioBuffer"));

    {
        ThumpvaultAudioProcessor restored;
        // The inner scope destroys this processor before the folder is deleted below.
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (restored.wave.isMultiSample.load());
        EXPECT_EQ (restored.wave.zones.size(), 3);
        EXPECT_EQ (restored.wave.getMultiSampleFolder(), setFolder);
        EXPECT_EQ (stateOf (restored), saved) << "and saves it the same way again";
    }

    // Without its folder the set cannot play; the previous sound must not play in its place.
    setFolder.deleteRecursively();
    // This processor first holds the single sample, so a null buffer afterwards shows the old
    // sound was dropped rather than kept.
    ThumpvaultAudioProcessor elsewhere;
    const auto single = documentWithSingleSample();
    elsewhere.pluginState.updateStateFromXML (single.get());
    elsewhere.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (elsewhere.wave.isMultiSample.load());
    EXPECT_EQ (elsewhere.wave.buffer, nullptr);
}

// The host's audio thread waits for the callback lock; reading embedded audio or a set's files
// while holding it would stall every track of the host, not only this instrument.
TEST_F (StateSamples, HostStateIsDecodedBeforeTheCallbackLockIsTaken)
{
    // The check runs on another thread because a juce::CriticalSection is re-entrant: tryEnter
    // from the thread already holding it would succeed and hide the lock.
    struct Probe : corvane::Sample
    {
        explicit Probe (const juce::CriticalSection& l) : callbackLock (l) {}
        std::unique_ptr<PreparedSet> prepareMultiSample (const juce::File&) override
        {
            std::thread other ([this] {
                lockWasFree = callbackLock.tryEnter();
                if (lockWasFree)
                    callbackLock.exit();
            });
            // Joining before returning makes lockWasFree final before the test reads it.
            other.join();
            asked = true;
            return std::make_unique<PreparedSet>();
        }
        void installMultiSample (std::unique_ptr<PreparedSet>) override { installed = true; }

        const juce::CriticalSection& callbackLock;
        bool asked = false, lockWasFree = false, installed = false;
    } probe (processor->getCallbackLock());

    // The slot name matches the "probe" child added to the document, which is how its folder path
    // reaches this probe.
    probe.slotName = "probe";
    state().addSample (&probe);
    auto document = state().convertStateToXml();
    document->createNewChildElement ("probe")->setAttribute (corvane::PluginState::multiSampleAttribute, setFolder.getFullPathName());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*document, block);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (probe.asked);
    EXPECT_TRUE (probe.lockWasFree);
    EXPECT_TRUE (probe.installed);
    // The state keeps a pointer to the stack-allocated probe, so the processor must be destroyed
    // while the probe still exists.
    processor.reset();  // the state still lists the probe
}

TEST_F (StateSamples, EditorSizeEntriesAreWrittenOncePerSave)
{
    // Several saves at one size must not add extra UIWidth or UIHeight entries.
    processor->uiWidth = 1536;
    processor->uiHeight = 921;
    for (int i = 0; i < 3; ++i)
        stateOf (*processor);

    processor->uiWidth = 1024;
    processor->uiHeight = 614;
    stateOf (*processor);
    ASSERT_NE (state().getStringParameter ("UIWidth"), nullptr);
    EXPECT_EQ (state().getStringParameter ("UIWidth")->value, "1024") << "one entry, kept current";
    EXPECT_EQ (state().getStringParameter ("UIHeight")->value, "614");

    const auto saved = stateOf (*processor);
    // Zeroing the width shows that the restored value comes from the saved state.
    processor->uiWidth = 0;
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (processor->uiWidth, 1024);
    EXPECT_EQ (processor->uiHeight, 614);
}
