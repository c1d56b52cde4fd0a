#include "MessageLoopPause.h"

namespace corvane
{
/** Runs on the message thread and keeps it there until released. */
class MessageLoopPause::ParkingMessage : public juce::CallbackMessage
{
public:
    void messageCallback() override
    {
        parked.signal();
        released.wait (-1);
    }

    juce::WaitableEvent parked { true }, released { true };
};

MessageLoopPause::MessageLoopPause() = default;

MessageLoopPause::~MessageLoopPause()
{
    // Also releases a message the loop only reaches after hold() gave up on it.
    if (parking != nullptr)
        parking->released.signal();
}

void MessageLoopPause::hold (int timeoutMs)
{
    if (parking != nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        return;

    juce::ReferenceCountedObjectPtr<ParkingMessage> message (new ParkingMessage());
    if (! message->post())
        return;

    parking = message;
    if (! message->parked.wait (timeoutMs))
    {
        // No loop took the message in time: it passes straight through whenever one does.
        message->released.signal();
        parking = nullptr;
    }
}

} // namespace corvane
