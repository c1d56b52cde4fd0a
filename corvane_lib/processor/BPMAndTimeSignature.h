#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace corvane
{
/** Host tempo and metre. The audio thread writes them; a 250 ms timer on the message
    thread tells listeners when they changed. */
class BPMAndTimeSignature : public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void BPMOrTimeSigChanged (double /*bpm*/, int /*numerator*/, int /*denominator*/) {}
    };

    BPMAndTimeSignature();
    ~BPMAndTimeSignature() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    bool isListening (Listener* listener) const;

    /** Called from the audio thread with the play head's values; flags a change only when one happened. */
    void updateFromHost (double newBpm, int newNumerator, int newDenominator);

    double getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }
    double getSecondsPerBeat() const noexcept { return secondsPerBeat.load (std::memory_order_relaxed); }
    int getNumerator() const noexcept { return numerator.load (std::memory_order_relaxed); }
    int getDenominator() const noexcept { return denominator.load (std::memory_order_relaxed); }
    bool hasChanged() const noexcept { return changed.load(); }

    /** Publishes a pending change at once; the timer does the same every 250 ms. */
    void timerCallback() override;

private:
    // Listeners are added and removed from any thread (a sync switch replaces a rate's type),
    // so the list has its own lock; it is never taken on the audio thread.
    mutable std::recursive_mutex listenerLock;
    juce::Array<Listener*> listeners;

    std::atomic<double> bpm { 120.0 };
    std::atomic<double> secondsPerBeat { 1.0 / 120.0 };
    std::atomic<int> denominator { 4 };
    std::atomic<int> numerator { 4 };
    std::atomic<bool> changed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BPMAndTimeSignature)
};

} // namespace corvane
