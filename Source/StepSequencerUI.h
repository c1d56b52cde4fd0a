#pragma once

#include "SequencerDisplay.h"

#include "corvane_lib/gui/ImageToggleButton.h"
#include "corvane_lib/gui/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvane { class PluginState; }

/** The unfolded sequencer panel: the grid in its viewport, speed and steps, lock, clear and
    save. It edits the plug-in state's sequence; the strip above it tells it when the sequence
    was replaced from outside. */
class StepSequencerUI : public juce::Component,
                        private juce::Button::Listener,
                        private juce::Slider::Listener,
                        private juce::Timer,
                        private SequencerDisplay::Listener
{
public:
    StepSequencerUI (corvane::PluginState& state, corvane::SequencerSteps& sequence);
    ~StepSequencerUI() override;

    /** The sequence was read from a file, a preset or the host (message thread). */
    void sequenceReplaced();

    /** Where ".seq" files live; created on the first save. */
    juce::File getSequencesFolder() const;
    /** Saves the sequence as "<name>.seq" in the sequences folder; the name must pass the
        safe-name check. An existing file is only replaced when asked to. */
    juce::Result saveSequenceAs (const juce::String& name, bool replaceExisting);
    /** Asks for a name in a small window, then saves. */
    void showSaveDialog();

    /** Clears every note of the sequence. */
    void clearNotes();

    /** Called after the sequence was saved under a name (the strip shows it). */
    std::function<void (const juce::String& name)> onSaved;
    /** Called with the lock switch's new state; the processor keeps the flag. */
    std::function<void (bool locked)> onLockChanged;
    /** Called with the previous and the new running step. */
    std::function<void (int oldStep, int newStep)> onRunningStepChanged;

    SequencerDisplay grid;
    juce::Viewport viewport;
    corvane::Knob speedKnob, stepsKnob;
    juce::Label speedLabel, stepsLabel;
    corvane::ImageToggleButton lockButton, clearButton, saveButton;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    void stepMoved (corvane::SequencerStep*, const juce::MouseEvent&) override;

    corvane::PluginState& state;
    corvane::SequencerSteps& sequence;
    int lastRunningStep = -1;
    int lastNumSteps = -1;
    std::unique_ptr<juce::AlertWindow> saveDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSequencerUI)
};
