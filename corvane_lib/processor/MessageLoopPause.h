#pragma once

#include <juce_events/juce_events.h>

namespace corvane
{
/** Keeps the message loop from calling back into an object while another thread tears it down.

    Plug-in wrappers on Linux run the framework's message loop on a thread of their own and
    delete the processor on whichever thread the host uses, while that loop still delivers
    timer callbacks and async updates to the objects being deleted. hold() parks the loop
    between two messages, so no callback is running or can start, until this object is
    destroyed. It waits only so long for the loop: where no loop runs, nothing can call back. */
class MessageLoopPause
{
public:
    MessageLoopPause();
    ~MessageLoopPause();

    /** Returns once the loop is parked, at once on the message thread or without a message
        manager, and after timeoutMs when the loop never reaches the parking message. */
    void hold (int timeoutMs = 2000);
    /** True while the loop sits in the parking message. */
    bool isHolding() const noexcept { return parking != nullptr; }

private:
    class ParkingMessage;
    juce::ReferenceCountedObjectPtr<ParkingMessage> parking;

    JUCE_DECLARE_NON_COPYABLE (MessageLoopPause)
};

} // namespace corvane
