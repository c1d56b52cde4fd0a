/*
 * Tests the right-click menu an ExoAudioParameter builds: MIDI learn items and, for a modulation
 * destination, items that add, enable, disable and remove matrix rows aimed at it. Menu IDs shift
 * because each row already listed takes IDs ahead of the add and remove items. The tests therefore
 * find IDs through flatten, which keys every item by its path of menu texts. handlePopupMenuResult
 * reads the same numbering and writes into the ModulationMatrixState the parameter points at.
 */
#include <gtest/gtest.h>

#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/parameters/ExoAudioParameter.h"
#include "corvane_lib/parameters/FloatArrayParameter.h"

using namespace corvane;

namespace
{
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
};

/** Flattens a menu into "path/text" entries, so tests can look items up by where they sit. */
void flatten (const juce::PopupMenu& menu, const juce::String& path, std::map<juce::String, MenuItem>& out)
{
    // A submenu is stored with ID 0 and walked with its text as a path prefix. Other items with ID
    // 0, such as separators, are skipped, and an item with an earlier path replaces that entry.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto key = path + item.text;
        if (item.subMenu != nullptr)
        {
            out[key] = { 0, item.text, item.isEnabled, false };
            flatten (*item.subMenu, key + "/", out);
        }
        else if (item.itemID != 0)
            out[key] = { item.itemID, item.text, item.isEnabled, item.isTicked };
    }
}

std::map<juce::String, MenuItem> itemsOf (const ExoAudioParameter& p)
{
    std::map<juce::String, MenuItem> items;
    flatten (p.createPopupMenu(), {}, items);
    return items;
}

class ParameterMenu : public ::testing::Test
{
protected:
    // Index 0 of each name list, "---", stands for no source or destination. Destination index 1
    // makes cutoff the "Filter Cutoff" destination.
    ParameterMenu()
        : matrix ({ "---", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2" }, { "---", "Filter Cutoff", "Filter Resonance" }),
          cutoff ("filCut", "Filter Cutoff", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f)
    {
        cutoff.modulationState = &matrix;
        cutoff.destinationIndex = 1;
    }

    ModulationMatrixState matrix;
    ExoAudioParameter cutoff;
};
} // namespace

TEST_F (ParameterMenu, WithoutRowsOffersLearnAndAddOnly)
{
    const auto items = itemsOf (cutoff);
    // With no rows listed, learn is 1, adding source n is 2 + n (Mod Env 1 is 3, LFO 2 is 6), and
    // remove all is 7.
    EXPECT_EQ (items.at ("Midi Learn").id, 1);
    EXPECT_FALSE (items.at ("Midi Unlearn").enabled) << "nothing is learnt";
    EXPECT_EQ (items.at ("Add Modulation Source/Mod Env 1").id, 3);
    EXPECT_EQ (items.at ("Add Modulation Source/LFO 2").id, 6);
    EXPECT_FALSE (items.at ("Remove Modulation Source").enabled);
    EXPECT_EQ (items.at ("Remove All Modulation Sources").id, 7);
    EXPECT_FALSE (items.at ("Remove All Modulation Sources").enabled);

    ExoAudioParameter plain ("x", "Plain", 0, 0, 1, 0, 1);
    EXPECT_EQ (itemsOf (plain).size(), 2u) << "a parameter that is not a destination has no modulation items";
}

TEST_F (ParameterMenu, AddEnableRemoveWorkThroughTheMenuIds)
{
    // Each source owns four rows: source n uses rows 4(n - 1) to 4n - 1. So Mod Env 2 starts at
    // row 4, and LFO 2 owns rows 12 to 15.
    cutoff.handlePopupMenuResult (4);  // add "Mod Env 2": the first free row of its four
    EXPECT_EQ (matrix.getRow (4).destIndex, 1);
    EXPECT_EQ (matrix.getRow (4).sourceIndex, 2);
    EXPECT_EQ (matrix.getRow (4).sourceName, "Mod Env 2");
    EXPECT_EQ (matrix.getRow (4).destName, "Filter Cutoff");

    // With one row listed, its Enable and Disable take IDs 3 and 4, pushing the add items up by
    // two to start at 5. The row's remove item becomes 9 and remove all becomes 10.
    auto items = itemsOf (cutoff);
    EXPECT_EQ (items.at ("Mod Env 2/Enable").id, 3);
    EXPECT_EQ (items.at ("Mod Env 2/Disable").id, 4);
    EXPECT_EQ (items.at ("Add Modulation Source/Mod Env 1").id, 5);
    EXPECT_EQ (items.at ("Remove Modulation Source/Mod Env 2").id, 9);
    EXPECT_EQ (items.at ("Remove All Modulation Sources").id, 10);
    EXPECT_TRUE (items.at ("Remove All Modulation Sources").enabled);

    // ID 4 now means Disable for the listed row, no longer adding Mod Env 2.
    cutoff.handlePopupMenuResult (4);
    EXPECT_FALSE (matrix.getRow (4).enabled);
    EXPECT_TRUE (itemsOf (cutoff).at ("Mod Env 2/Disable").ticked);
    cutoff.handlePopupMenuResult (3);
    EXPECT_TRUE (matrix.getRow (4).enabled);

    // Removing clears only the destination, setting it back to index 0 and its "---" name.
    cutoff.handlePopupMenuResult (9);
    EXPECT_EQ (matrix.getRow (4).destIndex, 0);
    EXPECT_EQ (matrix.getRow (4).destName, "---");
    EXPECT_EQ (matrix.getRow (4).sourceIndex, 2) << "the row keeps its source";
}

TEST_F (ParameterMenu, AFullSourceTakesNoFifthRowAndRemoveAllClearsEveryRow)
{
    // Rows 12 to 15 become LFO 2 rows aimed at Filter Resonance, leaving LFO 2 no free row.
    for (int row = 12; row < 16; ++row)
        matrix.setRow (row, 4, 2, "LFO 2", "Filter Resonance");

    cutoff.handlePopupMenuResult (6);  // add "LFO 2": its four rows are taken
    for (int row = 12; row < 16; ++row)
        EXPECT_EQ (matrix.getRow (row).destIndex, 2);

    cutoff.handlePopupMenuResult (3);  // add "Mod Env 1"
    cutoff.handlePopupMenuResult (5);  // with one row listed, adding "Mod Env 1" is ID 5
    EXPECT_EQ (matrix.getRow (0).destIndex, 1);
    EXPECT_EQ (matrix.getRow (1).destIndex, 1);

    const auto items = itemsOf (cutoff);
    // Remove All takes its ID from the menu, because the number of listed rows shifts it.
    cutoff.handlePopupMenuResult (items.at ("Remove All Modulation Sources").id);
    EXPECT_EQ (matrix.getRow (0).destIndex, 0);
    EXPECT_EQ (matrix.getRow (1).destIndex, 0);
    EXPECT_EQ (matrix.getRow (12).destIndex, 2) << "other destinations' rows stay";
}

TEST (FloatArrayText, PercentAndRawFormsReadBack)
{
    // Without the raw flag, values show as whole percentages with the fraction dropped, so 0.999
    // gives 99, not 100.
    FloatArrayParameter shape ("shape", 3, false);
    shape.values = { 0.5f, 0.999f, -0.25f };
    EXPECT_EQ (shape.toString(), "50,99,-25");

    int heard = 0;
    shape.listeners.push_back ([&] (FloatArrayParameter&) { ++heard; });
    // Text is read back as percentages and divided by 100. Tokens beyond the array's size are
    // ignored, and the listener runs once for the whole text.
    shape.setFromString ("10,20,30,40,50");
    ASSERT_EQ (shape.values.size(), 3u) << "extra tokens are ignored";
    EXPECT_NEAR (shape.values[0], 0.1f, 1.0e-6f);
    EXPECT_NEAR (shape.values[2], 0.3f, 1.0e-6f);
    EXPECT_EQ (heard, 1);
    shape.setFromString ("");
    EXPECT_EQ (heard, 1) << "an empty text changes nothing";

    // With the raw flag, values are written and read as plain numbers.
    FloatArrayParameter raw ("raw", 2, true);
    raw.setFromString ("0.125,-3.5");
    EXPECT_EQ (raw.values, (std::vector<float> { 0.125f, -3.5f }));
    EXPECT_EQ (raw.toString(), "0.125,-3.5");
}
