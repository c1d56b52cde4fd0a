/*
 * Tests the folder-listing helpers against a small tree of .wav and .txt files, which SetUp builds
 * in a new temporary folder and TearDown deletes. The listing and the popup menu must produce the
 * same entries in the same order. That order sorts numbers by value, so b2 comes before b10, and
 * A/Deep/d.wav appears in neither. Menu items must be numbered 1 to n in the order they are
 * visited, with the current item ticked. Other tests cover name listings and what happens with a
 * missing or empty folder.
 */
#include "corvane_lib/util/FileListing.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
class FileListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Uses a name that does not yet exist, so runs never share or collide with an earlier
        // folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("listing", "");
        for (auto path : { "B/b10.wav", "B/b2.wav", "A/a1.wav", "A/a2.wav", "A/notes.txt", "A/Deep/d.wav", "t.wav", "x.txt" })
        {
            auto f = folder.getChildFile (path);
            // The parent folder is created before the file, because create does not make missing
            // folders here.
            f.getParentDirectory().createDirectory();
            f.create();
        }
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray relativeNames (const juce::Array<juce::File>& files) const
    {
        juce::StringArray names;
        for (auto& f : files)
            names.add (f.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
        return names;
    }

    /** Item texts in id order, submenus flattened, with each id checked against its position. */
    static juce::StringArray menuItems (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        // The true flag walks into submenus; items that only open a submenu are skipped, so the
        // result is a flat list of choosable items.
        juce::PopupMenu::MenuItemIterator it (menu, true);
        while (it.next())
        {
            auto& item = it.getItem();
            if (item.subMenu == nullptr)
            {
                // Each leaf's ID must equal its position counted from 1, which ties menu results
                // back to listing indices.
                EXPECT_EQ (item.itemID, texts.size() + 1) << item.text;
                texts.add (item.text + (item.isTicked ? "*" : ""));
            }
        }
        return texts;
    }

    juce::File folder;
};
} // namespace

TEST_F (FileListingTest, ListingAndMenuAgreeEntryForEntry)
{
    // The preloaded entry shows that listing replaces the array's contents rather than appending.
    juce::Array<juce::File> files { juce::File ("/stale") };
    corvane::listFilesAsFileArray (folder, files, "*.wav", false);
    EXPECT_EQ (relativeNames (files), juce::StringArray ({ "A/a1.wav", "A/a2.wav", "B/b2.wav", "B/b10.wav", "t.wav" }));

    juce::PopupMenu menu;
    EXPECT_EQ (corvane::buildPopupMenuFromDirectory (menu, folder, "b2", "*.wav", false), 5);
    EXPECT_EQ (menuItems (menu), juce::StringArray ({ "a1", "a2", "b2*", "b10", "t" }));

    // With the top-only flag set, only t.wav remains; the menu built the same way must agree.
    corvane::listFilesAsFileArray (folder, files, "*.wav", true);
    EXPECT_EQ (relativeNames (files), juce::StringArray ({ "t.wav" }));
    juce::PopupMenu topOnly;
    corvane::buildPopupMenuFromDirectory (topOnly, folder, "", "*.wav", true);
    EXPECT_EQ (menuItems (topOnly), juce::StringArray ({ "t" }));
}

TEST_F (FileListingTest, FolderNamesAndFileNames)
{
    // The stale name is dropped, and folders come back in name order.
    juce::StringArray names { "stale" };
    corvane::listChildDirectories (folder, names);
    EXPECT_EQ (names, juce::StringArray ({ "A", "B" }));

    corvane::listFileNamesInDirectory (folder.getChildFile ("B"), names, "*.wav");
    EXPECT_EQ (names, juce::StringArray ({ "b2", "b10" }));

    // A folder that is not there leaves the caller's list alone.
    corvane::listFileNamesInDirectory (folder.getChildFile ("nope"), names, "*.wav");
    corvane::listChildDirectories (folder.getChildFile ("nope"), names);
    juce::Array<juce::File> files { folder };
    corvane::listFilesAsFileArray (folder.getChildFile ("nope"), files, "*", false);
    EXPECT_EQ (names, juce::StringArray ({ "b2", "b10" }));
    EXPECT_EQ (files.size(), 1);
}

TEST_F (FileListingTest, NothingToChooseShowsNoMenu)
{
    const auto empty = folder.getChildFile ("Empty");
    empty.createDirectory();
    juce::StringArray noItems;

    // Returns -1 without showing a menu when the folder is empty or missing, and an empty string
    // when the item list is empty.
    EXPECT_EQ (corvane::createPopupMenuFromDirectory (nullptr, empty, "", 0, "*.wav", false), -1);
    EXPECT_EQ (corvane::createPopupMenuFromDirectory (nullptr, folder.getChildFile ("nope"), "", 0, "*.wav", false), -1);
    EXPECT_EQ (corvane::createPopupMenuFromStringArray (nullptr, "current", noItems), "");
}
