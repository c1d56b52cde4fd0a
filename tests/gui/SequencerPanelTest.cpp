/*
 * Tests for the sequencer strip: a folded bar whose mini display unfolds it, animated, into a
 * panel with a note grid, buttons and knobs, pausing the sample slot it covers while open. The
 * fixture places the slot and the strip in a 900 x 860 Backdrop under the processor's look and
 * feel, links them with setSampleSlot and puts the window on the desktop. unfold() clicks the mini
 * display and pumps until the strip reaches its expanded height and stops animating. Grid edits
 * are checked against the processor's sequencer steps through cells(), whose sorted tuples make
 * the order of entry irrelevant.
 */
#include "PluginProcessor.h"
#include "SampleLoaderButton.h"
#include "SequencerComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "support/GuiTestKit.h"
#include "support/TestContentFolder.h"

#include <gtest/gtest.h>

namespace
{
using guitest::Mouse;

/** Stands in for the main window's dark background, so snapshots look as in the editor. */
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1c1b1d)); }
};

/** The strip in a window tall enough to unfold in, with the sample slot it covers. */
class SequencerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        contentFolder = testsupport::useFreshContentFolder();
        processor = std::make_unique<ThumpvaultAudioProcessor>();
        strip = std::make_unique<SequencerComponent> (*processor);
        slot = std::make_unique<SampleLoaderButton>();
        window.setLookAndFeel (processor->pluginState.lookAndFeel.get());
        window.setSize (900, 860);
        window.addAndMakeVisible (*slot);
        slot->setBounds (10, 198, 404, 136);
        window.addAndMakeVisible (*strip);
        // The unfolded strip is expected at (0, 16, 856, 808).
        strip->setTopLeftPosition (0, 16);
        strip->setSampleSlot (slot.get());
        desktop = std::make_unique<guitest::OnDesktop> (window);
    }

    // The strip, which was given the slot, is destroyed before the slot.
    void TearDown() override
    {
        desktop.reset();
        window.setLookAndFeel (nullptr);
        strip.reset();
        slot.reset();
        processor.reset();
        contentFolder.deleteRecursively();
    }

    void unfold()
    {
        mouse.click (strip->miniDisplay);
        ASSERT_TRUE (guitest::pumpUntil ([this] { return strip->getHeight() == SequencerComponent::expandedHeight
                                                         && ! strip->isAnimating(); }));
    }

    SequencerDisplay& grid() { return strip->panel.grid; }
    corvane::SequencerSteps& sequence() { return processor->pluginState.sequencerSteps; }
    // The cell centre in grid coordinates, as the mouse helper expects it.
    juce::Point<float> centre (int column, int row) { return grid().getCellCentre (column, row).toFloat(); }

    // Writes a one-note pattern, at the given column on row 3 with length 1, to
    // Sequences/<name>.seq and returns the file.
    juce::File writeSequence (const juce::String& name, int column)
    {
        corvane::SequencerSteps s;
        s.addStep (column, 3, 1.0f, false);
        s.name = name;
        auto f = contentFolder.getChildFile ("Sequences").getChildFile (name + ".seq");
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (s.saveSequence (f));
        return f;
    }

    /** The cells as (column, row, length) for comparisons. */
    std::vector<std::tuple<int, int, float>> cells()
    {
        std::vector<std::tuple<int, int, float>> out;
        for (const auto& s : sequence().getStepsCopy())
            out.emplace_back (s.column, s.row, s.length);
        std::sort (out.begin(), out.end());
        return out;
    }

    juce::File contentFolder;
    std::unique_ptr<ThumpvaultAudioProcessor> processor;
    std::unique_ptr<SequencerComponent> strip;
    std::unique_ptr<SampleLoaderButton> slot;
    Backdrop window;
    std::unique_ptr<guitest::OnDesktop> desktop;
    Mouse mouse;
};

// The click pauses the slot at once, but the strip grows over several frames and ignores grid
// clicks until it stops. Folding back restores the collapsed height, hides the panel and resumes
// the slot.
TEST_F (SequencerPanelTest, UnfoldsOverTheWindowAndFoldsBackPausingTheSampleSlot)
{
    EXPECT_FALSE (strip->panel.isVisible());
    mouse.click (strip->miniDisplay);

    EXPECT_TRUE (slot->areUpdatesPaused());
    EXPECT_LT (strip->getHeight(), 100) << "the strip grows over a few frames, not at once";
    guitest::pump (60);
    EXPECT_TRUE (strip->isAnimating());

    // While it grows the grid takes no edits: its cells are still moving.
    mouse.click (grid(), centre (2, 2));
    EXPECT_TRUE (cells().empty());

    ASSERT_TRUE (guitest::pumpUntil ([this] { return ! strip->isAnimating(); }));
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 16, 856, 808));
    EXPECT_TRUE (strip->panel.isShowing());
    EXPECT_GT (grid().getCellWidth(), 40);
    EXPECT_GT (grid().getCellHeight(), 20);
    guitest::saveSnapshot (guitest::snapshot (window), "sequencer-unfolded");

    mouse.click (strip->miniDisplay);
    ASSERT_TRUE (guitest::pumpUntil ([this] { return ! strip->isAnimating(); }));
    EXPECT_EQ (strip->getHeight(), SequencerComponent::collapsedHeight);
    EXPECT_FALSE (strip->panel.isVisible());
    EXPECT_FALSE (slot->areUpdatesPaused());
    guitest::saveSnapshot (guitest::snapshot (*strip), "sequencer-folded");
}

TEST_F (SequencerPanelTest, ClickAddsANoteDragPaintsARunRightClickDeletes)
{
    unfold();

    mouse.click (grid(), centre (1, 4));
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 1, 4, 1.0f } }));

    // A drag from an empty cell paints every cell it crosses, even when the pointer jumps.
    mouse.dragBy (grid(), centre (3, 10), centre (9, 10), Mouse::Mods::leftButtonModifier, 2);
    std::vector<std::tuple<int, int, float>> expected { { 1, 4, 1.0f } };
    for (int c = 3; c <= 9; ++c)
        expected.emplace_back (c, 10, 1.0f);
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (cells(), expected);

    // A right click on an empty cell does nothing; on a note it removes it.
    mouse.rightClick (grid(), centre (12, 12));
    EXPECT_EQ (cells().size(), expected.size());
    mouse.rightClick (grid(), centre (1, 4));
    expected.erase (expected.begin());
    EXPECT_EQ (cells(), expected);

    // A right drag deletes what it passes over.
    mouse.dragBy (grid(), centre (3, 10), centre (6, 10), Mouse::Mods::rightButtonModifier, 6);
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 7, 10, 1.0f }, { 8, 10, 1.0f }, { 9, 10, 1.0f } }));
}

// A new note at column 0 is resized by dragging its right edge. Grabbing 3 pixels inside the edge
// and ending 3 pixels short of the target keeps the same offset, so ending at 2.5 cell widths
// gives a length of 2.5 cells. Extreme drags are clamped to the grid's minimum and maximum length.
// The length becomes the one used for the next note, which must also be finite.
TEST_F (SequencerPanelTest, ResizingStopsAtItsLimitsAndSetsTheLengthOfNewNotes)
{
    unfold();
    const int cw = grid().getCellWidth();

    struct Case { const char* what; float dragToX; float expected; };
    const Case cases[] = {
        { "far left", -3000.0f, SequencerDisplay::minLength },
        { "far right, past the window", 5000.0f, SequencerDisplay::maxLength },
        { "two and a half cells", 2.5f * (float) cw, 2.5f },
    };

    for (const auto& c : cases)
    {
        sequence().clearSteps();
        mouse.click (grid(), centre (0, 6));
        const auto edge = (float) grid().getRightEdge (0, sequence().getStepsCopy()[0].length) - 3.0f;
        const float y = centre (0, 6).y;
        mouse.dragBy (grid(), { edge, y }, { c.dragToX - 3.0f, y });
        ASSERT_EQ (sequence().getNumStepsFilled(), 1) << c.what;
        EXPECT_NEAR (sequence().getStepsCopy()[0].length, c.expected, 0.05f) << c.what;
        EXPECT_NEAR (grid().getNewNoteLength(), c.expected, 0.05f) << c.what;

        // The next note drawn has that length.
        mouse.click (grid(), centre (0, 20));
        EXPECT_NEAR (sequence().getStepsCopy().getLast().length, c.expected, 0.05f) << c.what;
        EXPECT_TRUE (std::isfinite (sequence().getStepsCopy().getLast().length));
    }
}

// Dragging a note far past the top left puts it in cell (0, 0), and far past the bottom right in
// (15, 24), so the grid is 16 columns by 25 rows. Painting right from column 13 of the last row
// fills columns 13 to 15 and no more, three cells.
TEST_F (SequencerPanelTest, DragsBeyondTheGridKeepNotesInsideIt)
{
    unfold();
    const auto far = [] (float x, float y) { return juce::Point<float> (x, y); };

    mouse.click (grid(), centre (5, 5));
    mouse.dragBy (grid(), centre (5, 5), far (-4000.0f, -4000.0f));
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 0, 0, 1.0f } }));

    mouse.dragBy (grid(), centre (0, 0), far (9000.0f, 9000.0f));
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 15, 24, 1.0f } }));

    // Painting past the edge stops at the last row and column.
    sequence().clearSteps();
    mouse.dragBy (grid(), centre (13, 24), far (9000.0f, centre (13, 24).y));
    for (const auto& [column, row, length] : cells())
    {
        EXPECT_TRUE (juce::isPositiveAndBelow (column, 16));
        EXPECT_EQ (row, 24);
    }
    EXPECT_EQ (cells().size(), 3u);
}

// The preset is saved while the sequence is empty. With the lock on, which both the processor and
// the state must show, loading it keeps the drawn note; with the lock off, the same load clears
// it.
TEST_F (SequencerPanelTest, LockKeepsThePatternThroughAPresetLoad)
{
    auto& state = processor->pluginState;
    const auto preset = contentFolder.getChildFile ("empty.808Preset");
    ASSERT_TRUE (state.savePreset (preset));

    unfold();
    mouse.click (grid(), centre (2, 8));
    mouse.click (strip->panel.lockButton);
    EXPECT_TRUE (processor->sequencerLocked);
    EXPECT_TRUE (state.sequencerLocked);

    ASSERT_TRUE (state.loadPreset (preset));
    guitest::pump (50);
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 2, 8, 1.0f } }));

    mouse.click (strip->panel.lockButton);
    EXPECT_FALSE (processor->sequencerLocked);
    ASSERT_TRUE (state.loadPreset (preset));
    guitest::pump (50);
    EXPECT_TRUE (cells().empty());
}

TEST_F (SequencerPanelTest, ClearNotesEmptiesTheSequenceAndThePlayerHearsOfIt)
{
    unfold();
    for (int c = 0; c < 4; ++c)
        mouse.click (grid(), centre (c, 12));
    // The player notices changes by the revision number, so clearing must change it.
    const auto revision = sequence().getRevision();

    mouse.click (strip->panel.clearButton);
    EXPECT_TRUE (cells().empty());
    EXPECT_NE (sequence().getRevision(), revision) << "the player picks up cells by revision";
}

// Files are written out of order, but the menu lists them sorted. Each file's single note sits at
// the column given by its name's length, and that column is checked after every step. Next at the
// last file and Previous at the first leave the sequence where it is.
TEST_F (SequencerPanelTest, MenuAndArrowsStepThroughSortedFilesWithoutWrapping)
{
    for (auto name : { "delta", "alpha", "charlie", "bravo" })
        writeSequence (name, juce::String (name).length());

    mouse.click (strip->loadButton);
    ASSERT_TRUE (guitest::PopupMenus::waitForMenu());
    EXPECT_EQ (guitest::PopupMenus::itemTexts(), juce::StringArray ({ "alpha", "bravo", "charlie", "delta" }));
    ASSERT_TRUE (guitest::PopupMenus::pick ("charlie"));
    ASSERT_TRUE (guitest::pumpUntil ([this] { return strip->getSequenceName() == "charlie"; }));
    EXPECT_EQ (strip->miniDisplay.getButtonText(), "charlie");
    EXPECT_EQ (strip->loadButton.getButtonText(), "charlie");

    struct Step { juce::Button* button; const char* expected; };
    const Step steps[] = {
        { &strip->nextButton, "delta" },
        { &strip->nextButton, "delta" },      // the last file: nothing further
        { &strip->previousButton, "charlie" },
        { &strip->previousButton, "bravo" },
        { &strip->previousButton, "alpha" },
        { &strip->previousButton, "alpha" },  // the first file: no wrap to the end
    };
    for (const auto& s : steps)
    {
        mouse.click (*s.button);
        guitest::pump (30);
        EXPECT_EQ (strip->getSequenceName(), s.expected);
        ASSERT_EQ (sequence().getNumStepsFilled(), 1);
        EXPECT_EQ (sequence().getStepsCopy()[0].column, juce::String (s.expected).length()) << s.expected;
    }
}

// The Seq attribute holds a value that does not parse. After alpha is loaded as the first sorted
// file, Next tries broken.seq. The failure keeps alpha's name and its note at (2, 3), names the
// broken file in the message and shows that message on the mini display.
TEST_F (SequencerPanelTest, DamagedSequenceKeepsTheOldNameAndPatternAndSaysWhy)
{
    writeSequence ("alpha", 2);
    auto damaged = contentFolder.getChildFile ("Sequences").getChildFile ("broken.seq");
    damaged.replaceWithText ("<?xml version=\"1.0\"?><SeqPreset Version=\"2\" Seq=\"1,2,x,0\"/>");

    strip->refreshSequenceFiles();
    ASSERT_TRUE (strip->loadSequenceAt (0).wasOk());
    ASSERT_EQ (strip->getSequenceName(), "alpha");

    mouse.click (strip->nextButton);
    EXPECT_EQ (strip->getSequenceName(), "alpha");
    EXPECT_TRUE (strip->getMessage().contains ("broken.seq")) << strip->getMessage();
    EXPECT_EQ (strip->miniDisplay.getButtonText(), strip->getMessage());
    EXPECT_EQ (cells(), (std::vector<std::tuple<int, int, float>> { { 2, 3, 1.0f } }));
}

// The second argument allows overwriting: without it, an existing name fails; with it, it
// succeeds. Names with separators, an absolute path or an empty name fail even with overwrite
// allowed. Afterwards the Sequences folder holds exactly one entry, counted recursively.
TEST_F (SequencerPanelTest, SaveWritesASeqFileInsideSequencesOnly)
{
    sequence().addStep (4, 4, 0.5f, false);
    auto& panel = strip->panel;
    const auto folder = panel.getSequencesFolder();

    ASSERT_TRUE (panel.saveSequenceAs ("My Groove", false).wasOk());
    const auto saved = folder.getChildFile ("My Groove.seq");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (strip->getSequenceName(), "My Groove");
    EXPECT_TRUE (strip->getSequenceFiles().contains (saved));

    EXPECT_TRUE (panel.saveSequenceAs ("My Groove", false).failed()) << "no silent overwrite";
    EXPECT_TRUE (panel.saveSequenceAs ("My Groove", true).wasOk());

    for (auto bad : { "../escaped", "/tmp/absolute", "", "sub/dir" })
    {
        EXPECT_TRUE (panel.saveSequenceAs (bad, true).failed()) << bad;
    }
    EXPECT_FALSE (contentFolder.getChildFile ("escaped.seq").exists());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
}

// Reading the XML straight into the steps sets the step count, the knob and the parameter to 12
// and shows " " as the name for "---". With step 5 displayed, the grid lights column 5 and dims
// columns beyond the twelfth step. The note at (0, 0) must stand out from its empty neighbour.
TEST_F (SequencerPanelTest, AReadSequenceSetsKnobsNameAndStepsAndTheGridShowsThem)
{
    juce::XmlElement xml ("SeqPreset");
    xml.setAttribute ("Version", 2);
    xml.setAttribute ("Seq", "0,0,1.00000,0");
    xml.setAttribute ("Steps", 12);
    xml.setAttribute ("Name", "---");
    xml.setAttribute ("Speed", 0.25);
    ASSERT_TRUE (sequence().setStateFromXML (&xml).wasOk());
    guitest::pump (50);

    EXPECT_EQ (strip->miniDisplay.getButtonText(), " ");
    EXPECT_EQ (strip->panel.stepsKnob.getValue(), 12.0);
    EXPECT_EQ (processor->pluginState.getParameter (SEQUENCER_STEPS).getRangedValue(), 12.0f);
    EXPECT_EQ (sequence().numSteps.load(), 12);

    unfold();
    processor->pluginState.displayedSequencerStep = 5;
    guitest::pump (200);

    // Seen over the panel's own dark background, as in the window.
    juce::Image image (juce::Image::RGB, grid().getWidth(), grid().getHeight(), true);
    {
        juce::Graphics g (image);
        // The grid snapshot is composited over this colour before brightness is measured.
        g.fillAll (juce::Colour (0xff404040));
        g.drawImageAt (guitest::snapshot (grid()), 0, 0);
    }
    const auto brightness = [&] (int column, int row)
    {
        const auto p = grid().getCellCentre (column, row);
        return image.getPixelAt (p.x, p.y).getBrightness();
    };
    // An empty row: the running column is lit, the columns past the step count are dark.
    EXPECT_GT (brightness (5, 7), brightness (3, 7) + 0.05f);
    EXPECT_LT (brightness (14, 7), brightness (3, 7));
    EXPECT_GT (brightness (0, 0), brightness (1, 0) + 0.2f) << "the note is drawn";
    guitest::saveSnapshot (image, "sequencer-grid");
}
} // namespace
