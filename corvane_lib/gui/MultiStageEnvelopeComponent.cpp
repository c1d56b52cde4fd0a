/*
 * Builds the envelope editor from the stage display and four knobs, each bound by targetOf to one
 * point's time or level, and keeps the two sides in step. Knob turns are written into the stage
 * set through sliderValueChanged, while point drags on the display come back through pointMoved
 * and set the knobs. Stage-set and tempo changes are re-read into the knobs, directly on the
 * message thread or else coalesced through the async updater. The updatingKnobs flag keeps those
 * re-reads from echoing back into the stage set.
 */
#include "MultiStageEnvelopeComponent.h"

namespace corvane
{
MultiStageEnvelopeComponent::MultiStageEnvelopeComponent (EnvelopeStages& stagesToEdit)
    : stages (stagesToEdit), display (stagesToEdit)
{
    addAndMakeVisible (display);

    const char* names[] = { "Att", "Dec", "Sus", "Rel" };
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = *knobs[(size_t) i];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setRange (0.0, 1.0);
        knob.addListener (this);
        addAndMakeVisible (knob);

        auto& caption = captions[(size_t) i];
        caption.setText (names[i], juce::dontSendNotification);
        caption.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
        caption.setJustificationType (juce::Justification::centred);
        caption.setFont (juce::Font (22.0f));
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    // Polls the playhead about 15 times a second.
    display.startTimer (66);
    stages.addListener (this);
    if (auto* tempo = stages.getTempo())
        tempo->addListener (this);
    display.addListener (this);

    updateKnobsFromStages();
}

MultiStageEnvelopeComponent::~MultiStageEnvelopeComponent()
{
    // Cancels any queued re-read before detaching, so handleAsyncUpdate does not run during
    // destruction.
    cancelPendingUpdate();
    display.removeListener (this);
    if (auto* tempo = stages.getTempo())
        tempo->removeListener (this);
    stages.removeListener (this);
}

MultiStageEnvelopeComponent::Target MultiStageEnvelopeComponent::targetOf (int which) noexcept
{
    switch (which)
    {
        // Attack is point 1's time, decay and sustain share point 2 (its time and its level), and
        // anything else maps to point 3's time.
        case attack:  return { 1, false };
        case decay:   return { 2, false };
        case sustain: return { 2, true };
        default:      return { 3, false };
    }
}

bool MultiStageEnvelopeComponent::knobHasPoint (int which) const
{
    return targetOf (which).point < stages.getNumPoints();
}

void MultiStageEnvelopeComponent::updateKnobsFromStages()
{
    // The guard keeps the knobs' own value changes from being written back into the stage set.
    const juce::ScopedValueSetter<bool> guard (updatingKnobs, true);
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = *knobs[(size_t) i];
        // A stage set from a hand-edited file may lack the point; the knob must not append one.
        const bool present = knobHasPoint (i);
        knob.setEnabled (present);
        if (present)
        {
            const auto t = targetOf (i);
            knob.setValue (t.level ? stages.amps[t.point] : stages.times[t.point], juce::dontSendNotification);
        }
    }
    display.repaint();
}

void MultiStageEnvelopeComponent::resized()
{
    display.setBoundsRelative (0.0f, 0.05f, 0.98f, 0.7f);

    const int knobTop = (int) (0.74f * (float) getHeight());
    for (int i = 0; i < 4; ++i)
    {
        // Knobs sit 80 px apart from x = 30, so the release knob is at x = 270; each caption
        // starts 4 px left of its knob.
        knobs[(size_t) i]->setBounds (30 + 80 * i, knobTop, 50, 50);
        captions[(size_t) i].setBounds (26 + 80 * i, knobTop + 47, 55, 24);
    }
}

void MultiStageEnvelopeComponent::mouseExit (const juce::MouseEvent&)
{
    display.hideTimeLabel();
}

void MultiStageEnvelopeComponent::sliderValueChanged (juce::Slider* slider)
{
    if (updatingKnobs)
        return;

    for (int i = 0; i < 4; ++i)
    {
        // Only the knob that moved is written, and only while its point exists, so a turn never
        // appends a point.
        if (slider != knobs[(size_t) i] || ! knobHasPoint (i))
            continue;

        const auto t = targetOf (i);
        const auto value = (float) slider->getValue();
        if (t.level)
            stages.setAmplitude (t.point, value);
        else
            stages.setTime (t.point, value);
    }
    display.repaint();
}

void MultiStageEnvelopeComponent::sliderDragEnded (juce::Slider*)
{
    display.hideTimeLabel();
}

void MultiStageEnvelopeComponent::pointMoved (int index, float time, float level)
{
    // The knobs pass the drawn shape on to their parameters, asynchronously like a user's turn.
    const juce::ScopedValueSetter<bool> guard (updatingKnobs, true);
    // The guard covers only these calls; the asynchronous notifications arrive after it ends and
    // are written to the stage set as a turn would be.
    if (index == 1)
        attackKnob.setValue (time, juce::sendNotificationAsync);
    else if (index == 2)
    {
        decayKnob.setValue (time, juce::sendNotificationAsync);
        sustainKnob.setValue (level, juce::sendNotificationAsync);
    }
    else if (index == 3)
        releaseKnob.setValue (time, juce::sendNotificationAsync);
}

void MultiStageEnvelopeComponent::stateChanged (juce::String&)
{
    // Host automation and state loads change the stage set off the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Mid-drag, the knobs receive the point through pointMoved, so only the drawing is
        // refreshed here.
        if (display.isMovingPoint())
        {
            display.repaint();
            return;
        }
        // A re-read done now makes any queued one redundant.
        cancelPendingUpdate();
        updateKnobsFromStages();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void MultiStageEnvelopeComponent::BPMOrTimeSigChanged (double, int, int)
{
    // Always deferred, whichever thread reports it, and coalesced with any pending stage update.
    triggerAsyncUpdate();
}

void MultiStageEnvelopeComponent::handleAsyncUpdate()
{
    updateKnobsFromStages();
}

} // namespace corvane
