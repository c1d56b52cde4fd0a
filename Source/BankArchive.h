#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** Bank zip files: a bank packed under its own folder name ("Bass/Deep.808Preset"), and the
    checked, all-or-nothing unpacking of such a file into the presets folder. Both run on the
    zip job's worker thread and can be asked to stop. */
namespace BankArchive
{
/** An unpacked archive may hold no more than this. */
struct Limits
{
    int maxEntries = 10000;
    juce::int64 maxEntryBytes = (juce::int64) 64 << 20;
    juce::int64 maxTotalBytes = (juce::int64) 1 << 30;
};

using StopCheck = std::function<bool()>;

/** Why an entry name cannot be unpacked into the presets folder; empty when it can. Accepted
    are presets of a bank ("Bank/Name.808Preset"), favourite copies
    ("Favourites/Bank/Name.808Preset") and a bank's LFO shapes ("Bank/LFOs/Name.wav"), and the
    folders that hold them. */
juce::String whyEntryRefused (const juce::String& entryName);

/** Where the export of a bank goes: presetsFolder/<bank>.zip. */
juce::File zipFileFor (const juce::File& presetsFolder, const juce::String& bankName);

/** Packs presetsFolder/<bankName> into presetsFolder/<bankName>.zip through a temporary file,
    so an earlier zip is replaced only by a complete one. progress goes from 0 to 1. */
juce::Result exportBank (const juce::File& presetsFolder, const juce::String& bankName,
                         std::atomic<double>& progress, const StopCheck& shouldStop, juce::File& written);

/** Checks every entry first, unpacks into a temporary folder beside the presets folder, then
    moves the files into place; files that already exist are kept as they are. A refused or
    failed import leaves the presets folder as it was. summary tells what was added. */
juce::Result importZip (const juce::File& zipFile, const juce::File& presetsFolder,
                        std::atomic<double>& progress, const StopCheck& shouldStop,
                        juce::String& summary, const Limits& limits = {});
} // namespace BankArchive
