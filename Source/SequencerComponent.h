#pragma once

#include "SequencerMiniDisplay.h"
#include "StepSequencerUI.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ThumpvaultAudioProcessor;
class SampleLoaderButton;

/** The sequencer strip at the top of the main window: on/off, the miniature with the sequence
    name, and the Load menu with its arrows. Clicking the miniature unfolds the strip downwards
    over the window to show the full panel, and folds it back.

    Binds the on/off switch and the panel's speed and steps knobs to their parameters and
    releases them again when it goes. Sequence changes may be reported on any thread; they are
    only noted there and shown on the message thread. */
class SequencerComponent : public juce::Component,
                           private juce::Button::Listener,
                           private juce::Timer,
                           private corvane::SequencerSteps::Listener,
                           private SequencerDisplay::Listener,
                           private juce::AsyncUpdater
{
public:
    static constexpr int collapsedHeight = 48;
    static constexpr int expandedHeight = 808;
    static constexpr int animationSteps = 4;
    static constexpr int animationMs = 50;
    /** How long a load failure stays in the miniature. */
    static constexpr int messageMs = 4000;

    explicit SequencerComponent (ThumpvaultAudioProcessor& processor);
    ~SequencerComponent() override;

    /** The slot the unfolded panel covers; it stops following its play head meanwhile. */
    void setSampleSlot (SampleLoaderButton* slot) { sampleSlot = slot; }

    void setExpanded (bool shouldExpand);
    bool isExpanded() const noexcept { return expanded; }
    bool isAnimating() const noexcept { return heightAnimation.isSmoothing(); }

    /** Rescans the "Sequences" folder (".seq" files directly inside, sorted by path). */
    void refreshSequenceFiles();
    const juce::Array<juce::File>& getSequenceFiles() const noexcept { return sequenceFiles; }
    /** Loads entry index of the file list; the shown name changes only when it loads. */
    juce::Result loadSequenceAt (int index);
    void loadPrevious();
    void loadNext();
    void showLoadMenu();

    const juce::String& getSequenceName() const noexcept { return sequenceName; }
    /** Why the last load failed, while it is shown; empty otherwise. */
    const juce::String& getMessage() const noexcept { return message; }

    corvane::ImageToggleButton onOffButton;
    SequencerMiniDisplay miniDisplay;
    StepSequencerUI panel;
    corvane::ImageToggleButton loadButton, previousButton, nextButton;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void stepsChanged() override;
    void changed() override;
    void handleAsyncUpdate() override;

    void showSequence();
    void showMessage (const juce::String& text);
    void updateEditing();
    int indexOfCurrentFile() const;

    ThumpvaultAudioProcessor& processor;
    corvane::PluginState& state;
    corvane::SequencerSteps& sequence;
    SampleLoaderButton* sampleSlot = nullptr;

    juce::String sequenceName { "---" };
    juce::Array<juce::File> sequenceFiles;
    juce::File currentFile;
    int fileIndex = 0;
    bool expanded = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> heightAnimation;
    juce::String message;
    juce::uint32 messageEnd = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerComponent)
};
