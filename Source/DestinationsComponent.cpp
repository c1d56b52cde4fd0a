/*
 * Shows the matrix rows of one modulation source, one line per row, each with a destination
 * button, an amount knob and an on/off switch. bindToState attaches to the state's modulation
 * matrix and ties each amount knob to its row's parameter. updateDestinations copies every row
 * under the matrix lock into the widgets without notifying their listeners. Matrix listener
 * callbacks go through requestRefresh, which refreshes at once on the message thread and otherwise
 * queues an async update. A destination click opens an async menu whose answer is written back
 * with setRow.
 */
#include "DestinationsComponent.h"

#include "Artwork.h"
#include "KnobBinding.h"
#include "corvane_lib/parameters/PluginState.h"

DestinationsComponent::DestinationsComponent()
{
    for (auto& button : destinationButtons)
    {
        button.setTooltip ("Destination to route this modulator source to. Click to select from the menu or drag and drop "
                           "from here to any knob. Knobs that can be dragged and dropped to will glow when hovering over "
                           "them while dragging.");
        button.getProperties().set ("Colour2", true);
        // Clicks reach buttonClicked, which opens this line's destination menu.
        button.addListener (this);
        addAndMakeVisible (button);
    }

    caption.setText (TRANS ("Destinations"), juce::dontSendNotification);
    caption.setFont (juce::Font (25.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    // The caption lets clicks fall through to whatever lies beneath it.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    for (auto& knob : amountKnobs)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setRange (-1.0, 1.0);
        knob.setTooltip ("Set the amount of this modulator to send to the destination. Negative values will invert the modulator.");
        knob.getProperties().set ("uni", true);
        knob.setFilmstrip (Artwork::get ("knobBipolar"), true);
        addAndMakeVisible (knob);
    }

    for (auto& button : enableButtons)
    {
        // Toggling goes through buttonClicked, which writes the new state to row firstRow + k.
        button.addListener (this);
        addAndMakeVisible (button);
    }
}

DestinationsComponent::~DestinationsComponent()
{
    // Drops any queued refresh before the matrix listener and the knob bindings are released.
    cancelPendingUpdate();
    if (matrixState != nullptr)
        matrixState->removeListener (this);
    if (pluginState != nullptr)
        releaseParameterBindings (*pluginState, { &amountKnobs[0], &amountKnobs[1], &amountKnobs[2], &amountKnobs[3] });
}

void DestinationsComponent::bindToState (corvane::PluginState* state, int newFirstRow, int newSourceIndex,
                                         juce::Component* dragListener)
{
    // A null state or matrix leaves any earlier binding in place.
    if (state == nullptr || state->getModulationState() == nullptr)
        return;

    // Rebinding leaves the old matrix first, so one component never listens to two matrices.
    if (matrixState != nullptr)
        matrixState->removeListener (this);
    pluginState = state;
    matrixState = state->getModulationState();
    matrixState->addListener (this);

    // Keeps every shown row inside the matrix: with 16 rows and 4 lines, a request for row 14
    // becomes 12.
    firstRow = juce::jlimit (0, corvane::ModulationMatrixState::numRows - numLines, newFirstRow);
    sourceIndex = newSourceIndex;
    // Runs after firstRow is set, so the widgets show the new rows before the loop binds them.
    updateDestinations();

    for (int k = 0; k < numLines; ++k)
    {
        auto& handle = destinationButtons[(size_t) k];
        // These properties travel with the handle and give a drag listener the row index and the
        // source name.
        handle.getProperties().set ("Row", firstRow + k);
        handle.getProperties().set ("Source", matrixState->sourceNames[sourceIndex]);
        if (dragListener != nullptr)
        {
            // Removing first keeps a repeated bind from registering the same listener twice.
            handle.removeMouseListener (dragListener);
            handle.addMouseListener (dragListener, false);
        }

        // The knob writes only through its parameter, which the engine forwards to the row:
        // host automation and the knob can never disagree.
        bindKnobToParameter (*state, "r" + juce::String (firstRow + k + 1) + "Am", amountKnobs[(size_t) k]);
    }
}

void DestinationsComponent::requestRefresh()
{
    // On the message thread the refresh runs now, and a refresh already queued is cancelled so it
    // does not run a second time.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        updateDestinations();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void DestinationsComponent::updateDestinations()
{
    // Before bindToState there is no matrix to read.
    if (matrixState == nullptr)
        return;

    for (int k = 0; k < numLines; ++k)
    {
        // The row is copied under the lock and the widgets are set after the lock is released.
        juce::String name;
        float amount;
        bool enabled;
        {
            // A state load may be rewriting the row's names on the host's thread.
            const juce::ScopedLock sl (matrixState->getLock());
            const auto& row = matrixState->getRow (firstRow + k);
            name = row.destName;
            amount = row.modAmt;
            enabled = row.enabled;
        }

        auto& button = destinationButtons[(size_t) k];
        // The text is set only when it differs, which avoids a repaint on every refresh.
        if (button.getButtonText() != name)
        {
            button.setButtonText (name);
            button.repaint();
        }
        amountKnobs[(size_t) k].setValue (amount, juce::dontSendNotification);
        enableButtons[(size_t) k].setToggleState (enabled, juce::dontSendNotification);
    }
}

void DestinationsComponent::resized()
{
    caption.setBounds (0, 8, getWidth(), 24);
    for (int k = 0; k < numLines; ++k)
    {
        destinationButtons[(size_t) k].setBounds (4, 56 + 56 * k, 180, 40);
        amountKnobs[(size_t) k].setBounds (192, 54 + 56 * k, 45, 45);
        enableButtons[(size_t) k].setBounds (246, 56 + 56 * k, 40, 40);
    }
}

void DestinationsComponent::buttonClicked (juce::Button* button)
{
    if (matrixState == nullptr)
        return;

    // Each line is checked: a destination button opens its menu, and an enable switch writes its
    // toggle state to its row.
    for (int k = 0; k < numLines; ++k)
    {
        if (button == &destinationButtons[(size_t) k])
            showDestinationMenu (k);
        else if (button == &enableButtons[(size_t) k])
            matrixState->setRowEnabled (firstRow + k, button->getToggleState());
    }
}

void DestinationsComponent::showDestinationMenu (int line)
{
    if (matrixState == nullptr || ! juce::isPositiveAndBelow (line, numLines))
        return;

    // The menu ticks the item whose name matches the button's current text.
    const auto current = destinationButtons[(size_t) line].getButtonText();
    const auto& names = matrixState->destinationNames;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item IDs are index + 1, so a dismissed menu (result 0) selects nothing. ticked stays 0 when
    // no name matches.
    int ticked = 0;
    for (int i = 0; i < names.size(); ++i)
    {
        menu.addItem (i + 1, names[i], true, names[i] == current);
        if (names[i] == current)
            ticked = i + 1;
    }

    // The SafePointer makes the callback do nothing if this component is deleted while the menu is
    // open.
    juce::Component::SafePointer<DestinationsComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&destinationButtons[(size_t) line])
                            .withItemThatMustBeVisible (ticked),
                        [self, line] (int result)
                        {
                            if (self != nullptr)
                                self->destinationMenuFinished (line, result);
                        });
}

void DestinationsComponent::destinationMenuFinished (int line, int result)
{
    if (matrixState == nullptr || ! juce::isPositiveAndBelow (line, numLines))
        return;

    auto& button = destinationButtons[(size_t) line];
    const auto chosen = matrixState->destinationNames[result - 1];
    if (result >= 1 && chosen.isNotEmpty())
    {
        // The row gets the source index, the destination index and both names. The button shows
        // the choice at once, before any refresh.
        const int dest = matrixState->destinationNames.indexOf (chosen);
        matrixState->setRow (firstRow + line, sourceIndex, dest, matrixState->sourceNames[sourceIndex], chosen);
        button.setButtonText (chosen);
    }
    // Repaints even when the menu was dismissed.
    button.repaint();
}
