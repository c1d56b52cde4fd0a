/*
 * Packs a bank folder into a zip and unpacks such a zip into the presets folder. The same name
 * rule, whyEntryRefused, decides what an export stores and what an import accepts, so an exported
 * bank passes the import's name checks. An export streams each file through CountingFileStream,
 * which opens files lazily and reports progress, into a temporary file that replaces the earlier
 * zip only when it is complete. An import judges every entry and every limit first, unpacks into a
 * hidden staging folder, then moves new files into place and takes those moves back if one fails;
 * the staging folder is deleted on every return once it exists.
 */
#include "BankArchive.h"

#include "corvane_lib/util/SafeNames.h"

#include <set>

namespace BankArchive
{
namespace
{
/** Zip entries date from 1980 on; the framework's writer shifts a negative year offset (UB) for
    anything older, such as a file whose time was lost in a copy. */
juce::Time timeStorableInZip (juce::Time t)
{
    // Month 0 is January, so any earlier time, including a zero one, becomes midnight local time
    // on 1 January 1980.
    const juce::Time earliest (1980, 0, 1, 0, 0);
    return t < earliest ? earliest : t;
}
} // namespace

namespace
{
// Matched ignoring case, so "Deep.808PRESET" counts as a preset.
const juce::String presetSuffix (".808Preset");
const juce::String favouritesFolderName ("Favourites");
const juce::String lfoFolderName ("LFOs");

/** Reads a file only once the archive writer gets to it (a bank may hold thousands, more than
    may be open at once), counts what was read for the progress, and runs dry when asked to stop. */
class CountingFileStream final : public juce::InputStream
{
public:
    // One counter is shared by every stream of an export: total is the sum of all file sizes and
    // done is the bytes read so far across all of them.
    struct Counter
    {
        std::atomic<double>& progress;
        const StopCheck& shouldStop;
        juce::int64 total = 0;
        juce::int64 done = 0;
    };

    CountingFileStream (juce::File f, Counter& c) : file (std::move (f)), counter (c) {}

    juce::int64 getTotalLength() override { return file.getSize(); }

    // Reporting exhaustion once a stop is asked for makes the writer end the entry. Asking about a
    // file that has not been read yet opens it.
    bool isExhausted() override
    {
        if (finished || counter.shouldStop())
            return true;
        return open() && in->isExhausted();
    }

    // Gives 0 once finished or stopped and -1 when the file cannot be opened.
    int read (void* destination, int maxBytes) override
    {
        if (finished || counter.shouldStop())
            return 0;
        if (! open())
            return -1;

        const auto n = in->read (destination, maxBytes);
        // End of file or a read error: the file is closed at once, so only the file being read is
        // held open.
        if (n <= 0)
        {
            finished = true;
            in.reset();
            return n;
        }

        counter.done += n;
        // Capped at 0.99 so that 1 means the whole export succeeded. With total 1000: done 500
        // gives 0.5, done 1000 gives 0.99.
        if (counter.total > 0)
            counter.progress.store (juce::jmin (0.99, (double) counter.done / (double) counter.total));
        // Closing right after the last byte, not on the next call, releases the handle as early as
        // possible.
        if (in->isExhausted())
        {
            finished = true;
            in.reset();
        }
        return n;
    }

    // Reports 0 before the file is opened and again once it is closed.
    juce::int64 getPosition() override { return in != nullptr ? in->getPosition() : 0; }
    bool setPosition (juce::int64 pos) override { return open() && in->setPosition (pos); }

private:
    // Opens the file at most once. A failed open marks the stream finished, so the file is not
    // tried again and the stream reads as empty.
    bool open()
    {
        if (in == nullptr && ! finished)
        {
            in = std::make_unique<juce::FileInputStream> (file);
            if (in->failedToOpen())
            {
                in.reset();
                finished = true;
                return false;
            }
        }
        return in != nullptr;
    }

    juce::File file;
    Counter& counter;
    std::unique_ptr<juce::FileInputStream> in;
    bool finished = false;
};

juce::String zipName (const juce::File& zip)
{
    // The file name in quotes, for messages.
    return "\"" + zip.getFileName() + "\"";
}

/** What a Mac's archiver puts beside the files it packs (resource forks under "__MACOSX", "._"
    twins, folder settings): never part of a bank, so an import leaves it out rather than refusing
    the bank over it. */
bool isMacArchiveClutter (const juce::String& entryName)
{
    // The trailing slash is trimmed so that the folder entry "__MACOSX/" matches too.
    // "Bass/._Deep.808Preset" is clutter because its last part starts with "._".
    const auto path = entryName.trimCharactersAtEnd ("/");
    const auto last = path.fromLastOccurrenceOf ("/", false, false);
    return path == "__MACOSX" || path.startsWith ("__MACOSX/") || last == ".DS_Store" || last.startsWith ("._");
}

/** Removes files moved into the presets folder and the folders made for them, newest first. */
void undoMoves (const juce::Array<juce::File>& moved, const juce::Array<juce::File>& createdFolders)
{
    // Newest first: files go before folders, and a deeper folder goes before its parent
    // (makeFolder records parents first), so each folder is empty when its turn comes.
    for (int i = moved.size(); --i >= 0;)
        moved.getReference (i).deleteFile();
    for (int i = createdFolders.size(); --i >= 0;)
        createdFolders.getReference (i).deleteFile();
}

/** Creates folder and any missing parents below root, remembering each one it made. */
bool makeFolder (const juce::File& folder, const juce::File& root, juce::Array<juce::File>& created)
{
    // Recurses upward, so parents are made and recorded before their children. The root itself,
    // any path outside it, and a path that exists but is not a folder are all refused.
    if (folder.isDirectory())
        return true;
    if (folder == root || ! folder.isAChildOf (root) || folder.exists())
        return false;
    if (! makeFolder (folder.getParentDirectory(), root, created))
        return false;
    if (folder.createDirectory().failed())
        return false;
    created.add (folder);
    return true;
}
} // namespace

//==============================================================================
juce::String whyEntryRefused (const juce::String& entryName)
{
    // Checks run cheapest first and the first failing one gives the reason. Whole-name checks come
    // before the per-part checks.
    if (entryName.isEmpty())
        return "an entry has no name";
    if (entryName.containsChar ('\\'))
        return "an entry name contains a backslash";
    if (entryName.startsWithChar ('/') || entryName.containsChar (':'))
        return "an entry has an absolute path";

    // The slash of a folder entry is dropped before splitting, so "Bass/" splits to the one part
    // "Bass".
    const auto isFolder = entryName.endsWithChar ('/');
    auto parts = juce::StringArray::fromTokens (isFolder ? entryName.dropLastCharacters (1) : entryName, "/", {});
    for (const auto& part : parts)
    {
        if (part == ".." || part == ".")
            return "an entry leads out of its folder";
        if (part.isEmpty() || part != part.trim())
            return "an entry name has an empty or padded part";
        if (const auto why = corvane::SafeNames::whyRefused (part); why.isNotEmpty())
            return "an entry name cannot be used (" + why + ")";
    }

    const auto inFavourites = parts[0] == favouritesFolderName;
    if (isFolder)
    {
        // The accepted folders are "Bass/", "Favourites/Bass/" and "Bass/LFOs/"; any deeper folder
        // is refused.
        const auto fits = parts.size() == 1 || (parts.size() == 2 && (inFavourites || parts[1] == lfoFolderName));
        return fits ? juce::String() : "the archive holds folders that are not banks";
    }

    // A file needs at least a bank folder above it.
    if (parts.size() == 1)
        return "a file at the top of the archive is not inside a bank";

    const auto& fileName = parts[parts.size() - 1];
    const auto isPreset = fileName.endsWithIgnoreCase (presetSuffix);
    // "Bass/Deep.808Preset" passes. "Favourites/Deep.808Preset" does not, because Favourites only
    // holds bank folders.
    if (parts.size() == 2 && isPreset && ! inFavourites)
        return {};
    // "Favourites/Bass/Deep.808Preset": a favourite copy keeps its bank's folder.
    if (parts.size() == 3 && isPreset && inFavourites)
        return {};
    // "Bass/LFOs/Wobble.wav" passes. A .wav under Favourites, or in any other subfolder, falls
    // through to the refusal.
    if (parts.size() == 3 && parts[1] == lfoFolderName && ! inFavourites && fileName.endsWithIgnoreCase (".wav"))
        return {};
    return "the archive holds files that are not presets, favourites or LFO shapes";
}

juce::File zipFileFor (const juce::File& presetsFolder, const juce::String& bankName)
{
    // "Bass" becomes presetsFolder/Bass.zip, beside the bank folder.
    return presetsFolder.getChildFile (bankName + ".zip");
}

//==============================================================================
juce::Result exportBank (const juce::File& presetsFolder, const juce::String& bankName,
                         std::atomic<double>& progress, const StopCheck& shouldStop, juce::File& written)
{
    // Cleared first so that any failure leaves written empty.
    written = juce::File();
    progress.store (0.0);

    juce::File bankFolder;
    // An empty name, a name SafeNames refuses, or a bank that is not a folder ends the export
    // before anything is opened or written.
    if (bankName.isEmpty() || corvane::SafeNames::childFile (presetsFolder, bankName, {}, bankFolder).failed()
        || ! bankFolder.isDirectory())
        return juce::Result::fail ("There is no bank to export: nothing to export.");

    CountingFileStream::Counter counter { progress, shouldStop };
    juce::ZipFile::Builder builder;
    int entries = 0;

    // Only what an import accepts goes in, so every exported bank can come back; links are
    // neither followed nor stored.
    for (const auto& entry : juce::RangedDirectoryIterator (bankFolder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink())
            continue;
        // Stored relative to the presets folder, so each entry starts with the bank's folder name,
        // such as "Bass/Deep.808Preset". Windows separators are turned into '/'.
        const auto stored = file.getRelativePathFrom (presetsFolder).replaceCharacter ('\\', '/');
        // Files that an import would refuse are left out without a message.
        if (whyEntryRefused (stored).isNotEmpty())
            continue;
        // All sizes are summed before writing starts, so progress has its full denominator from
        // the first byte.
        counter.total += file.getSize();
        // The builder takes the stream and reads it only when it writes this entry, so no file is
        // open before its turn. Level 5 compression.
        builder.addEntry (new CountingFileStream (file, counter), 5, stored, timeStorableInZip (file.getLastModificationTime()));
        ++entries;
    }

    // Also reached when the folder holds only files the name rule leaves out.
    if (entries == 0)
        return juce::Result::fail ("The bank \"" + bankName + "\" holds no presets: nothing to export.");

    const auto zip = zipFileFor (presetsFolder, bankName);
    // The temporary file sits beside the target and is deleted when this object goes out of scope,
    // unless it has replaced the target.
    juce::TemporaryFile temp (zip);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (out.failedToOpen())
            return juce::Result::fail (zipName (zip) + " could not be written: " + out.getStatus().getErrorMessage());
        // No progress object is passed here because the streams report progress themselves.
        const auto wrote = builder.writeToStream (out, nullptr);
        out.flush();
        // Checked before the write result: a stopped export makes the streams run dry, and that
        // must be reported as a stop, not as a write failure.
        if (shouldStop())
            return juce::Result::fail ("The export of \"" + bankName + "\" was stopped.");
        if (! wrote || out.getStatus().failed())
            return juce::Result::fail (zipName (zip) + " could not be written completely.");
    }

    // The earlier zip is only touched here, once a complete archive exists.
    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail (zipName (zip) + " could not replace the earlier file.");

    written = zip;
    progress.store (1.0);
    return juce::Result::ok();
}

//==============================================================================
juce::Result importZip (const juce::File& zipFile, const juce::File& presetsFolder,
                        std::atomic<double>& progress, const StopCheck& shouldStop,
                        juce::String& summary, const Limits& limits)
{
    // Cleared first so a refused import leaves summary empty.
    summary.clear();
    progress.store (0.0);
    const auto refused = [&zipFile] (const juce::String& why)
    {
        return juce::Result::fail (zipName (zipFile) + " was not imported: " + why + ".");
    };

    if (! zipFile.existsAsFile())
        return refused ("the file cannot be read");

    juce::ZipFile zip (zipFile);
    const auto numEntries = zip.getNumEntries();
    // juce::ZipFile finds no entries both in a file that is not a zip and in an empty archive.
    if (numEntries == 0)
        return refused ("it is not a zip file, or it is empty");
    // The entry count is limited before any entry is examined.
    if (numEntries > limits.maxEntries)
        return refused ("it holds more than " + juce::String (limits.maxEntries) + " entries");

    // Every entry is judged before a single byte is written.
    juce::int64 totalBytes = 0;
    // Duplicate names are caught here. Clutter is skipped before this check, so it never counts as
    // a duplicate or against the size limits.
    std::set<juce::String> names;
    juce::Array<int> fileEntries;
    for (int i = 0; i < numEntries; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (isMacArchiveClutter (entry->filename))
            continue;
        if (const auto why = whyEntryRefused (entry->filename); why.isNotEmpty())
            return refused (why + " (" + entry->filename.substring (0, 80) + ")");
        if (entry->isSymbolicLink)
            return refused ("it holds a link (" + entry->filename + ")");
        if (! names.insert (entry->filename).second)
            return refused ("it holds " + entry->filename + " twice");
        // Folder entries pass the name, link and duplicate checks but are not unpacked; their
        // folders are made for the files below them.
        if (entry->filename.endsWithChar ('/'))
            continue;
        // A negative declared size is refused together with an oversized one.
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > limits.maxEntryBytes)
            return refused (entry->filename + " is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxEntryBytes));
        totalBytes += entry->uncompressedSize;
        // Totals count only files. With the default limits of 64 MiB per entry and 1 GiB in all,
        // sixteen full-size entries make exactly 1 GiB and pass, and a seventeenth is refused.
        if (totalBytes > limits.maxTotalBytes)
            return refused ("it unpacks to more than " + juce::File::descriptionOfSizeInBytes (limits.maxTotalBytes));
        fileEntries.add (i);
    }
    // Reached when the archive holds only folders or clutter.
    if (fileEntries.isEmpty())
        return refused ("it holds no presets");

    if (! presetsFolder.isDirectory() && presetsFolder.createDirectory().failed())
        return refused (presetsFolder.getFullPathName() + " cannot be created");

    // Unpacked beside the presets folder (same disk, so the files move rather than copy), and
    // hidden so that no half-unpacked bank is ever listed.
    const auto staging = presetsFolder.getParentDirectory().getNonexistentChildFile (".bank-import", {}, false);
    // The staging folder's name comes from getNonexistentChildFile, so an earlier leftover is
    // never reused.
    if (staging.createDirectory().failed())
        return refused (staging.getParentDirectory().getFullPathName() + " is not writable");
    // Its destructor deletes the staging folder on every return from here on, whether the import
    // succeeds or is refused.
    const struct RemoveStaging
    {
        juce::File folder;
        ~RemoveStaging() { folder.deleteRecursively(); }
    } removeStaging { staging };

    juce::int64 unpacked = 0;
    juce::HeapBlock<char> buffer (65536);
    for (auto index : fileEntries)
    {
        const auto* entry = zip.getEntry (index);
        // Entry names have already passed whyEntryRefused, so each target stays inside the staging
        // folder.
        const auto target = staging.getChildFile (entry->filename);
        if (target.getParentDirectory().createDirectory().failed())
            return refused ("it cannot be unpacked into " + staging.getFullPathName());

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr)
            return refused ("it is damaged (" + entry->filename + ")");

        juce::FileOutputStream out (target);
        if (out.failedToOpen())
            return refused ("it cannot be unpacked into " + staging.getFullPathName());

        // The declared size is a claim: never unpack more than it, and refuse an entry that
        // holds more or less.
        juce::int64 remaining = entry->uncompressedSize;
        // Each read asks for at most what is still declared, so no more than the declared size is
        // ever written. 100000 declared bytes are read as 65536 and then 34464.
        while (remaining > 0)
        {
            if (shouldStop())
                return refused ("the import was stopped");
            const auto n = in->read (buffer, (int) juce::jmin ((juce::int64) 65536, remaining));
            if (n <= 0)
                return refused ("it is damaged (" + entry->filename + ")");
            if (! out.write (buffer, (size_t) n))
                return refused ("it cannot be unpacked into " + staging.getFullPathName());
            remaining -= n;
            unpacked += n;
            // Unpacking fills progress from 0 to 0.9; the value becomes 1 only after every move is
            // done.
            progress.store (0.9 * (double) unpacked / (double) juce::jmax ((juce::int64) 1, totalBytes));
        }
        // One extra byte after the declared size means the entry holds more than it claims.
        if (! in->isExhausted() && in->read (buffer, 1) > 0)
            return refused (entry->filename + " holds more than it says");
        // Flushed and checked before the next entry, so a full disk is noticed here rather than
        // after the move.
        out.flush();
        if (out.getStatus().failed())
            return refused ("it cannot be unpacked into " + staging.getFullPathName());
    }

    // Into place: new files only; one that cannot be moved takes back every earlier move.
    juce::Array<juce::File> moved, createdFolders;
    juce::StringArray banks;
    int kept = 0;
    for (auto index : fileEntries)
    {
        const auto& name = zip.getEntry (index)->filename;
        const auto target = presetsFolder.getChildFile (name);
        // The first part of the path names the bank. A favourite copy lists "Favourites" among the
        // banks in the summary.
        banks.addIfNotAlreadyThere (name.upToFirstOccurrenceOf ("/", false, false));
        // An existing file is never overwritten; it is counted in kept.
        if (target.exists())
        {
            ++kept;
            continue;
        }
        if (! makeFolder (target.getParentDirectory(), presetsFolder, createdFolders)
            || ! staging.getChildFile (name).moveFileTo (target))
        {
            // Removes every file moved so far and every folder made for them. Files that were
            // already there stay untouched.
            undoMoves (moved, createdFolders);
            return refused (target.getParentDirectory().getFullPathName() + " is not writable");
        }
        moved.add (target);
    }

    progress.store (1.0);
    // For example: "Imported Bass, Favourites: 3 new files, 1 already there kept as they were."
    summary = "Imported " + banks.joinIntoString (", ") + ": " + juce::String (moved.size()) + " new file"
              + (moved.size() == 1 ? "" : "s");
    if (kept > 0)
        summary << ", " << kept << " already there kept as they were";
    summary << ".";
    return juce::Result::ok();
}
} // namespace BankArchive
