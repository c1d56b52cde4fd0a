// JUCE's LV2 and VST3 wrappers on Linux run the message loop on a thread of their own, and hosts
// delete the instance on theirs (Ardour: its main thread, while the loop still runs the state's
// 30 Hz timer and the parameters' control updates).
#include "support/ProcessorFixture.h"

#include "corvane_lib/processor/MessageLoopPause.h"

#include <atomic>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** The wrappers' message thread: takes over the message loop while it lives. */
class WrapperMessageThread : public juce::Thread
{
public:
    WrapperMessageThread() : juce::Thread ("wrapper message loop")
    {
        startThread();
        running.wait (5000);
    }

    ~WrapperMessageThread() override
    {
        stopThread (5000);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        running.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

private:
    juce::WaitableEvent running;
};

/** Stays inside the first control update the loop delivers long enough for a teardown on
    another thread to finish, and notes whether one did. */
struct SlowControlUpdate : corvane::ExoAudioParameter::Listener
{
    void parameterChanged (corvane::ExoAudioParameter&) override
    {
        // addListener calls at once on the test's thread; only the loop's delivery counts.
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || entered.wait (0))
            return;
        entered.signal();
        juce::Thread::sleep (300);
        deletedDuringCallback = processorDeleted.load();
        left.signal();
    }

    juce::WaitableEvent entered { true }, left { true };
    std::atomic<bool> processorDeleted { false }, deletedDuringCallback { false };
};
} // namespace

TEST (MessageLoopPause, ProcessorDeletedOffTheLoopWaitsForTheCallbackItIsIn)
{
    testsupport::useFreshContentFolder();
    SlowControlUpdate update;
    {
        WrapperMessageThread loop;
        auto processor = std::make_unique<ThumpvaultAudioProcessor>();
        auto* parameter = processor->getPluginState().getParameters().getFirst();
        parameter->addListener (&update);

        // A host's automation write: the state's timer hands it to the loop as a control update.
        parameter->setValue (1.0f - parameter->getValue());
        ASSERT_TRUE (update.entered.wait (5000)) << "the loop never delivered the control update";

        processor.reset();
        update.processorDeleted = true;
        ASSERT_TRUE (update.left.wait (5000));
    }
    EXPECT_FALSE (update.deletedDuringCallback)
        << "the processor was deleted while the message loop was inside one of its callbacks";
}

TEST (MessageLoopPause, HoldsTheLoopUntilDestroyedAndGivesUpWhereNoLoopRuns)
{
    std::atomic<bool> ran { false };
    {
        WrapperMessageThread loop;
        {
            corvane::MessageLoopPause pause;
            pause.hold();
            ASSERT_TRUE (pause.isHolding());
            juce::MessageManager::callAsync ([&ran] { ran = true; });
            juce::Thread::sleep (50);
            EXPECT_FALSE (ran.load()) << "a message ran while the loop was held";
        }
        for (int i = 0; i < 500 && ! ran.load(); ++i)
            juce::Thread::sleep (2);
        EXPECT_TRUE (ran.load()) << "the loop stayed parked after the pause ended";
    }

    // This thread is the message thread again, but no loop runs here and none elsewhere.
    std::thread other ([] {
        corvane::MessageLoopPause pause;
        pause.hold (100);
        EXPECT_FALSE (pause.isHolding());
    });
    other.join();

    // The abandoned parking message passes straight through once a loop runs again.
    WrapperMessageThread loop;
    juce::WaitableEvent delivered;
    juce::MessageManager::callAsync ([&delivered] { delivered.signal(); });
    EXPECT_TRUE (delivered.wait (5000));
}
