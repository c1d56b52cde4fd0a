#pragma once

#include "support/ProcessorFixture.h"

#include "PresetLibrary.h"
#include "ThumpvaultIdentifiers.h"

#include <map>

#include <sys/stat.h>

namespace testsupport
{
/** Banks "beta" (Bass, Bass 2, Low), "Alpha" (One, two) and "gamma" (Zed) on a fresh content
    folder. The presets differ only in the filter cutoff, so the value after a load tells which
    file was loaded. */
class PresetBanks : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        presets = state().presetsFolder;
        favouritesFolder = presets.getChildFile ("Favourites");
        const std::pair<const char*, std::vector<const char*>> banks[] = {
            { "beta", { "Bass", "Bass 2", "Low" } },
            { "Alpha", { "One", "two" } },
            { "gamma", { "Zed" } },
        };
        float value = 0.05f;
        for (const auto& [bank, names] : banks)
            for (auto* name : names)
                writePreset (bank, name, value += 0.05f);
        // The sound in the instrument matches none of the files.
        cutoff().setValue (0.0f);
    }

    corvane::ExoAudioParameter& cutoff() { return state().getParameter (FILTER_CUTOFF); }

    juce::File writePreset (const juce::String& bank, const juce::String& name, float cutoffValue)
    {
        auto folder = presets.getChildFile (bank);
        folder.createDirectory();
        cutoff().setValue (cutoffValue);
        const auto file = folder.getChildFile (name + ".808Preset");
        EXPECT_TRUE (state().savePreset (file));
        cutoffOf[file.getFullPathName()] = cutoffValue;
        return file;
    }

    /** The preset whose sound is in the instrument now, by its cutoff; empty when none. */
    juce::String loadedFile()
    {
        for (const auto& [path, value] : cutoffOf)
            if (std::abs (cutoff().getValue() - value) < 1.0e-4f)
                return juce::File (path).getRelativePathFrom (presets);
        return {};
    }

    std::unique_ptr<PresetLibrary> makeLibrary (const juce::String& bank, const juce::String& preset)
    {
        auto library = std::make_unique<PresetLibrary> (presets, favouritesFolder, bank, preset);
        library->setPluginState (&state());
        return library;
    }

    /** Every file under the content folder with its size: a fingerprint of "nothing changed". */
    juce::StringArray contentSnapshot() const
    {
        juce::StringArray lines;
        for (const auto& e : juce::RangedDirectoryIterator (contentFolder, true, "*", juce::File::findFilesAndDirectories))
            lines.add (e.getFile().getRelativePathFrom (contentFolder) + " " + juce::String (e.getFileSize()));
        lines.sort (false);
        return lines;
    }

    juce::File presets, favouritesFolder;
    std::map<juce::String, float> cutoffOf;
};

/** Whether this process can write into a folder the permissions say is read-only (root can). */
inline bool permissionsAreIgnored (const juce::File& scratchFolder)
{
    auto probe = scratchFolder.getChildFile ("permission-probe");
    probe.createDirectory();
    probe.setReadOnly (true, false);
    ::chmod (probe.getFullPathName().toRawUTF8(), 0555);
    const auto wrote = probe.getChildFile ("x").replaceWithText ("x");
    ::chmod (probe.getFullPathName().toRawUTF8(), 0755);
    probe.deleteRecursively();
    return wrote;
}
} // namespace testsupport
