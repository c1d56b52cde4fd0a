/*
 * Tests WaveDisplaySelector against a temporary folder of one-cycle WAV tables whose samples all
 * share one level, so the level read back shows which file was loaded. The tests cover the names
 * being listed in natural order, next, previous and menu choices loading files into the shared
 * Wavetable, LFO shapes from preset banks listed after the tables, loads on another thread
 * reaching the display only after the message loop runs, and the drawing of the preview. SetUp
 * loads "b-table" into the table before it attaches the selector, so the selector starts from a
 * table that has a name.
 */
#include "ComponentDriving.h"
#include "support/TestContentFolder.h"

#include "corvane_lib/gui/WaveDisplaySelector.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvane::WaveDisplaySelector;

/** A folder of one-cycle tables, each a constant level so a loaded table shows which file it came from. */
class WaveSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name in the temp folder; the next line makes that
        // path into a directory.
        folder = juce::File::createTempFile ("tables");
        folder.createDirectory();
        // Written out of order and in mixed case: the list is in natural order whatever the disk says.
        for (auto [name, level] : { std::pair ("b-table", 0.2f), { "c-table", 0.3f }, { "A-table", 0.1f }, { "table 10", 0.5f }, { "table 9", 0.4f } })
            writeTable (name, std::vector<float> (256, level));

        table.folder = folder;
        // If the first load fails, the ASSERT stops the set-up here and the test fails instead of
        // running with an empty table.
        ASSERT_TRUE (table.updateTableFromFile (juce::String ("b-table"), false));
        selector.setSize (186, 116);
        selector.setWavetable (&table);
    }

    void TearDown() override { folder.deleteRecursively(); }

    void writeTable (const juce::String& name, const std::vector<float>& samples) { writeTable (folder, name, samples); }

    static void writeTable (const juce::File& into, const juce::String& name, const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        auto stream = into.getChildFile (name + ".wav").createOutputStream();
        // The writer takes over the released stream and makes a mono file at 44.1 kHz with 32 bits
        // per sample.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.release(), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // Every sample holds the same level, so any index within the 256 works; after SetUp this reads
    // 0.2 from b-table.
    float loadedLevel() { return table.copyValues().at (10); }

    juce::File folder;
    corvane::Wavetable table { "osc1Wave" };
    WaveDisplaySelector selector;
};

TEST_F (WaveSelectorTest, ArrowsStepThroughTheSortedNamesAndLoadTheFiles)
{
    // Case is ignored and numbers compare by value, so "A-table" comes first and "table 9" comes
    // before "table 10".
    EXPECT_EQ (selector.getWaveNames(), juce::StringArray ({ "A-table", "b-table", "c-table", "table 9", "table 10" }));

    // From the current table's place, though the menu was never opened.
    selector.getNextButton().triggerClick();
    // triggerClick posts its click as a message, so nothing loads until the messages are pumped.
    testsupport::pumpMessages (10);
    EXPECT_EQ (selector.getDisplayName(), "c-table");
    EXPECT_EQ (table.getName(), "c-table");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.3f);

    EXPECT_TRUE (selector.step (-1));
    EXPECT_TRUE (selector.step (-1));
    EXPECT_EQ (selector.getDisplayName(), "A-table");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.1f);
    // At the first entry a step back returns false and the selection stays where it is.
    EXPECT_FALSE (selector.step (-1));
    EXPECT_EQ (selector.getDisplayName(), "A-table");

    // Starting from A-table at index 0, four steps forward reach index 4, "table 10", the last
    // entry.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (selector.step (1));
    EXPECT_EQ (selector.getDisplayName(), "table 10");
    EXPECT_FALSE (selector.step (1));
    EXPECT_FLOAT_EQ (loadedLevel(), 0.5f);
}

TEST_F (WaveSelectorTest, TableNotInTheListStartsFromEitherEnd)
{
    // The load fails but the table takes the name "gone", and its samples stay as they were.
    ASSERT_FALSE (table.updateTableFromFile (juce::String ("gone"), false));
    const auto samplesBefore = table.copyValues();
    selector.setWavetable (&table);
    EXPECT_EQ (selector.getDisplayName(), "gone-MISSING");
    EXPECT_EQ (table.copyValues(), samplesBefore);

    // A name that is not in the list has no place to step back from, and a step forward starts at
    // the first entry.
    EXPECT_FALSE (selector.step (-1));
    EXPECT_TRUE (selector.step (1));
    EXPECT_EQ (selector.getDisplayName(), "A-table");
}

TEST_F (WaveSelectorTest, MenuChoiceLoadsAndDismissalKeepsTheTable)
{
    selector.thumbnailMenu = true;
    // Menu result 0 means the menu was dismissed, so the table is not changed.
    selector.tableMenuFinished (0);
    EXPECT_EQ (table.getName(), "b-table");

    // Results count from 1, so 3 picks the third name, c-table.
    selector.tableMenuFinished (3);
    EXPECT_EQ (table.getName(), "c-table");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.3f);
    EXPECT_FALSE (selector.isHovered());
}

// Banks are listed in name order and each adds its LFO shapes: Arps gives Stairs, Favourites gives
// Kept, Motion gives Wobble. FAVORITES is left out and Empty adds nothing.
TEST_F (WaveSelectorTest, BanksOfferTheirLfoShapesAfterTheTablesExceptTheFavoritesFolder)
{
    const auto presets = folder.getChildFile ("Preset Banks");
    const auto writeShape = [&] (const juce::String& bank, const juce::String& name, float level)
    {
        const auto shapes = presets.getChildFile (bank).getChildFile ("LFOs");
        shapes.createDirectory();
        writeTable (shapes, name, std::vector<float> (256, level));
    };
    writeShape ("Motion", "Wobble", 0.7f);
    writeShape ("Arps", "Stairs", 0.6f);
    writeShape ("FAVORITES", "Hidden", 0.9f);
    writeShape ("Favourites", "Kept", 0.8f);
    presets.getChildFile ("Empty").createDirectory();

    selector.bankShapesFrom = presets;
    selector.refreshWaveList();
    EXPECT_EQ (selector.getWaveNames(), juce::StringArray ({ "A-table", "b-table", "c-table", "table 9", "table 10",
                                                             "Stairs", "Kept", "Wobble" }));
    // Index 5 is the first bank shape, and it points at that bank's own file.
    EXPECT_EQ (selector.getBankShapeFiles()[5], presets.getChildFile ("Arps/LFOs/Stairs.wav"));
    // Entries that are ordinary tables have an empty File in the same list.
    EXPECT_EQ (selector.getBankShapeFiles()[0], juce::File());

    // A bank's shape loads from its own folder, by menu and by arrow.
    selector.tableMenuFinished (8);
    // Menu result 8 is the eighth name, Wobble, which loads from Motion/LFOs.
    EXPECT_EQ (table.getName(), "Wobble");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.7f);
    EXPECT_TRUE (selector.step (-1));
    EXPECT_EQ (table.getName(), "Kept");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.8f);
    // From Kept, two steps back pass Stairs and reach table 10, going back over the boundary
    // between the shapes and the tables.
    EXPECT_TRUE (selector.step (-1));
    EXPECT_TRUE (selector.step (-1));
    EXPECT_EQ (table.getName(), "table 10");
    EXPECT_FLOAT_EQ (loadedLevel(), 0.5f);
}

TEST_F (WaveSelectorTest, ChangesFromAnotherThreadAreShownAfterTheMessageLoopRuns)
{
    // The load happens on another thread, and the test waits for it to finish before checking the
    // display.
    std::thread host ([this] { table.updateTableFromFile (juce::String ("table 9"), true); });
    host.join();
    // The display name is still the old one until the message loop runs.
    EXPECT_EQ (selector.getDisplayName(), "b-table");
    testsupport::pumpMessages (30);
    EXPECT_EQ (selector.getDisplayName(), "table 9");
}

TEST_F (WaveSelectorTest, LfoPreviewDrawsPhaseShiftAndCentreLine)
{
    std::vector<float> sine (256);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 256.0);
    table.updateTableWithWaveform (sine.data(), (int) sine.size());
    testsupport::pumpMessages (10);
    selector.drawOutline = false;

    // The fill lies between the wave and the middle: above it in the first half of a sine.
    auto filledAt = [this] (float x, float y) { return testsupport::snapshot (selector).getPixelAt ((int) x, (int) y).getAlpha() > 0; };
    const float w = 186.0f, h = 116.0f;
    // At a quarter of the width a sine is at its peak, so the fill covers the space above the
    // middle.
    EXPECT_TRUE (filledAt (w * 0.25f, h * 0.3f));
    EXPECT_FALSE (filledAt (w * 0.25f, h * 0.7f));

    // A phase of 0.5 shifts the drawing by half a cycle, so the trough is now at the quarter point
    // and the fill moves below the middle.
    selector.previewPhase = 0.5f;
    EXPECT_FALSE (filledAt (w * 0.25f, h * 0.3f));
    EXPECT_TRUE (filledAt (w * 0.25f, h * 0.7f));

    // Heavy smoothing flattens the cycle towards the middle.
    selector.previewSmoothing = true;
    selector.smoothingCoefficient = 0.02f;
    EXPECT_FALSE (filledAt (w * 0.25f, h * 0.75f));

    // Near the left edge a sine is close to zero, so there is almost no fill at mid-height until
    // the bipolar centre line is drawn there.
    EXPECT_FALSE (filledAt (w * 0.02f, h * 0.5f));
    selector.bipolar = true;
    EXPECT_TRUE (filledAt (w * 0.02f, h * 0.5f));
}

TEST_F (WaveSelectorTest, EmptyOrTinySelectorsPaintWithoutTrouble)
{
    // This selector never gets a wavetable, so it paints with no table and has nothing to step
    // through.
    WaveDisplaySelector empty;
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 3), juce::Point<int> (186, 116) })
    {
        empty.setSize (size.x, size.y);
        selector.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        empty.paintButton (g, true, false);
        selector.previewSmoothing = true;
        // A NaN coefficient, along with sizes of zero and 3 by 3, has to paint without failing.
        selector.smoothingCoefficient = std::nanf ("");
        selector.paintButton (g, true, false);
    }
    EXPECT_FALSE (empty.step (1));
}

} // namespace
