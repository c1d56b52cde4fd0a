/*
 * Runs PresetLibrary against the PresetBanks fixture. The areas covered are listing and sorting,
 * which row is selected at construction, stepping and bank arrows, damaged files, favourites, save
 * planning, bank creation, and writes that fail. Each test builds a library with makeLibrary,
 * which binds it to the fixture's plugin state. A test tells which file a load read by comparing
 * the current cutoff with the value written for each preset: Bass 0.10, Bass 2 0.15, Low 0.20, One
 * 0.25, two 0.30, Zed 0.35. Because the fixture leaves the cutoff at 0.0, loadedFile returns empty
 * until a test loads something.
 */
#include "PresetFixture.h"

using testsupport::PresetBanks;

TEST_F (PresetBanks, BanksAndPresetsAreSortedWithoutRegardToCaseAndFilesFollowTheirNames)
{
    auto library = makeLibrary ("beta", "");
    EXPECT_EQ (library->getBanks(), juce::StringArray ({ "Alpha", "beta", "gamma" }));
    EXPECT_EQ (library->getPresetNames(), juce::StringArray ({ "Bass", "Bass 2", "Low" }));
    // Each row's file stem must equal that row's name, so the name list and the file list can
    // never drift out of step.
    for (int row = 0; row < library->getNumRows(); ++row)
        EXPECT_EQ (library->getPresetFiles()[row].getFileNameWithoutExtension(), library->getPresetNames()[row]);

    // "Bass 2.808Preset" sorts before "Bass.808Preset" as a path; the rows must not follow that.
    ASSERT_TRUE (library->loadRow (0).wasOk());
    // Row 0 is "Bass" because the rows are ordered by name, where "Bass" is a prefix of "Bass 2".
    // A path sort would put row 0 at "Bass 2", because the space (32) comes before the dot (46).
    EXPECT_EQ (loadedFile(), "beta/Bass.808Preset");
    ASSERT_TRUE (library->loadRow (1).wasOk());
    EXPECT_EQ (loadedFile(), "beta/Bass 2.808Preset");
    // Loading a row also moves the selection and writes the bank and preset names into the plugin
    // state.
    EXPECT_EQ (library->getCurrentRow(), 1);
    EXPECT_EQ (state().presetName, "Bass 2");
    EXPECT_EQ (state().bankName, "beta");
}

TEST_F (PresetBanks, ConstructionLoadsNothingAndSelectsOnlyWhatIsReallyCurrent)
{
    {
        // A sound loaded from this bank is found by its file.
        ASSERT_TRUE (state().loadPreset (presets.getChildFile ("beta/Low.808Preset")));
        // No preset was written with a cutoff of 0.0, so the empty loadedFile below proves
        // construction did not reload Low's 0.20.
        cutoff().setValue (0.0f); // edited after loading
        auto library = makeLibrary (state().bankName, state().presetName);
        EXPECT_EQ (library->getCurrentBank(), "beta");
        // Low is the third of Bass, Bass 2 and Low, so its row is 2.
        EXPECT_EQ (library->getCurrentRow(), 2);
        EXPECT_EQ (loadedFile(), "") << "nothing was loaded";
    }
    {
        // The start-up sound sits in no bank: no row is selected although "Alpha" is shown.
        state().currentPresetFile = juce::File();
        state().presetName = "Init";
        // "Preset Banks" is no folder under presets, so the library shows the first sorted bank
        // while keeping the name "Init" and selecting no row.
        state().bankName = "Preset Banks";
        auto library = makeLibrary (state().bankName, state().presetName);
        EXPECT_EQ (library->getCurrentBank(), "Alpha");
        EXPECT_EQ (library->getCurrentRow(), -1);
        EXPECT_EQ (library->getCurrentPreset(), "Init");
    }
    {
        // A host state names bank and preset but carries no file.
        state().currentPresetFile = juce::File();
        state().presetName = "two";
        state().bankName = "Alpha";
        auto library = makeLibrary (state().bankName, state().presetName);
        // With no file to match, the row is found by name: "two" follows "One" in Alpha, giving
        // row 1.
        EXPECT_EQ (library->getCurrentRow(), 1);
    }
}

TEST_F (PresetBanks, SteppingCrossesBankEndsWithoutWrappingTheBankList)
{
    struct Case
    {
        const char* bank;
        int row;
        int direction;
        const char* expected;
    };
    const Case cases[] = {
        { "beta", 0, +1, "beta/Bass 2.808Preset" },
        { "beta", 2, +1, "gamma/Zed.808Preset" },  // last row: first preset of the next bank
        { "gamma", 0, +1, "gamma/Zed.808Preset" }, // last bank: its own first preset
        { "beta", 0, -1, "Alpha/two.808Preset" },  // first row: last preset of the previous bank
        { "Alpha", 0, -1, "Alpha/two.808Preset" }, // first bank: its own last preset
        { "Alpha", 1, -1, "Alpha/One.808Preset" },
        { "beta", -1, +1, "beta/Bass.808Preset" }, // nothing selected: down starts at the top
        { "beta", -1, -1, "beta/Low.808Preset" },  // and up at the bottom
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bank) + " row " + juce::String (c.row) + " direction " + juce::String (c.direction));
        // Clearing the file and name before each case stops the previous case's load from
        // selecting a row in the new library.
        state().currentPresetFile = juce::File();
        state().presetName = {};
        auto library = makeLibrary (c.bank, "");
        if (c.row >= 0)
            ASSERT_TRUE (library->loadRow (c.row).wasOk());
        // Zeroing the cutoff after the start row loads means loadedFile afterwards reflects only
        // what step read. For example, beta row 2 with +1 leads to gamma/Zed, because gamma
        // follows beta in the sorted bank list.
        cutoff().setValue (0.0f);

        ASSERT_TRUE (library->step (c.direction).wasOk());
        EXPECT_EQ (loadedFile(), c.expected);
        // The bank and preset the library reports must name the same file that step actually
        // loaded.
        EXPECT_EQ (library->getCurrentBank() + "/" + library->getCurrentPreset() + ".808Preset", c.expected);
        EXPECT_EQ (library->getCurrentRow(), library->getPresetNames().indexOf (library->getCurrentPreset()));
    }
}

TEST_F (PresetBanks, BankArrowsStopAtBothEnds)
{
    // gamma is the last of three sorted banks, so nextBank returns false. Two previousBank calls
    // then reach Alpha, and a third one fails.
    auto library = makeLibrary ("gamma", "");
    EXPECT_FALSE (library->nextBank());
    EXPECT_EQ (library->getCurrentBank(), "gamma");
    EXPECT_TRUE (library->previousBank());
    EXPECT_TRUE (library->previousBank());
    EXPECT_EQ (library->getCurrentBank(), "Alpha");
    EXPECT_FALSE (library->previousBank());
    EXPECT_EQ (library->getCurrentBank(), "Alpha");
    // The cutoff is still the fixture's 0.0, so an empty result shows that no bank change read a
    // preset.
    EXPECT_EQ (loadedFile(), "") << "changing banks loads nothing";
    EXPECT_EQ (state().bankName, "Alpha") << "the bank is remembered for the next editor";
}

TEST_F (PresetBanks, DamagedPresetKeepsTheSoundAndTheSelection)
{
    // The opening tag is never closed, so the file cannot be parsed. By name it sorts between
    // "Bass 2" and "Low", which is why its row is looked up rather than fixed.
    presets.getChildFile ("beta/Broken.808Preset").replaceWithText ("<PluginState filCut=\"0.9\"");
    auto library = makeLibrary ("beta", "");
    ASSERT_TRUE (library->loadRow (0).wasOk());
    const auto broken = library->getPresetNames().indexOf ("Broken");
    ASSERT_GE (broken, 0);

    const auto result = library->loadRow (broken);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Broken"));
    // After the failed load the selection, the sound (Bass's 0.10) and the state's preset name
    // must all still be those of row 0.
    EXPECT_EQ (library->getCurrentRow(), 0);
    EXPECT_EQ (loadedFile(), "beta/Bass.808Preset");
    EXPECT_EQ (state().presetName, "Bass");
}

TEST_F (PresetBanks, FavouriteIsACopyThatComesAndGoesWithItsFolder)
{
    auto library = makeLibrary ("beta", "");
    // A favourite is a copy kept under the favourites folder at bank/name, which here is the copy
    // of row 1, "Bass 2".
    const auto copy = favouritesFolder.getChildFile ("beta/Bass 2.808Preset");

    ASSERT_TRUE (library->toggleFavourite (1).wasOk());
    EXPECT_TRUE (library->isFavourite (1));
    EXPECT_FALSE (library->isFavourite (0));
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (copy.hasIdenticalContentTo (presets.getChildFile ("beta/Bass 2.808Preset")));

    ASSERT_TRUE (library->toggleFavourite (1).wasOk());
    EXPECT_FALSE (library->isFavourite (1));
    EXPECT_FALSE (copy.exists());
    // Removing the last favourite of a bank must also delete that bank's folder under Favourites.
    EXPECT_FALSE (copy.getParentDirectory().exists()) << "the last favourite of a bank takes its folder along";

    // Marks are read from disk when a bank is shown again.
    ASSERT_TRUE (library->toggleFavourite (2).wasOk());
    // Going to gamma and back to beta re-lists beta, so the mark on row 2 (Low) has to come from
    // the copy on disk.
    library->nextBank();
    library->previousBank();
    EXPECT_TRUE (library->isFavourite (2));
}

TEST_F (PresetBanks, FavouritesBankListsEveryCopyAndEachRowLoadsItsOwnFile)
{
    // Alpha gets its own "Bass" at 0.9, distinct from beta's 0.10, so two favourites with the same
    // name can be told apart by their sound.
    writePreset ("Alpha", "Bass", 0.9f);
    auto library = makeLibrary ("beta", "");
    ASSERT_TRUE (library->toggleFavourite (0).wasOk()); // beta/Bass
    ASSERT_TRUE (library->toggleFavourite (2).wasOk()); // beta/Low
    library->setCurrentBank ("Alpha");
    // Alpha now lists Bass, One and two, so the row is found by name.
    ASSERT_TRUE (library->toggleFavourite (library->getPresetNames().indexOf ("Bass")).wasOk());

    // The Favourites folder only appeared through the toggles, so the bank list is re-read before
    // it is checked.
    library->listBanks();
    EXPECT_TRUE (library->getBanks().contains ("Favourites"));
    library->setCurrentBank ("Favourites");
    ASSERT_EQ (library->getNumRows(), 3);
    // Both copies named Bass are listed, and each label names its source bank so the rows stay
    // distinguishable.
    EXPECT_EQ (library->getPresetNames(), juce::StringArray ({ "Bass", "Bass", "Low" }));
    EXPECT_EQ (library->getRowLabel (0), "Bass (Alpha)");
    EXPECT_EQ (library->getRowLabel (1), "Bass (beta)");

    // Row 0 reads Alpha's copy (0.9) and row 1 reads beta's copy (0.10); loading by name alone
    // could not reach both.
    ASSERT_TRUE (library->loadRow (0).wasOk());
    EXPECT_NEAR (cutoff().getValue(), 0.9f, 1.0e-4f);
    ASSERT_TRUE (library->loadRow (1).wasOk());
    EXPECT_NEAR (cutoff().getValue(), cutoffOf[presets.getChildFile ("beta/Bass.808Preset").getFullPathName()], 1.0e-4f);
    // indexOf ("Bass") would give row 0, so the selection must come from the file that was loaded.
    EXPECT_EQ (library->getCurrentRow(), 1) << "the row of the file, not the first of that name";
    EXPECT_EQ (state().bankName, "Favourites");

    // Favourites are toggled in their own bank only.
    const auto before = contentSnapshot();
    // Toggling in the Favourites bank must fail, and the snapshot shows that nothing on disk
    // moved.
    EXPECT_TRUE (library->toggleFavourite (0).failed());
    EXPECT_EQ (contentSnapshot(), before);
}

TEST_F (PresetBanks, FavouriteIsNotMarkedWhenTheCopyFails)
{
    // A folder that is not empty where the copy should go: no copy, whoever runs the test.
    favouritesFolder.getChildFile ("beta/Low.808Preset/inside").createDirectory();
    auto library = makeLibrary ("beta", "");
    // Row 2 is Low. The favourite mark must follow whether the copy exists, not the request to
    // make one.
    const auto result = library->toggleFavourite (2);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Low"));
    EXPECT_FALSE (library->isFavourite (2));
}

TEST_F (PresetBanks, SavePlanAsksBeforeReplacingAndRefusesNamesThatLeaveTheBank)
{
    auto library = makeLibrary ("beta", "");
    // Loading row 0 makes Bass the current preset, which the "Bass" case relies on.
    ASSERT_TRUE (library->loadRow (0).wasOk());

    using Action = PresetLibrary::SaveAction;
    struct Case
    {
        const char* typed;
        Action action;
    };
    // Typing the extension gives the same plan as the bare name. A name that already exists asks
    // for confirmation, while blank names, path parts, absolute paths, a backslash, the device
    // name "CON" and a leading tilde are refused.
    const Case cases[] = {
        { "Fresh", Action::saveNow },
        { "Fresh.808Preset", Action::saveNow },
        { "Bass", Action::confirm },   // the current preset
        { "Low", Action::confirm },    // another preset of the bank
        { "", Action::refused },
        { "   ", Action::refused },
        { "../x", Action::refused },
        { "a/b", Action::refused },
        { "..", Action::refused },
        { "/tmp/abs", Action::refused },
        { "a\\b", Action::refused },
        { "CON", Action::refused },
        { "~home", Action::refused },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto plan = library->planSave (c.typed);
        EXPECT_EQ ((int) plan.action, (int) c.action);
        // A refused plan must say why. Any other plan targets a file directly inside the beta
        // folder.
        if (c.action == Action::refused)
            EXPECT_TRUE (plan.message.isNotEmpty());
        else
            EXPECT_EQ (plan.file.getParentDirectory(), presets.getChildFile ("beta"));
    }

    // With no current bank, even a plain name has nowhere to go.
    library->setCurrentBank ("");
    EXPECT_EQ ((int) library->planSave ("Fresh").action, (int) Action::refused) << "no bank to save into";
}

TEST_F (PresetBanks, HostileBankNamesCreateNothingAndSayWhy)
{
    auto library = makeLibrary ("beta", "");
    const auto before = contentSnapshot();
    // Along with path escapes, the list includes a device name, a colon, a trailing dot and a
    // leading tilde.
    for (const auto* name : { "../x", "a/b", "..", "/tmp/abs", "", "  ", "NUL", "x:y", "bad.", "~x" })
    {
        SCOPED_TRACE (name);
        const auto result = library->createBank (name);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (library->getCurrentBank(), "beta");
    }
    // An unchanged snapshot proves that no rejected name created a folder anywhere under the
    // content folder.
    EXPECT_EQ (contentSnapshot(), before);

    // Surrounding spaces are trimmed, so "  New Bank " becomes the folder "New Bank", which is
    // selected and starts with no rows.
    ASSERT_TRUE (library->createBank ("  New Bank ").wasOk());
    EXPECT_TRUE (presets.getChildFile ("New Bank").isDirectory());
    EXPECT_EQ (library->getCurrentBank(), "New Bank");
    EXPECT_TRUE (library->getBanks().contains ("New Bank"));
    EXPECT_EQ (library->getNumRows(), 0);
}

TEST_F (PresetBanks, SaveMakesTheNewPresetCurrentWithoutLoadingIt)
{
    auto library = makeLibrary ("beta", "");
    ASSERT_TRUE (library->loadRow (0).wasOk());
    cutoff().setValue (0.77f); // unsaved edit

    const auto plan = library->planSave ("Fresh");
    ASSERT_TRUE (library->saveTo (plan.file).wasOk());
    // "Fresh" sorts between "Bass 2" and "Low", so it lands on row 2 and becomes current.
    EXPECT_EQ (library->getPresetNames(), juce::StringArray ({ "Bass", "Bass 2", "Fresh", "Low" }));
    EXPECT_EQ (library->getCurrentRow(), 2);
    EXPECT_EQ (library->getCurrentPreset(), "Fresh");
    // The cutoff still holds the unsaved 0.77, so the save only wrote the sound and did not reload
    // it.
    EXPECT_NEAR (cutoff().getValue(), 0.77f, 1.0e-6f);

    // Override writes the edit into the current file.
    cutoff().setValue (0.66f);
    // planSave would answer confirm here, since "Fresh" now exists. saveTo writes to the planned
    // file regardless of that answer.
    ASSERT_TRUE (library->saveTo (library->planSave ("Fresh").file).wasOk());
    cutoff().setValue (0.0f);
    // Zeroing the cutoff and reloading row 2 proves the file now holds 0.66.
    ASSERT_TRUE (library->loadRow (2).wasOk());
    EXPECT_NEAR (cutoff().getValue(), 0.66f, 1.0e-4f);
}

TEST_F (PresetBanks, FailedSaveChangesNothingAndSaysSo)
{
    auto library = makeLibrary ("beta", "");
    ASSERT_TRUE (library->loadRow (0).wasOk());
    cutoff().setValue (0.77f);

    // The bank folder has turned into a file: nothing can be written into it.
    const auto blocked = presets.getChildFile ("blocked");
    // A plain file named "blocked" stands where the bank folder would be, so no file can be
    // created beneath it.
    blocked.replaceWithText ("not a folder");
    const auto result = library->saveTo (blocked.getChildFile ("Fresh.808Preset"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Fresh"));
    // A failed save must leave the selection, the preset name and the unsaved cutoff exactly as
    // they were.
    EXPECT_EQ (library->getCurrentRow(), 0);
    EXPECT_EQ (state().presetName, "Bass");
    EXPECT_NEAR (cutoff().getValue(), 0.77f, 1.0e-6f) << "the unsaved sound stays";
}

TEST_F (PresetBanks, ReadOnlyBankRefusesSavesAndFavouritesWithAReason)
{
    // A process that can write through read-only permissions would make every check below pass or
    // fail for the wrong reason.
    if (testsupport::permissionsAreIgnored (contentFolder))
        GTEST_SKIP() << "running with permission to write anywhere";

    auto library = makeLibrary ("beta", "");
    ASSERT_TRUE (library->loadRow (0).wasOk());
    ::chmod (presets.getChildFile ("beta").getFullPathName().toRawUTF8(), 0555);
    ::chmod (presets.getFullPathName().toRawUTF8(), 0555);
    // The snapshot is taken after both folders are made read-only, so it compares the state that
    // the refused calls must leave alone.
    const auto before = contentSnapshot();

    EXPECT_TRUE (library->saveTo (library->planSave ("Fresh").file).failed());
    EXPECT_TRUE (library->toggleFavourite (1).failed());
    EXPECT_FALSE (library->isFavourite (1));
    // Creating a bank fails because the presets folder itself is read-only.
    EXPECT_TRUE (library->createBank ("More").failed());
    EXPECT_EQ (contentSnapshot(), before);
    EXPECT_EQ (library->getCurrentRow(), 0);

    ::chmod (presets.getFullPathName().toRawUTF8(), 0755);
    ::chmod (presets.getChildFile ("beta").getFullPathName().toRawUTF8(), 0755);
}
