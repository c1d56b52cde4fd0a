#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
class PluginState;
class SequencerSteps;
}

/** The folded strip's picture of the grid with the running column and the sequence name. A
    click toggles it, which unfolds or folds the panel. */
class SequencerMiniDisplay : public juce::Button
{
public:
    SequencerMiniDisplay (corvane::PluginState& state, corvane::SequencerSteps& sequence);

    /** Repaints the two columns whose highlight moved. */
    void runningStepChanged (int oldStep, int newStep);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    corvane::PluginState& state;
    corvane::SequencerSteps& sequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerMiniDisplay)
};
