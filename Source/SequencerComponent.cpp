/*
 * Builds the sequencer strip: it wires the on/off switch, the miniature, the Load button with its
 * arrows and the hidden panel to the shared plug-in state and sequence, and animates the strip's
 * height between collapsed and expanded. Loading walks a sorted list of .seq files from the
 * panel's sequences folder, keeping both the current file and a fallback index so the arrows still
 * step when that file disappears. Sequence changes arrive through stepsChanged, are deferred to
 * handleAsyncUpdate on the message thread, and push the sequence's speed and step count into the
 * bound knobs. One timer drives both the height animation and the expiry of a load-failure
 * message, and it stops only when neither is pending.
 */
#include "SequencerComponent.h"

#include "Artwork.h"
#include "PluginProcessor.h"
#include "SampleLoaderButton.h"
#include "ThumpvaultIdentifiers.h"

namespace
{
// Placeholder for a sequence without a name; it matches the header's initial sequenceName, and
// shownName turns it into a blank.
const juce::String unnamed ("---");

// Maps the placeholder to a single space so the miniature shows no text for it; any other name
// passes through unchanged.
juce::String shownName (const juce::String& name)
{
    return name == unnamed ? juce::String (" ") : name;
}

// Shared setup for the four image buttons: caption, whether a click toggles, then the artwork
// under the given key.
void styleButton (corvane::ImageToggleButton& b, const juce::String& text, const juce::String& art, bool toggles)
{
    b.setButtonText (text);
    b.setClickingTogglesState (toggles);
    Artwork::dressButton (b, art);
}
} // namespace

SequencerComponent::SequencerComponent (ThumpvaultAudioProcessor& p)
    : miniDisplay (p.pluginState, p.pluginState.sequencerSteps),
      panel (p.pluginState, p.pluginState.sequencerSteps),
      processor (p),
      state (p.pluginState),
      sequence (p.pluginState.sequencerSteps)
{
    // The strip itself takes no clicks, only its children do, so its empty areas let clicks
    // through to whatever lies below.
    setInterceptsMouseClicks (false, true);

    styleButton (onOffButton, "Off", "sequencerOn", true);
    onOffButton.onOffText = true;
    styleButton (loadButton, "Load", "pushButton.sequencerLoad", false);
    styleButton (previousButton, "<", "pushButton.sequencerPrevious", false);
    styleButton (nextButton, ">", "pushButton.sequencerNext", false);
    addAndMakeVisible (onOffButton);
    addAndMakeVisible (miniDisplay);
    // The panel starts hidden; resized shows it only once the height passes collapsedHeight + 2.
    addChildComponent (panel);

    loadButton.setTooltip ("Load a previously saved sequencer preset.");
    previousButton.setTooltip ("Load the previous sequencer preset from the list of available presets.");
    nextButton.setTooltip ("Load the next sequencer preset from the list of available presets.");
    for (auto* b : { &loadButton, &previousButton, &nextButton })
        addAndMakeVisible (b);
    // The miniature is a Button too, so its toggle click reaches buttonClicked alongside the three
    // load buttons; the on/off switch is left to its parameter binding.
    for (auto* b : std::initializer_list<juce::Button*> { &miniDisplay, &loadButton, &previousButton, &nextButton })
        b->addListener (this);

    state.bind (SEQUENCER_ON, &onOffButton);
    state.bind (SEQUENCER_SPEED, &panel.speedKnob);
    state.bind (SEQUENCER_STEPS, &panel.stepsKnob);
    // Sets the caption from the current toggle state rather than the "Off" that styleButton wrote.
    onOffButton.setButtonText (onOffButton.getToggleState() ? "On" : "Off");

    // Lock state lives in the processor; the button is set without notification so no listener
    // fires during setup.
    panel.lockButton.setToggleState (processor.sequencerLocked, juce::dontSendNotification);
    panel.onLockChanged = [this] (bool locked) { processor.setSequencerLocked (locked); };
    // After a save, the saved file becomes the current one and the list is rescanned, so the
    // arrows continue from it.
    panel.onSaved = [this] (const juce::String& name)
    {
        sequenceName = name;
        currentFile = corvane::SequencerSteps::fileForName (panel.getSequencesFolder(), name);
        refreshSequenceFiles();
        showSequence();
    };
    panel.onRunningStepChanged = [this] (int oldStep, int newStep) { miniDisplay.runningStepChanged (oldStep, newStep); };
    panel.grid.addListener (this);
    sequence.addListener (this);

    sequenceName = sequence.name;
    showSequence();

    // Four linear steps at 50 ms each: unfolding from 48 to 808 moves 190 pixels per tick and
    // takes about 200 ms.
    heightAnimation.reset (animationSteps);
    heightAnimation.setCurrentAndTargetValue ((float) collapsedHeight);
    // The initial height of 50 stays within collapsedHeight + 2, so resized keeps the panel
    // hidden.
    setSize (856, 50);
    // Folded at start, so grid editing is switched off.
    updateEditing();
}

// Listeners are removed and the pending async update is cancelled before the members go, so
// neither source can call back into a strip that is being destroyed.
SequencerComponent::~SequencerComponent()
{
    sequence.removeListener (this);
    panel.grid.removeListener (this);
    cancelPendingUpdate();
    // Releases each of the three parameters bound in the constructor.
    for (auto* id : { &SEQUENCER_ON, &SEQUENCER_SPEED, &SEQUENCER_STEPS })
        state.getParameter (*id).unBind();
}

//==============================================================================
void SequencerComponent::paint (juce::Graphics& g)
{
    // Only the part below the 55-pixel strip gets the dark rounded backdrop; while folded nothing
    // is painted.
    const int h = juce::jmax (getHeight() - 55, 0);
    if (h <= 0)
        return;
    const auto area = juce::Rectangle<int> (0, 57, getWidth(), h).toFloat();
    g.setColour (juce::Colour (0xff252426));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);
}

// Left controls sit at fixed positions; the load buttons are anchored to the right edge. The panel
// is shown only above 50 pixels, so it appears on the first unfold tick (238) and hides on the
// last fold tick (48).
void SequencerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    onOffButton.setBounds (91, 3, 46, 44);
    miniDisplay.setBounds (142, 4, 550, 42);
    loadButton.setBounds (w - 162, 8, 80, 32);
    previousButton.setBounds (w - 78, 8, 32, 32);
    nextButton.setBounds (w - 44, 8, 32, 32);
    panel.setBounds (4, 55, w - 8, juce::jmax (0, h - 55));
    panel.setVisible (h > collapsedHeight + 2);
}

//==============================================================================
void SequencerComponent::setExpanded (bool shouldExpand)
{
    expanded = shouldExpand;
    miniDisplay.setToggleState (expanded, juce::dontSendNotification);
    // Pauses the covered slot's updates while unfolded and resumes them on fold.
    if (sampleSlot != nullptr)
        sampleSlot->setUpdatesPaused (expanded);

    // Only the target changes here; timerCallback moves the height one step per tick.
    heightAnimation.setTargetValue ((float) (expanded ? expandedHeight : collapsedHeight));
    // Raised above its siblings so the unfolding strip covers them.
    if (expanded)
        toFront (false);
    // Called after the new target is set, so the grid locks while the height moves.
    updateEditing();
    startTimer (animationMs);
}

void SequencerComponent::updateEditing()
{
    // Edits are accepted only when unfolded and settled, so hits land on cells that are not
    // moving.
    panel.grid.setEditingEnabled (expanded && ! heightAnimation.isSmoothing());
}

void SequencerComponent::timerCallback()
{
    if (heightAnimation.isSmoothing())
    {
        // Each tick takes one linear step; with four steps the height reaches its target on the
        // fourth tick.
        const auto h = juce::roundToInt (heightAnimation.getNextValue());
        // Unfolding changes only the height; the window repaints what the strip uncovered.
        setBounds (getX(), getY(), getWidth(), h);
        // Re-checked after each step, so editing turns on as soon as the last step lands.
        updateEditing();
    }

    // A failure message clears once messageMs has passed since it was shown.
    if (message.isNotEmpty() && juce::Time::getMillisecondCounter() >= messageEnd)
        showMessage ({});

    // The timer keeps running while either the height moves or a message waits to expire.
    if (! heightAnimation.isSmoothing() && message.isEmpty())
        stopTimer();
}

void SequencerComponent::buttonClicked (juce::Button* b)
{
    // The miniature's click has already flipped its toggle, so that state picks folding or
    // unfolding.
    if (b == &miniDisplay)
        setExpanded (miniDisplay.getToggleState());
    else if (b == &loadButton)
        showLoadMenu();
    else if (b == &previousButton)
        loadPrevious();
    else if (b == &nextButton)
        loadNext();
}

//==============================================================================
void SequencerComponent::refreshSequenceFiles()
{
    // Only .seq files directly inside the folder; sorting gives the arrows a stable order.
    sequenceFiles = panel.getSequencesFolder().findChildFiles (juce::File::findFiles, false, "*.seq");
    sequenceFiles.sort();
    // fileIndex is kept when the current file is gone, so the arrows step from its old place.
    if (const auto i = indexOfCurrentFile(); i >= 0)
        fileIndex = i;
}

int SequencerComponent::indexOfCurrentFile() const
{
    // -1 when nothing has been chosen yet (the default File) or when the current file is no longer
    // listed.
    return currentFile == juce::File() ? -1 : sequenceFiles.indexOf (currentFile);
}

juce::Result SequencerComponent::loadSequenceAt (int index)
{
    // An index out of range, including any index into an empty list, fails without touching the
    // current file.
    if (! juce::isPositiveAndBelow (index, sequenceFiles.size()))
        return juce::Result::fail ("no sequence file at that place");

    const auto file = sequenceFiles.getReference (index);
    // The place moves even when the file is damaged, so the arrows can step past it.
    fileIndex = index;
    currentFile = file;

    const auto result = sequence.loadSequence (file);
    if (result.failed())
    {
        // sequenceName is left as it was; the reason shows in the miniature until messageMs
        // passes.
        showMessage ("Not loaded: " + result.getErrorMessage());
        return result;
    }

    // A loaded sequence goes by the name of its file, also inside presets saved with it.
    sequenceName = file.getFileNameWithoutExtension();
    sequence.name = sequenceName;
    // Clears any earlier failure message.
    showMessage ({});
    showSequence();
    return result;
}

void SequencerComponent::loadPrevious()
{
    refreshSequenceFiles();
    // Steps back from the current file, or from the remembered index if that file is gone; from
    // index 0 nothing happens, e.g. current 3 loads 2.
    const auto current = indexOfCurrentFile() >= 0 ? indexOfCurrentFile() : fileIndex;
    if (current >= 1 && current - 1 < sequenceFiles.size())
        loadSequenceAt (current - 1);
}

void SequencerComponent::loadNext()
{
    refreshSequenceFiles();
    // Before anything was chosen, ">" starts at the first file.
    const auto next = indexOfCurrentFile() >= 0 ? indexOfCurrentFile() + 1 : (currentFile == juce::File() ? 0 : fileIndex + 1);
    // Past the last file nothing happens; there is no wrap-around.
    if (next < sequenceFiles.size())
        loadSequenceAt (next);
}

void SequencerComponent::showLoadMenu()
{
    refreshSequenceFiles();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Menu ids are index + 1 because a dismissed menu reports 0; the current name is ticked.
    for (int i = 0; i < sequenceFiles.size(); ++i)
    {
        const auto name = sequenceFiles.getReference (i).getFileNameWithoutExtension();
        menu.addItem (i + 1, name, true, name == sequenceName);
    }
    // An empty folder gives one disabled item that names the folder.
    if (sequenceFiles.isEmpty())
        menu.addItem (-1, "No sequences in " + panel.getSequencesFolder().getFullPathName(), false, false);

    // The async callback may run after the strip is deleted; the SafePointer then reads null and
    // the choice is dropped.
    juce::Component::SafePointer<SequencerComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&loadButton),
                        [safeThis] (int chosen)
                        {
                            if (safeThis != nullptr && chosen > 0)
                                safeThis->loadSequenceAt (chosen - 1);
                        });
}

//==============================================================================
void SequencerComponent::stepsChanged()
{
    // May come from the host's thread during a state load.
    triggerAsyncUpdate();
}

void SequencerComponent::handleAsyncUpdate()
{
    // The bound parameters follow the sequence that was read.
    panel.speedKnob.setValue (sequence.speed, juce::sendNotificationSync);
    // Both knobs notify synchronously, so their listeners see the read values before the next
    // lines run.
    panel.stepsKnob.setValue (sequence.numSteps.load(), juce::sendNotificationSync);
    // The sequence takes the values back from the knobs so both agree; the +0.499 rounds the step
    // count, e.g. 7.6 becomes 8.
    sequence.speed = panel.speedKnob.getValue();
    sequence.numSteps = (int) (panel.stepsKnob.getValue() + 0.499);
    // Re-synced quietly from the processor along with the other controls.
    panel.lockButton.setToggleState (processor.sequencerLocked, juce::dontSendNotification);
    panel.sequenceReplaced();
    sequenceName = sequence.name;
    // The art shows its own caption; the text names the sequence for anything that reads it.
    loadButton.setButtonText (sequenceName);
    showSequence();
}

void SequencerComponent::changed()
{
    // Grid edits only need the miniature redrawn.
    miniDisplay.repaint();
}

void SequencerComponent::showSequence()
{
    // While a failure message is shown, the name does not overwrite it; the repaint still picks up
    // note changes.
    if (message.isEmpty())
        miniDisplay.setButtonText (shownName (sequenceName));
    miniDisplay.repaint();
}

void SequencerComponent::showMessage (const juce::String& text)
{
    message = text;
    // An empty text restores the sequence name and clears the tooltip; a non-empty one also sets
    // its expiry and starts the timer.
    miniDisplay.setButtonText (message.isNotEmpty() ? message : shownName (sequenceName));
    miniDisplay.setTooltip (message);
    if (message.isNotEmpty())
    {
        messageEnd = juce::Time::getMillisecondCounter() + (juce::uint32) messageMs;
        startTimer (animationMs);
    }
}
