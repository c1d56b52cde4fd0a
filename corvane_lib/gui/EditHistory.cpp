#include "EditHistory.h"

#include "StateEditAction.h"

namespace corvane
{
namespace
{
/** Mouse moves refresh the starting point at most this often. */
constexpr juce::uint32 refreshIntervalMs = 100;
constexpr int pollMs = 50;

bool inputIsOngoing()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
           || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
} // namespace

EditHistory::EditHistory (PluginState& s) : state (s)
{
    startingPoint = snapshot();
    state.addListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

EditHistory::~EditHistory()
{
    cancelPendingUpdate();
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    state.removeListener (this);
}

//==============================================================================
void EditHistory::noteInputFrom (juce::Component& control)
{
    if (auto* owner = control.findParentComponentOfClass<Owner>())
        owner->getEditHistory().noteUserInput();
}

void EditHistory::noteUserInput()
{
    // The starting point stays the one taken before the input: a press may already have
    // changed something by the time listeners hear of it.
    pending = true;
    lastInputMs = juce::Time::getMillisecondCounter();
    if (! isTimerRunning())
        startTimer (pollMs);
}

void EditHistory::mouseMove (const juce::MouseEvent&)
{
    // A pointer about to press: take in what changed without the user meanwhile.
    if (! pending && juce::Time::getMillisecondCounter() - lastRefreshMs >= refreshIntervalMs)
        refreshStartingPoint();
}

void EditHistory::refreshStartingPoint()
{
    startingPoint = snapshot();
    lastRefreshMs = juce::Time::getMillisecondCounter();
}

void EditHistory::timerCallback()
{
    if (inputIsOngoing())
    {
        lastInputMs = juce::Time::getMillisecondCounter();
        return;
    }
    if (juce::Time::getMillisecondCounter() - lastInputMs >= (juce::uint32) settleMs)
        commitPendingEdit();
}

void EditHistory::commitPendingEdit()
{
    handleUpdateNowIfNeeded();
    stopTimer();
    if (! pending)
        return;
    pending = false;

    auto now = snapshot();
    if (auto step = StateEditAction::fromDifference (state, *startingPoint, *now))
    {
        undoManager.beginNewTransaction ("Edit");
        undoManager.perform (step.release());
    }
    startingPoint = std::move (now);
    lastRefreshMs = juce::Time::getMillisecondCounter();
}

//==============================================================================
bool EditHistory::undo()
{
    return restore (true);
}

bool EditHistory::redo()
{
    return restore (false);
}

bool EditHistory::restore (bool backwards)
{
    // An edit made a moment ago is the step to undo, even before its input has settled.
    commitPendingEdit();
    if (! (backwards ? canUndo() : canRedo()))
        return false;

    {
        const juce::ScopedValueSetter<bool> guard (restoring, true);
        if (backwards)
            undoManager.undo();
        else
            undoManager.redo();
    }
    refreshStartingPoint();

    // Some panels answer a restored part later on the message thread (a sequence read sets the
    // speed and step knobs): once they have, the document is put back as it was restored.
    restoredState = std::make_unique<juce::XmlElement> (*startingPoint);
    triggerAsyncUpdate();
    return true;
}

void EditHistory::handleAsyncUpdate()
{
    reassertRestoredState();
    finishLoadStep();
}

void EditHistory::reassertRestoredState()
{
    if (restoredState == nullptr)
        return;

    const auto now = snapshot();
    if (auto drift = StateEditAction::fromDifference (state, *now, *restoredState))
    {
        const juce::ScopedValueSetter<bool> guard (restoring, true);
        state.applyEditedParts (drift->getAfter());
    }
    restoredState.reset();
    refreshStartingPoint();
}

//==============================================================================
void EditHistory::beforePresetLoaded()
{
    // Only loads the user asked for in the editor are steps: not a host restoring its project
    // (from any thread), nor undo's own loads.
    if (restoring || ! pending || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    commitPendingEdit();
    documentBeforeLoad = state.convertStateToXml();
}

void EditHistory::presetLoaded()
{
    if (documentBeforeLoad == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Taken once the panels have answered the load (see restore).
    loadAwaitingCapture = true;
    triggerAsyncUpdate();
}

void EditHistory::finishLoadStep()
{
    if (! loadAwaitingCapture)
        return;
    loadAwaitingCapture = false;

    undoManager.beginNewTransaction ("Preset");
    undoManager.perform (StateEditAction::wholeDocuments (state, std::move (documentBeforeLoad), state.convertStateToXml()).release());
    refreshStartingPoint();
}

} // namespace corvane
