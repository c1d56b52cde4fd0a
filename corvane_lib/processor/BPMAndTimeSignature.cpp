/*
 * Keeps the host's tempo and metre in atomics written by updateFromHost. A 250 ms message-thread
 * timer passes them to the registered listeners once a change is flagged. Only the listener list
 * is locked, so the writer never takes the mutex.
 */
#include "BPMAndTimeSignature.h"

namespace corvane
{
BPMAndTimeSignature::BPMAndTimeSignature()
{
    startTimer (250);
}

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    stopTimer();
}

void BPMAndTimeSignature::addListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> lock (listenerLock);
    // Adding a listener that is already registered leaves the list unchanged.
    listeners.addIfNotAlreadyThere (listener);
}

void BPMAndTimeSignature::removeListener (Listener* listener)
{
    const std::lock_guard<std::recursive_mutex> lock (listenerLock);
    listeners.removeAllInstancesOf (listener);
}

bool BPMAndTimeSignature::isListening (Listener* listener) const
{
    const std::lock_guard<std::recursive_mutex> lock (listenerLock);
    return listeners.contains (listener);
}

void BPMAndTimeSignature::updateFromHost (double newBpm, int newNumerator, int newDenominator)
{
    // A zero, negative or NaN tempo, or a metre part below 1, is ignored, so the last good values
    // stay.
    if (! (newBpm > 0.0) || newNumerator < 1 || newDenominator < 1)
        return;

    if (newBpm == getBpm() && newNumerator == getNumerator() && newDenominator == getDenominator())
        return;

    bpm.store (newBpm, std::memory_order_relaxed);
    secondsPerBeat.store (1.0 / newBpm, std::memory_order_relaxed);
    numerator.store (newNumerator, std::memory_order_relaxed);
    denominator.store (newDenominator, std::memory_order_relaxed);
    // The flag is stored last with sequentially consistent ordering, so a reader that sees it set
    // also sees the new values.
    changed.store (true);
}

void BPMAndTimeSignature::timerCallback()
{
    if (! changed.load())
        return;

    // Listeners run without the list lock: they may take the processor's callback lock, which
    // a state load holds while it swaps a rate's type (and so removes a listener).
    juce::Array<Listener*> snapshot;
    {
        const std::lock_guard<std::recursive_mutex> lock (listenerLock);
        snapshot = listeners;
    }

    const auto currentBpm = getBpm();
    const auto currentNumerator = getNumerator();
    const auto currentDenominator = getDenominator();

    // Listeners are called from the last added to the first, with the values read once so every
    // listener gets the same set.
    for (int i = snapshot.size(); --i >= 0;)
        snapshot.getUnchecked (i)->BPMOrTimeSigChanged (currentBpm, currentNumerator, currentDenominator);

    changed.store (false);
}

} // namespace corvane
