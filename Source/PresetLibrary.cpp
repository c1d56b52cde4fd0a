/*
 * Lists and changes a preset library kept on disk. Banks are the subfolders of the presets folder.
 * The presets of the current bank are held in two parallel arrays, presetFiles and presetNames,
 * which listPresets rebuilds through sortPresets. Favourites are the names of the copies found in
 * a same-named subfolder of the favourites folder. The current preset is tracked by file and
 * located in the lists through rowOf. Loading and saving go through pluginState when one is set,
 * and every failure comes back as a juce::Result whose message is ready for the status line.
 */
#include "PresetLibrary.h"

#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/util/SafeNames.h"

#include <algorithm>
#include <numeric>

namespace
{
// A folder that does not exist, or is a plain file, yields an empty list instead of a search;
// symlinked folders are not followed.
juce::Array<juce::File> childFiles (const juce::File& folder, int whatToFind, bool recursive, const juce::String& pattern)
{
    if (! folder.isDirectory())
        return {};
    return folder.findChildFiles (whatToFind, recursive, pattern, juce::File::FollowSymlinks::no);
}
} // namespace

PresetLibrary::PresetLibrary (juce::File presets, juce::File favouritesFolderToUse,
                              juce::String startBank, juce::String startPreset, juce::File startFile)
    : presetsFolder (std::move (presets)), favouritesFolder (std::move (favouritesFolderToUse))
{
    listBanks();
    // An empty StringArray returns an empty string for index 0, so with no banks currentBank is
    // empty and every list below stays empty.
    currentBank = banks.contains (startBank) ? startBank : banks[0];
    listPresets();
    listFavourites();
    // Runs after listing because a preset known only by name is looked up in presetNames.
    adoptCurrent (startFile, startBank, startPreset);
}

void PresetLibrary::setPluginState (corvane::PluginState* state)
{
    pluginState = state;
    // Passing null only detaches the state; the current preset is left as it was.
    if (state != nullptr)
        adoptCurrent (state->currentPresetFile, state->bankName, state->presetName);
}

void PresetLibrary::adoptCurrent (const juce::File& file, const juce::String& bank, const juce::String& name)
{
    // A known file wins whatever the bank; with an empty name, "/x/Kick.808Preset" becomes current
    // as "Kick".
    if (file != juce::File())
    {
        currentFile = file;
        currentPreset = name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
        return;
    }

    // A name is matched only in the bank now listed, and only its first occurrence. Otherwise
    // currentFile is empty, so getCurrentRow gives -1 while the name is still reported.
    const auto row = bank == currentBank ? presetNames.indexOf (name) : -1;
    currentFile = row >= 0 ? presetFiles[row] : juce::File();
    currentPreset = name;
}

//==============================================================================
juce::String PresetLibrary::getRowLabel (int row) const
{
    // Rows out of range get an empty label rather than an assertion.
    if (! juce::isPositiveAndBelow (row, presetNames.size()))
        return {};
    // Copies of equally named presets from different banks must be told apart.
    if (showsFavouritesBank() && presetFiles[row].getParentDirectory() != getCurrentBankFolder())
        return presetNames[row] + " (" + presetFiles[row].getParentDirectory().getFileName() + ")";
    return presetNames[row];
}

int PresetLibrary::rowOf (const juce::File& file) const
{
    // An empty file is never looked up, so it cannot match any row.
    return file == juce::File() ? -1 : presetFiles.indexOf (file);
}

int PresetLibrary::getCurrentRow() const
{
    return rowOf (currentFile);
}

bool PresetLibrary::isFavourite (int row) const
{
    // Favourites are kept by name only, so in the favourites bank every row sharing a favourite's
    // name is marked.
    return juce::isPositiveAndBelow (row, presetNames.size()) && favourites.contains (presetNames[row]);
}

bool PresetLibrary::favouritesAvailable() const
{
    // Favourites are turned off when no folder was given, or when it is the presets folder itself
    // (paths compared ignoring case).
    return favouritesFolder != juce::File()
           && ! presetsFolder.getFullPathName().equalsIgnoreCase (favouritesFolder.getFullPathName());
}

juce::File PresetLibrary::getCurrentBankFolder() const
{
    juce::File folder;
    // An empty bank name, or one the safe-name check rejects, gives an empty File, which callers
    // treat as "no bank".
    if (currentBank.isEmpty() || corvane::SafeNames::childFile (presetsFolder, currentBank, {}, folder).failed())
        return {};
    return folder;
}

//==============================================================================
void PresetLibrary::listBanks()
{
    banks.clearQuick();
    for (const auto& folder : childFiles (presetsFolder, juce::File::findDirectories, false, "*"))
        banks.add (folder.getFileName());
    // Sorted ignoring case, so bank stepping follows the order shown in the selector.
    banks.sort (true);
}

void PresetLibrary::listPresets()
{
    presetNames.clearQuick();
    presetFiles.clearQuick();

    const auto folder = getCurrentBankFolder();
    if (folder == juce::File())
        return;

    // The favourites bank lists the copies of every bank at once.
    presetFiles = childFiles (folder, juce::File::findFiles, showsFavouritesBank(), juce::String ("*") + extension);
    // The favourites bank is searched recursively, so its files may sit in per-bank subfolders.
    sortPresets();
}

void PresetLibrary::sortPresets()
{
    // Sorts indices and then rebuilds both arrays, so names and files stay paired. Ties on the
    // name ignoring case fall back to the parent folder's name: "kick" from BankB sorts after
    // "Kick" from BankA.
    std::vector<int> order ((size_t) presetFiles.size());
    std::iota (order.begin(), order.end(), 0);
    // A copy is needed because presetFiles is cleared below while the sorted order is still being
    // read from it.
    const auto files = presetFiles;
    std::stable_sort (order.begin(), order.end(), [&files] (int a, int b)
    {
        const auto byName = files[a].getFileNameWithoutExtension().compareIgnoreCase (files[b].getFileNameWithoutExtension());
        if (byName != 0)
            return byName < 0;
        return files[a].getParentDirectory().getFileName().compareIgnoreCase (files[b].getParentDirectory().getFileName()) < 0;
    });

    presetFiles.clearQuick();
    presetNames.clearQuick();
    for (auto i : order)
    {
        presetFiles.add (files[i]);
        presetNames.add (files[i].getFileNameWithoutExtension());
    }
}

void PresetLibrary::listFavourites()
{
    favourites.clearQuick();
    if (! favouritesAvailable() || currentBank.isEmpty())
        return;

    juce::File folder;
    // The favourites of a bank live in a subfolder named after it; a rejected name leaves the list
    // empty.
    if (corvane::SafeNames::childFile (favouritesFolder, currentBank, {}, folder).failed())
        return;
    for (const auto& file : childFiles (folder, juce::File::findFiles, false, juce::String ("*") + extension))
        favourites.add (file.getFileNameWithoutExtension());
    favourites.sort (true);
}

//==============================================================================
void PresetLibrary::setCurrentBank (const juce::String& name)
{
    currentBank = name;
    listPresets();
    listFavourites();
    // Only the bank name is written to the state; no preset is loaded.
    if (pluginState != nullptr)
        pluginState->bankName = name;
}

bool PresetLibrary::nextBank()
{
    const auto index = banks.indexOf (currentBank);
    // A current bank that is not listed has index -1, so it moves to the first bank; at the last
    // bank nothing changes.
    if (banks.isEmpty() || index == banks.size() - 1)
        return false;
    setCurrentBank (banks[index + 1]); // index -1 takes the first bank
    return true;
}

bool PresetLibrary::previousBank()
{
    const auto index = banks.indexOf (currentBank);
    // Both index 0 and an unlisted bank (-1) refuse to move.
    if (index <= 0)
        return false;
    setCurrentBank (banks[index - 1]);
    return true;
}

juce::Result PresetLibrary::loadRow (int row)
{
    if (! juce::isPositiveAndBelow (row, presetFiles.size()))
        return juce::Result::fail ("There is no preset in that row.");

    const auto file = presetFiles[row];
    if (pluginState != nullptr)
    {
        // A failed load returns before currentFile and currentPreset change.
        if (! pluginState->loadPreset (file))
            return juce::Result::fail ("\"" + presetNames[row] + "\" could not be loaded: the file is missing or damaged.");
        // The state names the folder the file came from; the browser reopens on the bank it showed.
        pluginState->bankName = currentBank;
    }

    currentFile = file;
    currentPreset = presetNames[row];
    return juce::Result::ok();
}

juce::Result PresetLibrary::step (int direction)
{
    // Worked through with 5 rows: from row 4 with +1 the target 5 is past the end, so it moves to
    // the next bank's row 0. At the last bank nextBank fails and row 0 of the same bank is loaded.
    // An unlisted current preset (-1) goes to row 0 with +1 and to the last row with -1.
    const auto row = getCurrentRow();
    int target = 0;

    if (direction > 0)
    {
        target = row + 1;
        if (target >= getNumRows())
        {
            nextBank();
            target = 0;
        }
    }
    else if (row < 0)
    {
        target = getNumRows() - 1;
    }
    else
    {
        target = row - 1;
        if (target < 0)
        {
            previousBank();
            target = getNumRows() - 1;
        }
    }

    // A bank reached empty loads nothing and still reports success.
    if (getNumRows() == 0)
        return juce::Result::ok();
    return loadRow (target);
}

//==============================================================================
juce::Result PresetLibrary::toggleFavourite (int row)
{
    // Checks run in order: the row, then a folder of its own, then that the row comes from a real
    // bank. Copies made from the favourites bank itself would nest.
    if (! juce::isPositiveAndBelow (row, presetFiles.size()))
        return juce::Result::fail ("There is no preset in that row.");
    if (! favouritesAvailable())
        return juce::Result::fail ("Favourites need a folder of their own.");
    if (showsFavouritesBank())
        return juce::Result::fail ("Favourites are added and removed in the bank they come from.");

    const auto name = presetNames[row];
    juce::File folder, copy;
    if (const auto r = corvane::SafeNames::childFile (favouritesFolder, currentBank, {}, folder); r.failed())
        return r;
    if (const auto r = corvane::SafeNames::childFile (folder, name, extension, copy); r.failed())
        return r;

    if (favourites.contains (name))
    {
        // A copy that is already missing counts as removed.
        if (copy.exists() && ! copy.deleteFile())
            return juce::Result::fail ("\"" + name + "\" stays a favourite: its copy could not be removed.");
        favourites.removeString (name);
        if (favourites.isEmpty())
            folder.deleteFile(); // only succeeds while the folder is empty
        return juce::Result::ok();
    }

    // Remembered so that a folder made here can be removed again if the copy fails.
    const auto createdFolder = ! folder.isDirectory();
    if (createdFolder && folder.createDirectory().failed())
        return juce::Result::fail ("\"" + name + "\" could not be added to the favourites: " + folder.getFullPathName() + " cannot be created.");

    const auto source = presetFiles[row];
    // Refuses to copy a file onto itself. A stale copy is deleted before writing, and the mark is
    // added only after copyFileTo succeeds.
    if (source != copy && (! copy.exists() || copy.deleteFile()) && source.copyFileTo (copy))
    {
        favourites.add (name);
        favourites.sort (true);
        return juce::Result::ok();
    }

    // Reached for any failed copy, including source == copy.
    copy.deleteFile(); // never leave half a copy behind
    if (createdFolder)
        folder.deleteFile();
    return juce::Result::fail ("\"" + name + "\" could not be added to the favourites: the copy could not be written.");
}

juce::Result PresetLibrary::createBank (const juce::String& typedName)
{
    // A name of only whitespace is refused as empty.
    if (typedName.trim().isEmpty())
        return juce::Result::fail ("Type a name for the new bank first.");

    juce::File folder;
    if (const auto r = corvane::SafeNames::childFile (presetsFolder, typedName, {}, folder); r.failed())
        return juce::Result::fail ("Bank " + r.getErrorMessage());
    // A file in the way is refused; an existing folder is simply opened as the bank.
    if (folder.existsAsFile())
        return juce::Result::fail ("The bank \"" + folder.getFileName() + "\" cannot be created: a file has that name.");
    if (! folder.isDirectory())
        if (const auto r = folder.createDirectory(); r.failed())
            return juce::Result::fail ("The bank \"" + folder.getFileName() + "\" could not be created: " + r.getErrorMessage());

    // Banks are listed again first, so the new bank is in the selector before it becomes current.
    listBanks();
    setCurrentBank (folder.getFileName());
    return juce::Result::ok();
}

//==============================================================================
PresetLibrary::SavePlan PresetLibrary::planSave (const juce::String& typedName) const
{
    // A plan starts as refused with an empty file, so every early return leaves nothing to write.
    SavePlan plan;
    if (typedName.trim().isEmpty())
    {
        plan.message = "Type a name for the preset first.";
        return plan;
    }

    const auto bankFolder = getCurrentBankFolder();
    if (bankFolder == juce::File())
    {
        plan.message = "Create or choose a bank to save into first.";
        return plan;
    }

    if (const auto r = corvane::SafeNames::childFile (bankFolder, typedName, extension, plan.file); r.failed())
    {
        plan.message = "Preset " + r.getErrorMessage();
        return plan;
    }

    // The file is cleared so that a caller cannot write over the folder.
    if (plan.file.isDirectory())
    {
        plan.message = "\"" + plan.file.getFileNameWithoutExtension() + "\" cannot be saved: a folder has that name.";
        plan.file = juce::File();
        return plan;
    }

    // An existing file asks for confirmation; a name the bank lacks saves at once.
    plan.action = plan.file.existsAsFile() ? SaveAction::confirm : SaveAction::saveNow;
    return plan;
}

juce::Result PresetLibrary::saveTo (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    // Without a state there is nothing to serialise, and nothing is touched.
    if (pluginState == nullptr)
        return juce::Result::fail ("\"" + name + "\" could not be saved: there is no sound to save.");

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return juce::Result::fail ("\"" + name + "\" could not be saved: " + folder.getFullPathName() + " cannot be created.");
    if (! pluginState->savePreset (file))
        return juce::Result::fail ("\"" + name + "\" could not be saved: " + file.getFullPathName() + " cannot be written.");

    // The saved file becomes current without being loaded again.
    markCurrent (file);
    return juce::Result::ok();
}

void PresetLibrary::markCurrent (const juce::File& file)
{
    currentFile = file;
    currentPreset = file.getFileNameWithoutExtension();
    // The bank is listed again only for a new file in the current bank folder. One already listed,
    // or one saved into another bank, leaves the rows as they are.
    if (rowOf (file) < 0 && file.getParentDirectory() == getCurrentBankFolder())
        listPresets();
}
