/*
 * Builds the factory library in a staging folder and copies it into a content folder without
 * overwriting anything the user changed. generate points THUMPVAULT_CONTENT_DIR at the staging
 * folder for its whole run, so the processors that design presets read the wavetables, samples and
 * sequences written just before them. install walks listRelativeFiles and fingerprints each file
 * with contentHash. It checks the tab-separated manifest left by the previous install to tell
 * untouched factory files from user edits, then rewrites that manifest with the hashes the next
 * install will compare against.
 */
#include "FactoryInternal.h"

#include <cstdlib>
#include <map>
#include <optional>

namespace factory
{
namespace
{
/** Points the processors that design the presets at the folder being generated. */
class ScopedContentFolder
{
public:
    explicit ScopedContentFolder (const juce::File& folder)
    {
        // The old value is saved before overriding so it can be put back afterwards; the optional
        // tells an unset variable apart from one set to an empty string.
        if (const char* old = std::getenv ("THUMPVAULT_CONTENT_DIR"))
            previous = juce::String (old);
        ::setenv ("THUMPVAULT_CONTENT_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedContentFolder()
    {
        // Runs on every exit from generate, including its early error returns, so the process
        // environment is left as it was found.
        if (previous)
            ::setenv ("THUMPVAULT_CONTENT_DIR", previous->toRawUTF8(), 1);
        else
            ::unsetenv ("THUMPVAULT_CONTENT_DIR");
    }

private:
    std::optional<juce::String> previous;
};


std::map<juce::String, juce::String> readManifest (const juce::File& file)
{
    // Each line is a path, a tab and a hash; splitting at the last tab lets the path itself hold
    // tabs, and lines without a tab are skipped. With no entries, install counts every existing
    // file that differs from the factory copy as the user's.
    std::map<juce::String, juce::String> entries;
    juce::StringArray lines;
    file.readLines (lines);
    for (auto& line : lines)
        if (line.contains ("\t"))
            entries[line.upToLastOccurrenceOf ("\t", false, false)] = line.fromLastOccurrenceOf ("\t", false, false);
    return entries;
}
} // namespace

juce::String contentHash (const juce::File& file)
{
    // 64-bit FNV-1a with the length: enough to tell whether a file is still what was installed.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // FNV-1a: each byte is XORed into the state, which is then multiplied by the 64-bit FNV prime.
    // The byte count is appended, so an empty file hashes to the offset basis in hex followed by
    // "-0".
    juce::uint64 h = 14695981039346656037ull;
    for (size_t i = 0; i < data.getSize(); ++i)
        h = (h ^ (juce::uint8) data[i]) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) h) + "-" + juce::String ((juce::int64) data.getSize());
}

juce::String generate (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create " + folder.getFullPathName();

    // Must outlive writePresets, because the designing processors read the variable while the
    // presets are being made.
    const ScopedContentFolder scoped (folder);
    const auto banks = folder.getChildFile ("Preset Banks");
    // The braced list calls all five writers, in order, before the loop looks at any result; the
    // first non-empty message is returned and presets are then not written.
    for (auto step : { detail::writeWavetables (folder),
                       detail::writeLfoShapes (banks.getChildFile ("Arps"), { "Ramp Down", "Gate 3-1" }),
                       detail::writeLfoShapes (banks.getChildFile ("Motion"), { "Pump", "Steps 4", "Wobble" }),
                       detail::writeSamples (folder),
                       detail::writeSequences (folder) })
        if (step.isNotEmpty())
            return step;

    if (auto error = detail::writePresets (folder); error.isNotEmpty())
        return error;

    // The designing processors create these for themselves; they belong to the user's install.
    for (auto* name : { "Settings.txt", "Preset Debug.txt", "GUISize.txt" })
        folder.getChildFile (name).deleteFile();
    return {};
}

juce::StringArray listRelativeFiles (const juce::File& generatedFolder)
{
    juce::StringArray paths;
    for (auto& f : generatedFolder.findChildFiles (juce::File::findFiles, true, "*"))
        if (f.getFileName() != manifestName)
            paths.add (f.getRelativePathFrom (generatedFolder));
    // A case-sensitive sort gives install a fixed order of copies and report messages.
    paths.sort (false);
    return paths;
}

InstallReport install (const juce::File& generatedFolder, const juce::File& contentFolder)
{
    InstallReport report;
    const auto manifestFile = contentFolder.getChildFile (manifestName);
    const auto previous = readManifest (manifestFile);
    std::map<juce::String, juce::String> next;

    for (auto& relative : listRelativeFiles (generatedFolder))
    {
        const auto source = generatedFolder.getChildFile (relative);
        const auto target = contentFolder.getChildFile (relative);
        const auto factoryHash = contentHash (source);
        const auto known = previous.find (relative);

        if (target.existsAsFile())
        {
            const auto currentHash = contentHash (target);
            // Already identical: nothing is copied, and the factory hash is recorded so that a
            // later edit by the user shows up as a mismatch.
            if (currentHash == factoryHash)
            {
                ++report.unchanged;
                next[relative] = factoryHash;
                continue;
            }
            // The content differs, so the file may be replaced only when it still holds exactly
            // the hash the manifest recorded, that is an older factory version left as installed.
            if (known == previous.end() || known->second != currentHash)
            {
                // Not what an install left there: the user's own file or edit.
                ++report.keptUserFiles;
                report.messages.add ("kept your version of " + relative);
                // Keeping the old recorded hash means that if the user later restores that exact
                // content, a following install can update it again.
                if (known != previous.end())
                    next[relative] = known->second;
                continue;
            }
        }
        else if (target.exists())
        {
            ++report.keptUserFiles;
            report.messages.add ("a folder is in the way of " + relative);
            continue;
        }

        // Only the update path reaches here with the file present, since every other existing-file
        // case has already continued.
        const bool existed = target.existsAsFile();
        if (target.getParentDirectory().createDirectory() && source.copyFileTo (target))
        {
            ++(existed ? report.updated : report.created);
            next[relative] = factoryHash;
        }
        else
        {
            ++report.failed;
            report.messages.add ("cannot write " + target.getFullPathName());
        }
    }

    // next is a map ordered by path, so the same set of files always produces the same manifest
    // text.
    juce::String text;
    for (auto& [path, hash] : next)
        text << path << "\t" << hash << "\n";
    // Comparing before writing leaves the manifest untouched on a repeat install. Paths no longer
    // generated drop out, because next holds only this run's files.
    if (! manifestFile.existsAsFile() || manifestFile.loadFileAsString() != text)
        if (! manifestFile.replaceWithText (text))
            report.messages.add ("cannot write " + manifestFile.getFullPathName());
    return report;
}
} // namespace factory
