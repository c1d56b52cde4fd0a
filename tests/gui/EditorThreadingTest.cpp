// Host states restored on a background thread and envelope knobs automated inside audio blocks
// while the editor is open: the editor must only ever be touched on the message thread. Run it
// under AddressSanitizer with the framework's assertions on (a debug build) as well.
#include "EditorFixture.h"

#include "ThumpvaultIdentifiers.h"

#include <atomic>
#include <thread>

namespace
{
using testsupport::EditorTest;


TEST_F (EditorTest, StateRestoresAndAutomationOnOtherThreadsLeaveTheEditorToTheMessageThread)
{
    processor->prepareToPlay (48000.0, 256);
    openEditor();

    // Two different sounds to restore back and forth.
    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    testsupport::randomiseParameters (*processor, 7);
    processor->getStateInformation (second);

    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 }, blocks { 0 };

    std::thread host ([&]
    {
        for (int i = 0; running; ++i)
        {
            const auto& block = (i % 2) == 0 ? first : second;
            processor->setStateInformation (block.getData(), (int) block.getSize());
            ++restores;
        }
    });

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        const juce::String envelopeKnobs[] = { MASTER_ATTACK, MASTER_DECAY, MASTER_SUSTAIN, MASTER_RELEASE };
        juce::Random random (3);
        for (int i = 0; running; ++i)
        {
            juce::MidiBuffer midi;
            if (i % 16 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (i / 16) % 12, 0.8f), 0);
            const juce::ScopedLock lock (processor->getCallbackLock());
            // Automation arrives inside the block, on the audio thread.
            for (auto& id : envelopeKnobs)
                processor->pluginState.getParameter (id).setValue (random.nextFloat());
            buffer.clear();
            if (! processor->isSuspended())
                processor->processBlock (buffer, midi);
            ++blocks;
        }
    });

    const auto end = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        testsupport::pumpMessages (10);
        // Painting reads everything the editor shows.
        editor->getMainComponent()->createComponentSnapshot ({ 0, 0, 2048, 1229 }, true, 0.25f);
    }

    running = false;
    host.join();
    audio.join();
    testsupport::pumpMessages (50);

    EXPECT_GT (restores.load(), 2);
    EXPECT_GT (blocks.load(), 10);

    // Once the posted updates have run, the controls show the last values.
    auto* cutoffKnob = dynamic_cast<juce::Slider*> (mainUI().getControl ("filterCutoff"));
    ASSERT_NE (cutoffKnob, nullptr);
    EXPECT_NEAR (cutoffKnob->getValue(), state().getParameter (FILTER_CUTOFF).getControlValue(), juce::jmax (1.0e-3, cutoffKnob->getInterval()));
    EXPECT_FALSE (processor->isSuspended());
}
} // namespace
