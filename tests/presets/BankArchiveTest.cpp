/*
 * Tests BankArchive, which checks zip entry names, exports one bank of the presets folder to a zip
 * and imports zips back into it. Helpers build zips from name and text pairs, list an archive's
 * entry names in sorted order, and stream a long run of zeros without holding it in memory.
 * Exports are checked for their entries, for leaving an earlier zip in place when stopped, and for
 * refusing empty or unknown banks. Imports are checked for refusing archives with escaping paths,
 * links, too many entries, oversized or damaged content before writing anything, for never
 * overwriting, for skipping macOS archiver clutter and for taking back what they moved on failure.
 * One progress value and one stop check that never stops are shared by the calls.
 */
#include "PresetFixture.h"

#include "BankArchive.h"

using testsupport::PresetBanks;

namespace
{
/** Counts up to a length of zeros without holding them: a size bomb's payload. */
class ZeroStream final : public juce::InputStream
{
public:
    explicit ZeroStream (juce::int64 length) : total (length) {}
    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    // Fills dest with zeros for at most the bytes left: with total 10, position 8 and n 4, count
    // is 2 and position becomes 10, after which isExhausted is true.
    int read (void* dest, int n) override
    {
        const auto count = (int) juce::jmin ((juce::int64) n, total - position);
        std::memset (dest, 0, (size_t) count);
        position += count;
        return count;
    }
    juce::int64 getPosition() override { return position; }
    // Any position is accepted and reported as a success.
    bool setPosition (juce::int64 p) override { position = p; return true; }

private:
    juce::int64 total, position = 0;
};

struct ZipEntry
{
    juce::String name;
    juce::String text;
};

// Each entry is stored at compression level 0 with the current time as its date.
juce::File writeZip (const juce::File& zip, const std::vector<ZipEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true), 0, e.name,
                          juce::Time::getCurrentTime());
    juce::FileOutputStream out (zip);
    out.truncate();
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return zip;
}

// sort (false) sorts case-sensitively, so the lists compared against in the tests are in a fixed
// order.
juce::StringArray entryNames (const juce::File& zipFile)
{
    juce::ZipFile zip (zipFile);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}

// Shared by every export and import call; one test reads it after an export to see it reached 1.0.
std::atomic<double> progress { 0.0 };
const BankArchive::StopCheck neverStop = [] { return false; };
} // namespace

TEST (BankArchiveEntries, OnlyPresetsFavouritesAndLfoShapesInsideABankAreAccepted)
{
    // Accepted names are a bank folder holding a .808Preset file (extension in any case), a
    // Favourites sub-bank holding one, a bank's LFOs folder holding a .wav, and the folder entries
    // for those levels. Refused are top-level files, . and .. segments, absolute or drive paths,
    // backslashes, empty segments, leading spaces, a reserved device name, wrong extensions or
    // places, deeper folders and the empty name.
    const std::pair<const char*, bool> cases[] = {
        { "Bass/Deep.808Preset", true },
        { "Bass/deep.808preset", true },
        { "Favourites/Bass/Deep.808Preset", true },
        { "Bass/LFOs/Wobble.wav", true },
        { "Vol.2/Deep.808Preset", true },
        { "Bass/", true },
        { "Bass/LFOs/", true },
        { "Favourites/Bass/", true },
        { "Deep.808Preset", false },                 // a file at the top
        { "../Deep.808Preset", false },
        { "Bass/../../Deep.808Preset", false },
        { "Bass/./Deep.808Preset", false },
        { "/etc/Deep.808Preset", false },
        { "C:/Bass/Deep.808Preset", false },
        { "Bass\\Deep.808Preset", false },
        { "Bass//Deep.808Preset", false },
        { "Bass/Deep.txt", false },
        { "Bass/Sub/Deep.808Preset", false },
        { "Favourites/Deep.808Preset", false },
        { "Favourites/Bass/LFOs/Wobble.wav", false },
        { "Bass/LFOs/Wobble.808Preset", false },
        { "CON/Deep.808Preset", false },
        { " Bass/Deep.808Preset", false },
        { "Bass/a/b/", false },
        { "", false },
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ (BankArchive::whyEntryRefused (name).isEmpty(), accepted) << name;
}

TEST_F (PresetBanks, ExportedBankComesBackIdenticalAfterItWasDeleted)
{
    const auto bank = presets.getChildFile ("beta");
    bank.getChildFile ("LFOs").createDirectory();
    bank.getChildFile ("LFOs/Wobble.wav").replaceWithText ("RIFF not really");
    bank.getChildFile ("notes.txt").replaceWithText ("stays at home");
    // A symbolic link to another bank's preset sits in the bank; the entry list below shows it is
    // not exported, and neither is notes.txt.
    juce::File::createSymbolicLink (bank.getChildFile ("Linked.808Preset"),
                                    presets.getChildFile ("gamma/Zed.808Preset").getFullPathName(), true);

    juce::File zip;
    ASSERT_TRUE (BankArchive::exportBank (presets, "beta", progress, neverStop, zip).wasOk());
    EXPECT_EQ (zip, presets.getChildFile ("beta.zip"));
    EXPECT_EQ (progress.load(), 1.0);
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "beta/Bass 2.808Preset", "beta/Bass.808Preset",
                                                      "beta/LFOs/Wobble.wav", "beta/Low.808Preset" }));

    const auto saved = contentFolder.getChildFile ("saved-bank");
    // A copy is kept so the files brought back by the import can be compared byte for byte.
    ASSERT_TRUE (bank.copyDirectoryTo (saved));
    ASSERT_TRUE (bank.deleteRecursively());

    juce::String summary;
    ASSERT_TRUE (BankArchive::importZip (zip, presets, progress, neverStop, summary).wasOk());
    EXPECT_TRUE (summary.contains ("beta")) << summary;
    for (const auto* name : { "Bass.808Preset", "Bass 2.808Preset", "Low.808Preset", "LFOs/Wobble.wav" })
        EXPECT_TRUE (bank.getChildFile (name).hasIdenticalContentTo (saved.getChildFile (name))) << name;
    EXPECT_FALSE (bank.getChildFile ("notes.txt").exists());
    // No staging folder named .bank-import is left beside the presets folder.
    EXPECT_TRUE (presets.getParentDirectory().findChildFiles (juce::File::findDirectories, false, ".bank-import*").isEmpty());
}

TEST_F (PresetBanks, ExportKeepsFavouriteSubBanksAndDottedBankNames)
{
    writePreset ("Vol.2", "Deep", 0.5f);
    auto library = makeLibrary ("beta", "");
    // Marks one beta preset as a favourite; the export shows it is Bass 2, filed under
    // Favourites/beta.
    ASSERT_TRUE (library->toggleFavourite (1).wasOk());

    juce::File zip;
    ASSERT_TRUE (BankArchive::exportBank (presets, "Favourites", progress, neverStop, zip).wasOk());
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "Favourites/beta/Bass 2.808Preset" }));
    // The dot in the bank name is kept whole: the zip is Vol.2.zip and its entries sit under
    // Vol.2.
    ASSERT_TRUE (BankArchive::exportBank (presets, "Vol.2", progress, neverStop, zip).wasOk());
    EXPECT_EQ (zip.getFileName(), "Vol.2.zip");
    EXPECT_EQ (entryNames (zip), juce::StringArray ({ "Vol.2/Deep.808Preset" }));
}

TEST_F (PresetBanks, ExportNeverLeavesHalfAZip)
{
    const auto zip = presets.getChildFile ("beta.zip");
    zip.replaceWithText ("the earlier export");

    // Stopped part-way: the earlier zip stays and no temporary file is left.
    int reads = 0;
    // Returns true from the fourth call on, so the export is stopped after three checks.
    const BankArchive::StopCheck stopSoon = [&reads] { return ++reads > 3; };
    juce::File written;
    const auto stopped = BankArchive::exportBank (presets, "beta", progress, stopSoon, written);
    EXPECT_TRUE (stopped.failed());
    // A stopped export reports no written file.
    EXPECT_EQ (written, juce::File());
    EXPECT_EQ (zip.loadFileAsString(), "the earlier export");
    // The earlier zip is the only file at the top of presets, so no temporary file was left
    // behind.
    EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // Complete: replaced.
    ASSERT_TRUE (BankArchive::exportBank (presets, "beta", progress, neverStop, written).wasOk());
    // The completed export replaced the text file with a zip of beta's three presets.
    EXPECT_EQ (entryNames (zip).size(), 3);

    // Nothing to export: no bank, an unknown bank, a name that leaves the folder, an empty bank.
    presets.getChildFile ("empty").createDirectory();
    // The empty name names no bank, missing is unknown, ../beta leaves the folder, and empty has
    // no files.
    for (const auto* bank : { "", "missing", "../beta", "empty" })
    {
        const auto result = BankArchive::exportBank (presets, bank, progress, neverStop, written);
        EXPECT_TRUE (result.failed()) << bank;
        EXPECT_TRUE (result.getErrorMessage().contains ("nothing to export")) << bank;
    }
    EXPECT_FALSE (presets.getChildFile ("empty.zip").exists());
}

TEST_F (PresetBanks, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    const auto scratch = contentFolder.getChildFile ("scratch");
    scratch.createDirectory();
    // Each archive carries this valid entry too, so the added entry alone is what gets the archive
    // refused.
    const auto good = ZipEntry { "Fresh/Good.808Preset", "<PluginState/>" };

    std::vector<std::pair<juce::String, juce::File>> zips;
    const auto add = [&] (const juce::String& what, const std::vector<ZipEntry>& entries)
    {
        // Archives are numbered by their place in the list: 0.zip, 1.zip and so on.
        zips.push_back ({ what, writeZip (scratch.getChildFile (juce::String ((int) zips.size()) + ".zip"), entries) });
    };
    add ("escaping", { good, { "../Escaped.808Preset", "x" } });
    add ("deeply escaping", { good, { "Fresh/../../../Escaped.808Preset", "x" } });
    add ("absolute", { good, { "/tmp/Escaped.808Preset", "x" } });
    add ("backslash", { good, { "Fresh\\..\\..\\Escaped.808Preset", "x" } });
    add ("file at the root", { good, { "Init.808Preset", "x" } });
    add ("not a preset", { good, { "Fresh/run.sh", "x" } });
    // The same entry name appears twice.
    add ("twice", { good, good });

    {
        const auto target = scratch.getChildFile ("secret.808Preset");
        target.replaceWithText ("secret");
        const auto link = scratch.getChildFile ("link");
        // The archive holds an entry built from a symbolic link to secret.808Preset, next to the
        // valid entry.
        ASSERT_TRUE (juce::File::createSymbolicLink (link, target.getFullPathName(), true));
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("<PluginState/>", 14, true), 0, good.name, juce::Time::getCurrentTime());
        builder.addFile (link, 0, "Fresh/Link.808Preset");
        const auto zip = scratch.getChildFile ("link.zip");
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
        zips.push_back ({ "link", zip });
    }
    {
        std::vector<ZipEntry> many;
        // 20000 entries whose names would each be accepted alone.
        for (int i = 0; i < 20000; ++i)
            many.push_back ({ "Fresh/P" + juce::String (i) + ".808Preset", "x" });
        add ("20 000 entries", many);
    }
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("<PluginState/>", 14, true), 0, good.name, juce::Time::getCurrentTime());
        // 100 << 20 bytes, that is 100 MiB of zeros, compressed at level 9 so the archive stays
        // under 1 MiB on disk.
        builder.addEntry (new ZeroStream ((juce::int64) 100 << 20), 9, "Fresh/Bomb.808Preset", juce::Time::getCurrentTime());
        const auto zip = scratch.getChildFile ("bomb.zip");
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
        EXPECT_LT (zip.getSize(), 1 << 20) << "small on disk";
        zips.push_back ({ "size bomb", zip });
    }
    {
        const auto zip = scratch.getChildFile ("damaged.zip");
        writeZip (zip, { good });
        juce::MemoryBlock bytes;
        zip.loadFileAsData (bytes);
        // Only the first half of the bytes is kept, so the end of the archive is lost.
        zip.replaceWithData (bytes.getData(), bytes.getSize() / 2);
        zips.push_back ({ "cut off", zip });
    }
    // A preset text file passed as an archive.
    zips.push_back ({ "not a zip", presets.getChildFile ("beta/Bass.808Preset") });
    zips.push_back ({ "missing", scratch.getChildFile ("missing.zip") });

    // Every refused import must leave the whole content folder exactly as in this snapshot.
    const auto before = contentSnapshot();
    for (const auto& [what, zip] : zips)
    {
        SCOPED_TRACE (what);
        juce::String summary;
        const auto result = BankArchive::importZip (zip, presets, progress, neverStop, summary);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("was not imported")) << result.getErrorMessage();
        EXPECT_EQ (contentSnapshot(), before);
    }
    // No file was written outside the folders through an escaping path.
    EXPECT_FALSE (contentFolder.getParentDirectory().getChildFile ("Escaped.808Preset").exists());
    EXPECT_FALSE (juce::File ("/tmp/Escaped.808Preset").exists());
}

TEST_F (PresetBanks, ImportNeverOverwritesAndReportsWhatItKept)
{
    const auto zip = writeZip (contentFolder.getChildFile ("in.zip"),
                               { { "beta/Bass.808Preset", "imported" },
                                 { "beta/New.808Preset", "<PluginState/>" },
                                 { "Favourites/beta/New.808Preset", "<PluginState/>" } });
    const auto existing = presets.getChildFile ("beta/Bass.808Preset").loadFileAsString();

    juce::String summary;
    ASSERT_TRUE (BankArchive::importZip (zip, presets, progress, neverStop, summary).wasOk());
    EXPECT_EQ (presets.getChildFile ("beta/Bass.808Preset").loadFileAsString(), existing);
    EXPECT_TRUE (presets.getChildFile ("beta/New.808Preset").existsAsFile());
    EXPECT_TRUE (presets.getChildFile ("Favourites/beta/New.808Preset").existsAsFile());
    // beta/New and Favourites/beta/New are the two new files; Bass was already there and keeps its
    // own text.
    EXPECT_TRUE (summary.contains ("2 new files")) << summary;
    EXPECT_TRUE (summary.contains ("1 already there")) << summary;
}

TEST_F (PresetBanks, ImportLeavesOutWhatAMacArchiverAddsAndUnpacksTheBank)
{
    const auto zip = writeZip (contentFolder.getChildFile ("from-a-mac.zip"),
                               { { "__MACOSX/", "" },
                                 { "__MACOSX/Fresh/._Good.808Preset", "resource fork" },
                                 { "Fresh/.DS_Store", "folder settings" },
                                 { "Fresh/._Good.808Preset", "resource fork" },
                                 { "Fresh/Good.808Preset", "<PluginState/>" } });
    juce::String summary;
    const auto result = BankArchive::importZip (zip, presets, progress, neverStop, summary);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Only Fresh/Good.808Preset counts as new; the __MACOSX, .DS_Store and ._ entries are skipped.
    EXPECT_TRUE (summary.contains ("1 new file")) << summary;
    EXPECT_TRUE (presets.getChildFile ("Fresh/Good.808Preset").existsAsFile());
    for (const auto* clutter : { "__MACOSX", "Fresh/.DS_Store", "Fresh/._Good.808Preset" })
        EXPECT_FALSE (presets.getChildFile (clutter).exists()) << clutter;

    // Clutter alone is no bank.
    const auto onlyClutter = writeZip (contentFolder.getChildFile ("clutter.zip"), { { "__MACOSX/Fresh/._A.808Preset", "x" } });
    // An archive of clutter alone has nothing left to import and fails.
    EXPECT_TRUE (BankArchive::importZip (onlyClutter, presets, progress, neverStop, summary).failed());
}

TEST_F (PresetBanks, ImportThatCannotFinishTakesBackWhatItMoved)
{
    // "Zulu" is taken by a file, so its preset cannot be placed; "Alpha2" must not stay behind.
    presets.getChildFile ("Zulu").replaceWithText ("in the way");
    const auto zip = writeZip (contentFolder.getChildFile ("in.zip"),
                               { { "Alpha2/A.808Preset", "<PluginState/>" }, { "Zulu/Z.808Preset", "<PluginState/>" } });
    // The snapshot must match after the failure, so anything placed for Alpha2 has to be removed
    // again.
    const auto before = contentSnapshot();
    juce::String summary;
    EXPECT_TRUE (BankArchive::importZip (zip, presets, progress, neverStop, summary).failed());
    EXPECT_EQ (contentSnapshot(), before);
}

TEST_F (PresetBanks, ReadOnlyPresetsFolderRefusesImportAndExport)
{
    // When the process can write despite permissions, as root can, a read-only folder proves
    // nothing.
    if (testsupport::permissionsAreIgnored (contentFolder))
        GTEST_SKIP() << "running with permission to write anywhere";

    const auto zip = writeZip (contentFolder.getChildFile ("in.zip"), { { "Fresh/A.808Preset", "<PluginState/>" } });
    ::chmod (presets.getFullPathName().toRawUTF8(), 0555);
    // With presets set to 0555 neither import nor export may change anything; write permission is
    // given back after the checks.
    const auto before = contentSnapshot();

    juce::String summary;
    juce::File written;
    EXPECT_TRUE (BankArchive::importZip (zip, presets, progress, neverStop, summary).failed());
    EXPECT_TRUE (BankArchive::exportBank (presets, "beta", progress, neverStop, written).failed());
    EXPECT_EQ (contentSnapshot(), before);
    ::chmod (presets.getFullPathName().toRawUTF8(), 0755);
}
