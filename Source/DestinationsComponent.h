#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/gui/Knob.h"
#include "corvane_lib/gui/OnOffButton.h"

#include <array>

namespace corvane { class PluginState; }

/** The four matrix rows of one modulation source: a destination handle (click for the menu or
    drag it onto a knob), an amount knob and an on/off switch per row. Matrix changes may be
    reported from the audio or a host thread; the rows are re-read on the message thread. */
class DestinationsComponent : public juce::Component,
                              public juce::Button::Listener,
                              public corvane::ModulationMatrixState::Listener,
                              private juce::AsyncUpdater
{
public:
    static constexpr int numLines = corvane::ModulationMatrixState::rowsPerSource;

    DestinationsComponent();
    ~DestinationsComponent() override;

    /** Shows rows firstRow … firstRow + 3 of the state's matrix for the source sourceIndex;
        dragListener (the main window) hears the handles' mouse events for drag-and-drop. */
    void bindToState (corvane::PluginState* state, int firstRow, int sourceIndex, juce::Component* dragListener);

    /** Refreshes every line from the matrix. */
    void updateDestinations();

    /** Opens the destination menu of one line. */
    void showDestinationMenu (int line);
    /** The menu's answer: item k picks destination name k − 1; anything below 1 is a dismissal
        and changes nothing. */
    void destinationMenuFinished (int line, int result);

    int getFirstRow() const noexcept { return firstRow; }
    int getSourceIndex() const noexcept { return sourceIndex; }
    juce::TextButton& getDestinationButton (int line) { return destinationButtons[(size_t) line]; }
    corvane::Knob& getAmountKnob (int line) { return amountKnobs[(size_t) line]; }
    corvane::OnOffButton& getEnableButton (int line) { return enableButtons[(size_t) line]; }

    void resized() override;
    void buttonClicked (juce::Button*) override;

    void rowUpdated (corvane::MatrixRow*, bool) override { requestRefresh(); }
    void matrixStateChanged (bool) override { requestRefresh(); }
    /** A parameter's right-click menu switches rows too: the switches must show it. */
    void rowEnabled (corvane::MatrixRow*) override { requestRefresh(); }

private:
    void requestRefresh();
    void handleAsyncUpdate() override { updateDestinations(); }

    corvane::PluginState* pluginState = nullptr;
    corvane::ModulationMatrixState* matrixState = nullptr;
    int firstRow = 0;
    int sourceIndex = 0;
    std::array<juce::TextButton, numLines> destinationButtons;
    juce::Label caption;
    std::array<corvane::Knob, numLines> amountKnobs;
    std::array<corvane::OnOffButton, numLines> enableButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DestinationsComponent)
};
