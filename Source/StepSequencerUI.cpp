/*
 * Builds the unfolded sequencer panel: a grid inside a scrolling viewport, speed and step-count
 * knobs, and lock, clear and save buttons, all editing one shared sequence and plug-in state. The
 * knobs write straight into the sequence. The buttons flip the lock flag, clear notes or open a
 * save dialog whose asynchronous callback checks the name and writes the file. A 66 ms timer polls
 * the step count and the playing step from the state, repaints the grid when either moved, and
 * passes step changes to the grid and onRunningStepChanged.
 */
#include "StepSequencerUI.h"

#include "Artwork.h"

#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/util/SafeNames.h"

namespace
{
// Period of the polling timer, about fifteen checks per second.
constexpr int runningStepMs = 66;

void styleKnob (corvane::Knob& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Without valid filmstrip art, the knob keeps the look and feel's own drawing.
    if (auto strip = Artwork::get ("knobEnvelope"); strip.isValid())
        knob.setFilmstrip (strip, true);
}

/** Art when the archive has it; the look and feel draws the text otherwise. */
void styleButton (corvane::ImageToggleButton& b, const juce::String& text, const juce::String& art, bool toggles)
{
    b.setButtonText (text);
    // Only the lock button toggles on click; the push buttons stay off.
    b.setClickingTogglesState (toggles);
    Artwork::dressButton (b, art);
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // The panel's own small type: the window's labels are larger.
    label.setFont (juce::Font (17.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

StepSequencerUI::StepSequencerUI (corvane::PluginState& s, corvane::SequencerSteps& seq)
    : grid (s, seq), state (s), sequence (seq)
{
    // The viewport does not own the grid, which is a member of this panel.
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarThickness (20);
    addAndMakeVisible (viewport);
    // Drags on the grid come back through stepMoved to auto-scroll the viewport.
    grid.addListener (this);

    styleKnob (speedKnob);
    styleKnob (stepsKnob);
    speedKnob.setTooltip ("Set the speed of the sequencer. First number represents the number of bars and the "
                          "second number represents beats. So for instance 1/4 means 4 beats per bar. The T in "
                          "1/4T stands for triplets while the D in 1/4D dotted timings. ");
    stepsKnob.setTooltip ("Set the number of steps this sequence will loop over.");
    for (auto* k : { &speedKnob, &stepsKnob })
    {
        k->addListener (this);
        addAndMakeVisible (k);
    }

    styleLabel (speedLabel, "Speed");
    styleLabel (stepsLabel, "Steps");
    addAndMakeVisible (speedLabel);
    addAndMakeVisible (stepsLabel);

    styleButton (lockButton, "Lock", "toggle.sequencerLock", true);
    styleButton (clearButton, "Clear Notes", "pushButton.sequencerClear", false);
    styleButton (saveButton, "Save...", "pushButton.sequencerSave", false);
    // The button starts from the state's flag without notification, so building the panel never
    // fires onLockChanged.
    lockButton.setToggleState (state.sequencerLocked, juce::dontSendNotification);
    lockButton.setTooltip ("Lock the sequencer during preset change. When lock is enabled the sequencer will keep its "
                           "current settings when changing preset. So any settings from another preset will be "
                           "ignored. Useful when you have a nice sequence going and want to change the sound only. ");
    clearButton.setTooltip ("Clear all the notes in the sequencer.");
    saveButton.setTooltip ("Save a custom sequencer preset. Defaults to the current expansion folder being used. But "
                           "can be saved to another expansion by browsing to the other expansions Sequencer folder.");
    for (auto* b : { &lockButton, &clearButton })
        b->getProperties().set ("Colour2", true);
    for (auto* b : { &lockButton, &clearButton, &saveButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }

    // Seeding the last-seen values from the current state keeps the first timer tick from
    // repainting or reporting a change that did not happen.
    lastRunningStep = state.displayedSequencerStep.load (std::memory_order_relaxed);
    lastNumSteps = sequence.numSteps.load();
    startTimer (runningStepMs);
}

StepSequencerUI::~StepSequencerUI()
{
    grid.removeListener (this);
}

juce::File StepSequencerUI::getSequencesFolder() const
{
    return state.contentFolder.getChildFile ("Sequences");
}

//==============================================================================
void StepSequencerUI::paint (juce::Graphics&) {}

void StepSequencerUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // Row height is the space left above the 90-pixel control strip, split evenly across the
    // grid's rows. This makes the viewport an exact multiple of it, and it clamps at 0 when the
    // panel is shorter than the strip.
    const int rowHeight = juce::jmax (0, (h - 90) / SequencerDisplay::rows);
    viewport.setBounds (8, 8, juce::jmax (0, w - 14), SequencerDisplay::rows * rowHeight);
    // The grid takes the viewport's size, so it fills the visible area.
    grid.setSize (viewport.getWidth(), viewport.getHeight());

    // Controls sit at fixed pixel offsets from the left edge and the bottom, so only the grid
    // stretches with the panel.
    speedKnob.setBounds (610, h - 92, 50, 50);
    speedLabel.setBounds (596, h - 49, 78, 40);
    stepsKnob.setBounds (682, h - 92, 50, 50);
    stepsLabel.setBounds (670, h - 49, 78, 40);
    lockButton.setBounds (76, h - 64, 90, 32);
    clearButton.setBounds (176, h - 64, 140, 32);
    saveButton.setBounds (362, h - 64, 140, 32);
}

//==============================================================================
void StepSequencerUI::sequenceReplaced()
{
    // An edit in progress belongs to the old sequence, so it is cancelled before the repaint.
    grid.cancelEdit();
    repaint();
}

void StepSequencerUI::clearNotes()
{
    // The edit is cancelled first here too, for the same reason as when the sequence is replaced.
    grid.cancelEdit();
    sequence.clearSteps();
    grid.repaint();
    // Everyone who shows the notes hears about it, as after any other edit.
    grid.notifyChanged();
}

void StepSequencerUI::buttonClicked (juce::Button* b)
{
    if (b == &lockButton)
    {
        const bool locked = lockButton.getToggleState();
        // The state keeps the flag across preset changes, and the callback lets the owner copy it.
        state.sequencerLocked = locked;
        if (onLockChanged)
            onLockChanged (locked);
    }
    else if (b == &clearButton)
    {
        clearNotes();
    }
    else if (b == &saveButton)
    {
        showSaveDialog();
    }
}

void StepSequencerUI::sliderValueChanged (juce::Slider* s)
{
    if (s == &speedKnob)
    {
        sequence.speed = speedKnob.getValue();
    }
    else if (s == &stepsKnob)
    {
        // The knob value rounds to a whole count with halves going down: 4.5 gives 4, while 4.51
        // gives 5.
        sequence.numSteps = (int) (stepsKnob.getValue() + 0.499);
        // Repainted so the grid shows the new loop length at once.
        grid.repaint();
    }
}

void StepSequencerUI::timerCallback()
{
    // Automation moves the step count without touching the knob's listeners.
    if (const int shown = sequence.numSteps.load(); shown != lastNumSteps)
    {
        lastNumSteps = shown;
        grid.repaint();
    }

    const int step = state.displayedSequencerStep.load (std::memory_order_relaxed);
    // An unchanged step needs no redraw.
    if (step == lastRunningStep)
        return;

    // std::exchange stores the new step and hands back the old one, so the grid and the callback
    // both get the old and new step.
    const int old = std::exchange (lastRunningStep, step);
    grid.runningStepChanged (old, step);
    if (onRunningStepChanged)
        onRunningStepChanged (old, step);
}

void StepSequencerUI::stepMoved (corvane::SequencerStep*, const juce::MouseEvent& e)
{
    // Positions are taken relative to the viewport. Within 5 pixels of its edge, it scrolls by at
    // most one cell height, and by at least 1 pixel.
    viewport.autoScroll (e.getEventRelativeTo (&viewport).x, e.getEventRelativeTo (&viewport).y,
                         5, juce::jmax (1, grid.getCellHeight()));
}

//==============================================================================
juce::Result StepSequencerUI::saveSequenceAs (const juce::String& requested, bool replaceExisting)
{
    const auto folder = getSequencesFolder();
    juce::File target;
    // The requested name must pass the safe-name check for this folder and extension. On failure,
    // that result is returned unchanged and nothing is written.
    if (auto named = corvane::SafeNames::childFile (folder, requested, corvane::SequencerSteps::fileExtension, target);
        named.failed())
        return named;

    // An existing file is refused unless replaceExisting is set; the dialog uses this failure to
    // ask before overwriting.
    if (target.exists() && ! replaceExisting)
        return juce::Result::fail ("\"" + target.getFileName() + "\" exists already");

    const auto name = target.getFileNameWithoutExtension();
    const auto previousName = sequence.name;
    // The sequence takes the new name before saving and gets its old name back if the save fails.
    sequence.name = name;
    const auto result = sequence.saveSequenceNamed (folder, name);
    if (result.failed())
    {
        sequence.name = previousName;
        return result;
    }

    // onSaved runs only after a successful write.
    if (onSaved)
        onSaved (name);
    return result;
}

void StepSequencerUI::showSaveDialog()
{
    saveDialog = std::make_unique<juce::AlertWindow> ("Save...", "Save the sequence in the Sequences folder as:",
                                                      juce::MessageBoxIconType::NoIcon, this);
    // The placeholder name "---" becomes an empty field instead of a suggestion.
    const auto suggested = sequence.name == "---" ? juce::String() : sequence.name;
    saveDialog->addTextEditor ("name", suggested, "Name");
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog closes asynchronously. The SafePointer becomes null if the panel is deleted
    // first, so every step below checks it.
    juce::Component::SafePointer<StepSequencerUI> safeThis (this);
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis] (int choice)
    {
        if (safeThis == nullptr || safeThis->saveDialog == nullptr)
            return;
        // The text is read before the dialog is destroyed, because reset() deletes the editor that
        // holds it.
        const auto name = safeThis->saveDialog->getTextEditorContents ("name").trim();
        safeThis->saveDialog.reset();
        if (choice != 1)
            return;

        auto result = safeThis->saveSequenceAs (name, false);
        // Only a failure with an existing file of that name leads to the replace question; other
        // failures go straight to the warning.
        if (result.failed() && corvane::SequencerSteps::fileForName (safeThis->getSequencesFolder(), name).existsAsFile())
        {
            const bool replace = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save...",
                                                                     result.getErrorMessage() + ". Replace it?",
                                                                     "Replace", "Cancel", safeThis.getComponent());
            // The OK/Cancel box blocks in a modal loop, during which the panel may be deleted, so
            // safeThis is checked again before the second save.
            if (! replace || safeThis == nullptr)
                return;
            result = safeThis->saveSequenceAs (name, true);
        }
        // Any failure that remains, including a failed replace, is shown in a non-blocking
        // warning.
        if (result.failed() && safeThis != nullptr)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save...",
                                                    "The sequence was not saved: " + result.getErrorMessage(),
                                                    "OK", safeThis.getComponent());
    }), false);
}
