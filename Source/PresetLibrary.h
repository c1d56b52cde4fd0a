#pragma once

#include <juce_core/juce_core.h>

namespace corvane { class PluginState; }

/** What the preset browser shows and does, without a window: the banks under the presets
    folder, the presets of the current bank, which one is current, stepping, favourites, bank
    creation and saving. Every file it writes is named through the safe-name check.

    The current preset is known by its file, not its name: two favourites may share a name, and
    a sound that was loaded from outside the listed bank (the start-up preset) selects no row. */
class PresetLibrary
{
public:
    static constexpr const char* favouritesName = "Favourites";
    static constexpr const char* extension = ".808Preset";

    PresetLibrary (juce::File presetsFolder, juce::File favouritesFolder,
                   juce::String startBank, juce::String startPreset, juce::File startFile = {});

    /** Loads and saves go through this state; the current preset follows its current file. */
    void setPluginState (corvane::PluginState* state);
    corvane::PluginState* getPluginState() const noexcept { return pluginState; }

    //== what is listed =======================================================
    const juce::StringArray& getBanks() const noexcept { return banks; }
    /** Preset names of the current bank, sorted without regard to case. */
    const juce::StringArray& getPresetNames() const noexcept { return presetNames; }
    /** What a row shows: the name, and in the favourites bank also the bank it came from. */
    juce::String getRowLabel (int row) const;
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    int getNumRows() const noexcept { return presetNames.size(); }

    const juce::String& getCurrentBank() const noexcept { return currentBank; }
    /** Name of the current sound; it may sit in no listed bank. */
    const juce::String& getCurrentPreset() const noexcept { return currentPreset; }
    const juce::File& getCurrentFile() const noexcept { return currentFile; }
    /** The row of the current preset in this bank, or -1 when it is not listed here. */
    int getCurrentRow() const;

    bool isFavourite (int row) const;
    /** Favourites need a folder of their own. */
    bool favouritesAvailable() const;
    bool showsFavouritesBank() const { return currentBank == favouritesName; }

    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }
    const juce::File& getFavouritesFolder() const noexcept { return favouritesFolder; }
    juce::File getCurrentBankFolder() const;

    //== listing ==============================================================
    void listBanks();
    void listPresets();
    void listFavourites();
    /** Lists the current bank again; banks and favourites stay. */
    void refresh() { listPresets(); }

    //== choosing =============================================================
    /** Makes a listed bank current (an unlisted one empties the lists). Loads nothing. */
    void setCurrentBank (const juce::String& name);
    /** True when it moved; no wrap at either end. */
    bool nextBank();
    bool previousBank();

    /** Loads the preset of a row and makes it current. A preset that fails to load leaves the
        current one as it was and says why. */
    juce::Result loadRow (int row);
    /** One row down (+1) or up (-1), on into the neighbouring bank at either end (the same bank
        at the first and last banks). */
    juce::Result step (int direction);

    //== favourites and banks ==================================================
    /** Adds or removes the favourite copy of a row's preset. The mark changes only when the
        file operation succeeded. */
    juce::Result toggleFavourite (int row);
    /** Creates (or just opens) the bank of a typed name and makes it current. */
    juce::Result createBank (const juce::String& typedName);

    //== saving ================================================================
    enum class SaveAction
    {
        refused,       // the name or the bank cannot be used; message says why
        saveNow,       // a new file
        confirm        // a file of that name exists: ask before replacing it
    };

    struct SavePlan
    {
        SaveAction action = SaveAction::refused;
        juce::File file;
        juce::String message;
    };

    /** What saving under a typed name in the current bank would do. Writes nothing. */
    SavePlan planSave (const juce::String& typedName) const;

    /** Writes the sound to file (in a bank of this library) and makes it the current preset
        without loading it again. A failure changes nothing and says why. */
    juce::Result saveTo (const juce::File& file);

    /** Makes a file current without loading it (after a save elsewhere). */
    void markCurrent (const juce::File& file);

private:
    /** Takes the current sound from a file, or from a bank and preset name when the file is
        unknown (a host state names its preset but carries no file). */
    void adoptCurrent (const juce::File& file, const juce::String& bank, const juce::String& name);
    void sortPresets();
    int rowOf (const juce::File& file) const;

    juce::File presetsFolder, favouritesFolder;
    corvane::PluginState* pluginState = nullptr;

    juce::StringArray banks;
    juce::StringArray presetNames;
    juce::Array<juce::File> presetFiles;
    juce::StringArray favourites;

    juce::String currentBank;
    juce::String currentPreset;
    juce::File currentFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
