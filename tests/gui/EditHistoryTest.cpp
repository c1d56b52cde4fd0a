// Undo and redo in the whole editor, each kind of edit made with real pointer input and taken
// back with real keys or the two buttons: the state document must come back exactly.
#include "support/GuiTestKit.h"

#include "BottomTabbedScreen.h"
#include "DestinationsComponent.h"
#include "EffectRackGUI.h"
#include "MainUI.h"
#include "PluginProcessor.h"
#include "PresetBrowser.h"
#include "SequencerComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/gui/MultiStageEnvelopeDisplay.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using guitest::Keyboard;
using guitest::Mouse;

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the same key presses work on
// each.
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress redoKeyY ('y', juce::ModifierKeys::commandModifier, 0);

/** The lines of b that differ from a, for a readable failure. */
juce::String differingLines (const juce::String& a, const juce::String& b)
{
    // Compares by line index, and a line missing on one side reads as an empty string.
    juce::StringArray left, right, out;
    left.addLines (a);
    right.addLines (b);
    for (int i = 0; i < juce::jmax (left.size(), right.size()); ++i)
        if (left[i] != right[i])
            out.add (left[i].trim() + "  |  " + right[i].trim());
    return out.joinIntoString ("\n");
}

class EditHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A preset of its own sound in the bank the browser opens on.
        auto& s = state();
        // Saves "Other" with cutoff 0.2 and sub gain 0.9, then sets 0.6 and 0.5, so loading that
        // preset later really changes the state.
        s.bankName = "Mine";
        s.presetsFolder.getChildFile ("Mine").createDirectory();
        s.getParameter (FILTER_CUTOFF).setValue (0.2f);
        s.getParameter (SUB_GAIN).setValue (0.9f);
        ASSERT_TRUE (s.savePreset (s.presetsFolder.getChildFile ("Mine").getChildFile ("Other.808Preset")));
        s.getParameter (FILTER_CUTOFF).setValue (0.6f);
        s.getParameter (SUB_GAIN).setValue (0.5f);
        s.presetName = "Init";

        editor = &session.open();
        guitest::pump (200);
        main = guitest::findChildOfType<MainUI> (*editor);
        ASSERT_NE (main, nullptr);
        // Key presses go to the focused component, so the main window takes focus for the undo and
        // redo keys.
        main->grabKeyboardFocus();
        settle();
    }

    corvane::PluginState& state() { return session.processor().pluginState; }
    corvane::EditHistory& history() { return main->getEditHistory(); }

    /** What a host would store, as text. */
    juce::String stateDocument()
    {
        juce::MemoryBlock block;
        session.processor().getStateInformation (block);
        // An unreadable state gives an empty string instead of a null dereference.
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString() : juce::String();
    }

    void settle()
    {
        // Waits until the history has no edit still being gathered, then 30 ms more for the UI to
        // follow.
        ASSERT_TRUE (guitest::pumpUntil ([this] { return ! history().isEditPending(); }));
        guitest::pump (30);
    }

    juce::Component& control (const juce::String& id) { return *guitest::findControlFor (*main, state(), id); }

    void dragKnob (const juce::String& id, float up)
    {
        auto& knob = control (id);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // A straight drag upward by the given number of pixels from the knob's centre.
        mouse.dragBy (knob, centre, centre.translated (0.0f, -up));
    }

    void dragHandleOntoKnob (juce::Component& handle, juce::Component& knob)
    {
        const auto start = handle.getLocalBounds().getCentre().toFloat();
        // The target is converted into the handle's coordinates, since every event of the gesture
        // is sent relative to the handle where it began.
        const auto target = handle.getLocalPoint (&knob, knob.getLocalBounds().getCentre().toFloat());
        mouse.down (handle, start);
        for (int i = 1; i <= 10; ++i)
            mouse.drag (handle, start + (target - start) * ((float) i / 10.0f));
        mouse.up (handle, target);
    }

    guitest::EditorSession session;
    juce::AudioProcessorEditor* editor = nullptr;
    MainUI* main = nullptr;
    Mouse mouse;
};

TEST_F (EditHistoryTest, EveryKindOfEditIsOneStepThatUndoAndRedoRestoreExactly)
{
    struct Edit
    {
        const char* name;
        std::function<void()> make;
    };

    auto* tabs = &main->getBottomTabs();
    auto* rack = guitest::findChildOfType<EffectRackGUI> (*main);
    auto* strip = guitest::findChildOfType<SequencerComponent> (*main);
    ASSERT_NE (rack, nullptr);
    ASSERT_NE (strip, nullptr);

    // Order matters: "matrix menu" removes the routing that "matrix routing" creates, and the rack
    // and strip lookups serve the later edits.
    const std::vector<Edit> edits {
        { "knob drag", [&] { dragKnob (FILTER_CUTOFF, 60.0f); } },
        { "toggle click", [&] { mouse.click (control (SUB_FAT)); } },
        { "matrix routing", [&]
          {
              tabs->setTabToShow (1);
              guitest::pump (50);
              auto* rows = guitest::findChildOfType<DestinationsComponent> (*tabs);
              dragHandleOntoKnob (rows->getDestinationButton (0), control (FILTER_CUTOFF));
          } },
        { "matrix menu", [&]
          {
              // The routing made above, removed from the knob's own menu. The menu runs its own
              // loop inside the click, so the choice is made from a timer.
              bool picked = false;
              // The popup runs a modal loop inside the right click, so the menu item is picked
              // from a timer 300 ms later.
              juce::Timer::callAfterDelay (300, [&] { picked = guitest::PopupMenus::pick ("Remove All Modulation Sources"); });
              mouse.rightClick (control (FILTER_CUTOFF), { 10.0f, 10.0f });
              ASSERT_TRUE (guitest::pumpUntil ([&] { return picked; }));
          } },
        { "envelope point", [&]
          {
              tabs->setTabToShow (0);
              guitest::pump (50);
              auto* display = guitest::findChildOfType<corvane::MultiStageEnvelopeDisplay> (*tabs);
              const auto point = display->centre (1);
              mouse.dragBy (*display, point, point.translated (40.0f, 0.0f));
          } },
        { "sequencer note", [&]
          {
              mouse.click (strip->miniDisplay);
              ASSERT_TRUE (guitest::pumpUntil ([&] { return ! strip->isAnimating(); }));
              // Opens the full sequencer, toggles the cell at (2, 5), then closes it again,
              // waiting each time for the animation to end.
              mouse.click (strip->panel.grid, strip->panel.grid.getCellCentre (2, 5).toFloat());
              mouse.click (strip->miniDisplay);
              ASSERT_TRUE (guitest::pumpUntil ([&] { return ! strip->isAnimating(); }));
          } },
        { "effect move", [&] { mouse.click (rack->getPanel (0).downButton); } },
        { "preset load", [&]
          {
              auto* browser = main->getPresetBrowser();
              mouse.click (browser->presetList, { 100.0f, 17.0f });
          } },
    };

    // For each edit: exactly one new step, undo restores the previous document text exactly, and
    // redo restores the edited one without adding steps.
    for (size_t i = 0; i < edits.size(); ++i)
    {
        SCOPED_TRACE (edits[i].name);
        settle();
        const auto steps = history().getUndoDescriptions().size();
        const auto before = stateDocument();

        edits[i].make();
        settle();
        const auto after = stateDocument();
        ASSERT_NE (before, after) << "the edit changed nothing";
        EXPECT_EQ (history().getUndoDescriptions().size(), steps + 1) << "one edit, one step";

        // Keys for some, the buttons for others: both go the same way.
        if (i % 2 == 0)
            Keyboard::press (*main, undoKey);
        else
            mouse.click (*main->getControl ("undo"));
        settle();
        EXPECT_TRUE (stateDocument() == before) << differingLines (before, stateDocument());

        if (i % 2 == 0)
            Keyboard::press (*main, i % 4 == 0 ? redoKey : redoKeyY);
        else
            mouse.click (*main->getControl ("redo"));
        settle();
        EXPECT_TRUE (stateDocument() == after) << differingLines (after, stateDocument());
        EXPECT_EQ (history().getUndoDescriptions().size(), steps + 1) << "undo and redo add no steps";
    }

    // Back through every step to where the editor opened.
    for (size_t i = 0; i < edits.size(); ++i)
        Keyboard::press (*main, undoKey);
    settle();
    EXPECT_FALSE (history().canUndo());
    EXPECT_EQ (state().getParameter (FILTER_CUTOFF).getValue(), 0.6f);
}

TEST_F (EditHistoryTest, ButtonsFollowTheHistoryAndANewEditDropsTheRedoneSteps)
{
    auto* undoButton = main->getControl ("undo");
    auto* redoButton = main->getControl ("redo");
    // A freshly opened editor has an empty history, so both buttons start disabled.
    EXPECT_FALSE (undoButton->isEnabled());
    EXPECT_FALSE (redoButton->isEnabled());

    dragKnob (SUB_GAIN, 40.0f);
    settle();
    EXPECT_TRUE (undoButton->isEnabled());
    EXPECT_FALSE (redoButton->isEnabled());

    mouse.click (*undoButton);
    settle();
    EXPECT_FLOAT_EQ (state().getParameter (SUB_GAIN).getValue(), 0.5f);
    EXPECT_TRUE (redoButton->isEnabled());
    // The area around the undo button is widened by 200 pixels across and 20 down so the snapshots
    // show the title row.
    const auto titleRow = main->getLocalArea (undoButton, undoButton->getLocalBounds()).expanded (200, 20);
    guitest::saveSnapshot (main->createComponentSnapshot (titleRow, true, 1.0f), "editor-undo-redo");
    guitest::saveSnapshot (main->createComponentSnapshot (titleRow, true, 1.0f / 3.0f), "editor-undo-redo-third");

    dragKnob (SUB_DRIVE, 30.0f);
    settle();
    // The new drag drops the undone gain step, leaving only the drive step.
    EXPECT_FALSE (redoButton->isEnabled()) << "a new edit replaces what was undone";
    EXPECT_EQ (history().getUndoDescriptions().size(), 1);
}

TEST_F (EditHistoryTest, UndoPressedRightAfterADragTakesThatDragBack)
{
    dragKnob (SUB_GAIN, 40.0f);
    ASSERT_NE (state().getParameter (SUB_GAIN).getValue(), 0.5f);
    // Undo before the drag has settled must still take the drag back, leaving nothing to undo and
    // one step to redo.
    Keyboard::press (*main, undoKey); // before the input has settled
    EXPECT_FLOAT_EQ (state().getParameter (SUB_GAIN).getValue(), 0.5f);
    settle();
    EXPECT_FALSE (history().canUndo());
    EXPECT_TRUE (history().canRedo());
}

TEST_F (EditHistoryTest, ChangesNobodyMadeInTheEditorAreNotSteps)
{
    // Host automation while the user is idle.
    state().getParameter (FILTER_RES).setValueNotifyingHost (0.8f);
    guitest::pump (150);
    mouse.move (control (SUB_GAIN), { 5.0f, 5.0f });
    dragKnob (SUB_GAIN, 40.0f);
    settle();
    // Only the user's drag is recorded.
    ASSERT_EQ (history().getUndoDescriptions().size(), 1);

    Keyboard::press (*main, undoKey);
    settle();
    EXPECT_FLOAT_EQ (state().getParameter (SUB_GAIN).getValue(), 0.5f);
    EXPECT_FLOAT_EQ (state().getParameter (FILTER_RES).getValue(), 0.8f) << "undo leaves the automation alone";

    // A state the host restores, from its own thread or from the message thread, is no step either.
    juce::MemoryBlock block;
    session.processor().getStateInformation (block);
    // Restores the state once from another thread and once from the message thread. The one step
    // was undone, so any count above zero would be a step added by a restore.
    std::thread ([&] { session.processor().setStateInformation (block.getData(), (int) block.getSize()); }).join();
    session.processor().setStateInformation (block.getData(), (int) block.getSize());
    settle();
    EXPECT_EQ (history().getUndoDescriptions().size(), 0);
}
} // namespace
