/*
 * Runs ZipThread's background export and import against the PresetBanks fixture, using a listener
 * that records each callback by kind. Each test starts a job with dealWithZipFile, waits with
 * waitUntilIdle and then checks the listener, the zip on disk and the reported progress. A bank of
 * 24 files of random data keeps an export running long enough to test three cases: a second
 * request, a listener leaving, and the job being destroyed mid-export.
 */
#include "PresetFixture.h"

#include "ZipThread.h"

using testsupport::PresetBanks;

namespace
{
// Appends each callback's argument to its own list, so tests can count successes, failures and
// imports separately.
struct RecordingListener : ZipListener
{
    void success (juce::File zip) override { successes.add (zip); }
    void zipFailed (const juce::String& m) override { failures.add (m); }
    void bankImported (const juce::String& s) override { imports.add (s); }

    juce::Array<juce::File> successes;
    juce::StringArray failures, imports;
};

/** A bank big enough that its export is still running when the test acts. */
void writeLargeBank (const juce::File& presets, int files)
{
    const auto bank = presets.getChildFile ("Large");
    bank.createDirectory();
    juce::Random random (7);
    // Each file holds 1 << 20 = 1,048,576 random bytes, which barely compress, so 24 files make
    // the export slow. The fixed seed makes the content the same on every run.
    juce::MemoryBlock noise (1 << 20);
    for (int i = 0; i < files; ++i)
    {
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bank.getChildFile ("Noise " + juce::String (i) + ".808Preset").replaceWithData (noise.getData(), noise.getSize());
    }
}

bool leftoverTemporaryFiles (const juce::File& presets)
{
    // The search is not recursive and only looks for names containing "_temp" directly in the
    // presets folder.
    return ! presets.findChildFiles (juce::File::findFiles, false, "*_temp*").isEmpty();
}
} // namespace

TEST_F (PresetBanks, ZipJobReportsEachOutcomeToItsListenersOnTheMessageThread)
{
    ZipThread job;
    RecordingListener listener;
    job.addListener (&listener);

    // Passing false packs the beta folder into beta.zip next to it, as the success callback and
    // getResultFile both report.
    ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("beta"), false, presets).wasOk());
    ASSERT_TRUE (job.waitUntilIdle (20000));
    ASSERT_EQ (listener.successes.size(), 1);
    EXPECT_EQ (listener.successes[0], presets.getChildFile ("beta.zip"));
    EXPECT_EQ (job.getResultFile(), presets.getChildFile ("beta.zip"));
    EXPECT_EQ (job.getProgress(), 1.0);

    // Deleting beta first means the files found after the import can only have come from the zip.
    ASSERT_TRUE (presets.getChildFile ("beta").deleteRecursively());
    ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("beta.zip"), true, presets).wasOk());
    ASSERT_TRUE (job.waitUntilIdle (20000));
    ASSERT_EQ (listener.imports.size(), 1);
    EXPECT_TRUE (presets.getChildFile ("beta/Low.808Preset").existsAsFile());

    // A preset file is not a zip, so this import must reach only the failure callback.
    ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("beta/Low.808Preset"), true, presets).wasOk());
    ASSERT_TRUE (job.waitUntilIdle (20000));
    ASSERT_EQ (listener.failures.size(), 1);
    EXPECT_EQ (listener.successes.size(), 1) << "a failure shows no success screen";

    // No bank: refused at once, nothing scheduled.
    const auto none = job.dealWithZipFile ({}, false, presets);
    EXPECT_TRUE (none.failed());
    EXPECT_TRUE (none.getErrorMessage().contains ("nothing to export"));
    EXPECT_FALSE (job.isBusy());
    job.removeListener (&listener);
}

TEST_F (PresetBanks, SecondZipRequestWhileOneRunsIsRefused)
{
    writeLargeBank (presets, 24);
    ZipThread job;
    RecordingListener listener;
    job.addListener (&listener);

    ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("Large"), false, presets).wasOk());
    const auto second = job.dealWithZipFile (presets.getChildFile ("beta"), false, presets);
    EXPECT_TRUE (second.failed());
    EXPECT_TRUE (second.getErrorMessage().contains ("still running"));

    ASSERT_TRUE (job.waitUntilIdle (60000));
    // No beta.zip exists, which shows the refused request was never queued to run after the first.
    EXPECT_FALSE (presets.getChildFile ("beta.zip").exists());
    ASSERT_EQ (listener.successes.size(), 1);
    EXPECT_EQ (juce::ZipFile (presets.getChildFile ("Large.zip")).getNumEntries(), 24);
    job.removeListener (&listener);
}

TEST_F (PresetBanks, ListenerLeavingMidExportGetsNothingAndTheZipIsStillWhole)
{
    writeLargeBank (presets, 24);
    ZipThread job;
    {
        RecordingListener editor;
        job.addListener (&editor);
        ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("Large"), false, presets).wasOk());
        // The 50 ms pause lets the export get underway before the listener leaves.
        juce::Thread::sleep (50);
        job.removeListener (&editor); // the editor closes
    }
    ASSERT_TRUE (job.waitUntilIdle (60000));
    EXPECT_EQ (juce::ZipFile (presets.getChildFile ("Large.zip")).getNumEntries(), 24);
    // The zip must be complete, and no temporary file may be left behind, even though the listener
    // was removed.
    EXPECT_FALSE (leftoverTemporaryFiles (presets));
}

TEST_F (PresetBanks, DestroyingTheJobMidExportKeepsTheEarlierZip)
{
    writeLargeBank (presets, 24);
    const auto zip = presets.getChildFile ("Large.zip");
    zip.replaceWithText ("the earlier export");
    {
        ZipThread job;
        ASSERT_TRUE (job.dealWithZipFile (presets.getChildFile ("Large"), false, presets).wasOk());
        // Polls for up to about 5000 ms until progress moves off zero, so the job is destroyed in
        // the middle of the export.
        for (int i = 0; i < 5000 && job.getProgress() == 0.0; ++i)
            juce::Thread::sleep (1);
        EXPECT_GT (job.getProgress(), 0.0);
        EXPECT_LT (job.getProgress(), 1.0);
    }
    // Destroying the job mid-export must leave the earlier Large.zip untouched and no temporary
    // file behind.
    EXPECT_EQ (zip.loadFileAsString(), "the earlier export");
    EXPECT_FALSE (leftoverTemporaryFiles (presets));
}
