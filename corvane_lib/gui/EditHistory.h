#pragma once

#include "corvane_lib/parameters/PluginState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corvane
{
/** The editor's undo history. It needs no help from the widgets: it watches the user's input
    (every mouse press, drag, release and wheel turn on the desktop, and the keys controls report
    through noteInputFrom) and, once that input has settled (no button held, no menu open, a
    moment without input), turns whatever it changed in the state document into one step. So a
    drag is one step, a click is one step, a menu choice is one step. A preset load the user
    asks for is a step of its own, whole documents included.

    Message thread only. Changes nobody made by hand (host automation, state loads from the
    host's thread) are taken in as the new starting point while the user is idle. */
class EditHistory : private juce::MouseListener,
                    private juce::Timer,
                    private juce::AsyncUpdater,
                    private PluginState::Listener
{
public:
    /** A component that owns a history: controls find it among their parents. */
    struct Owner
    {
        virtual ~Owner() = default;
        virtual EditHistory& getEditHistory() = 0;
    };

    /** How long input must have stopped before its changes become a step. */
    static constexpr int settleMs = 150;

    explicit EditHistory (PluginState& state);
    ~EditHistory() override;

    bool undo();
    bool redo();
    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    /** The steps that undo can take back, most recent first, named by what they were. */
    juce::StringArray getUndoDescriptions() const { return undoManager.getUndoDescriptions(); }

    /** Input the pointer does not show (keys): its changes join the step in progress. */
    void noteUserInput();
    /** For a control handling a key: tells the history of the editor it sits in, if any. */
    static void noteInputFrom (juce::Component& control);
    /** Ends the step in progress now instead of when the input settles. */
    void commitPendingEdit();
    bool isEditPending() const noexcept { return pending; }

    /** Broadcasts a change whenever a step is added, undone or redone. */
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return undoManager; }

private:
    std::unique_ptr<juce::XmlElement> snapshot() const { return state.convertStateToXml (false, PluginState::ControllerMap::never); }
    void refreshStartingPoint();
    bool restore (bool backwards);
    void handleAsyncUpdate() override;
    void reassertRestoredState();
    void finishLoadStep();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override { noteUserInput(); }
    void mouseDrag (const juce::MouseEvent&) override { noteUserInput(); }
    void mouseUp (const juce::MouseEvent&) override { noteUserInput(); }
    void mouseDoubleClick (const juce::MouseEvent&) override { noteUserInput(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { noteUserInput(); }
    void timerCallback() override;
    void beforePresetLoaded() override;
    void presetLoaded() override;

    PluginState& state;
    // Keeps at least 30 steps, more while they hold under 8 MB.
    juce::UndoManager undoManager { 8 * 1024 * 1024, 30 };
    std::unique_ptr<juce::XmlElement> startingPoint;
    std::unique_ptr<juce::XmlElement> documentBeforeLoad;
    std::unique_ptr<juce::XmlElement> restoredState;
    bool loadAwaitingCapture = false;
    bool pending = false;
    bool restoring = false;
    juce::uint32 lastInputMs = 0, lastRefreshMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};

} // namespace corvane
