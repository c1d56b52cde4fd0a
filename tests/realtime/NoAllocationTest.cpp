#include "bench/PerformanceStates.h"
#include "ThumpvaultIdentifiers.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using perfstates::Preset;

class AudioThreadAllocations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! THUMPVAULT_HEAP_HOOKS)
            GTEST_SKIP() << "a sanitizer build owns the heap; the plain build counts allocations";
    }

    static void SetUpTestSuite()
    {
        content = new juce::File (perfstates::makeContentFolder ("no-allocation"));
        perfstates::useContentFolder (*content);
    }
    static void TearDownTestSuite()
    {
        content->deleteRecursively();
        delete content;
        content = nullptr;
        if (factory != nullptr)
            factory->deleteRecursively();
        delete factory;
        factory = nullptr;
    }

    /** The factory library the factory presets start from, generated on first use. */
    static const juce::File& factoryLibrary()
    {
        if (factory == nullptr)
        {
            factory = new juce::File();
            EXPECT_EQ (perfstates::makeFactoryLibrary (*content, *factory), juce::String());
        }
        return *factory;
    }

    /** Renders `seconds` and returns the allocations made inside processBlock. The first block
        is counted too: a host may call processBlock right after prepareToPlay. */
    static std::size_t allocationsWhileRendering (ThumpvaultAudioProcessor& p, double rate, int block,
                                                  bool notes, bool moving, double seconds)
    {
        perfstates::Driver driver (p, rate, block, notes);
        testsupport::AllocationCounter::reset();
        const auto blocks = (int) std::ceil (seconds * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            // Only the processor is counted: the driver's own MIDI is made outside the scope.
            driver.prepareBlock (moving);
            testsupport::ScopedAllocationCount scope;
            driver.process();
        }
        return testsupport::AllocationCounter::count();
    }

    static juce::File* content;
    static juce::File* factory;
};

juce::File* AudioThreadAllocations::content = nullptr;
juce::File* AudioThreadAllocations::factory = nullptr;

TEST_F (AudioThreadAllocations, CounterSeesEveryKindOfHeapRequest)
{
    // The hook must see JUCE's malloc-based containers as well as operator new.
    struct Case { const char* name; std::function<void()> allocate; };
    const Case cases[] = {
        // Called by name: the compiler may elide a new-expression whose result is unused.
        { "operator new", [] { ::operator delete (::operator new (16)); } },
        // JUCE containers grow through realloc (an unused local Array may be optimised away).
        { "juce::MidiBuffer", [] { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0); } },
        { "juce::String", [] { juce::String s ("a longer string than any small buffer"); } },
    };
    for (auto& c : cases)
    {
        testsupport::AllocationCounter::reset();
        {
            testsupport::ScopedAllocationCount scope;
            c.allocate();
        }
        EXPECT_GT (testsupport::AllocationCounter::count(), 0u) << c.name;
    }
}

TEST_F (AudioThreadAllocations, NoneInAnyPresetRateOrBlockSize)
{
    struct Case { Preset preset; bool moving; };
    // A held key, then keys that change every half second (legato, releases, wheel).
    const Case cases[] = { { Preset::startUp, false },        { Preset::startUp, true },        { Preset::worstRealistic, false },
                           { Preset::worstRealistic, true },  { Preset::idle, false },           { Preset::factoryStartUp, false },
                           { Preset::factoryStartUp, true },  { Preset::factoryWorst, false },   { Preset::factoryWorst, true },
                           { Preset::factoryIdle, false } };

    for (const auto& c : cases)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 32, 128, 512 })
            {
                auto p = perfstates::makeProcessor (c.preset, *content,
                                                    perfstates::overFactoryLibrary (c.preset) ? factoryLibrary() : juce::File());
                if (perfstates::overFactoryLibrary (c.preset))
                    ASSERT_EQ (p->pluginState.bankName, "Preset Banks") << "the start-up preset was loaded";
                const auto found = allocationsWhileRendering (*p, rate, block, perfstates::playsNotes (c.preset), c.moving, 3.0);
                EXPECT_EQ (found, 0u) << perfstates::nameOf (c.preset) << (c.moving ? " moving keys" : " held key")
                                      << " at " << rate << " Hz, block " << block << ": "
                                      << testsupport::AllocationCounter::bytes() << " bytes";
            }
}

TEST_F (AudioThreadAllocations, NoneWithEveryMatrixRowOrOddHostBlocks)
{
    // Sixteen rows; a host block longer than the voice's slice; block sizes that change.
    auto p = perfstates::makeProcessor (Preset::worstRealistic, *content);
    perfstates::routeMatrixRows (*p, 16);
    EXPECT_EQ (allocationsWhileRendering (*p, 48000.0, 128, true, true, 3.0), 0u) << "16 rows";
    EXPECT_EQ (allocationsWhileRendering (*p, 48000.0, 5000, true, true, 2.0), 0u) << "sliced host block";
    EXPECT_EQ (allocationsWhileRendering (*p, 48000.0, 1, true, true, 0.2), 0u) << "one-sample blocks";
}

// Hosts deliver automation on the audio thread, between blocks and (splitting them) inside
// them; switches that rebuild things (sequencer, LFO sync, bend range) must not allocate there.
TEST_F (AudioThreadAllocations, NoneWhileHostAutomationSwitchesInsideBlocks)
{
    struct Lane { const juce::String* id; int everyBlocks; std::function<float (int step)> value; };
    const Lane lanes[] = {
        { &SEQUENCER_ON, 7, [] (int step) { return (float) (step % 2); } },
        { &LFO1_SYNC, 3, [] (int step) { return (float) (step % 2); } },
        { &LFO2_SYNC, 5, [] (int step) { return (float) ((step + 1) % 2); } },
        { &LFO1_SPEED, 2, [] (int step) { return (float) (step % 10) / 10.0f; } },
        { &PITCH_BEND_RANGE, 4, [] (int step) { return (float) (step % 5) / 4.0f; } },
        { &FILTER_CUTOFF, 1, [] (int step) { return 0.3f + 0.05f * (float) (step % 10); } },
        { &MASTER_GAIN, 1, [] (int step) { return 0.5f + 0.01f * (float) (step % 20); } },
    };

    auto p = perfstates::makeProcessor (Preset::worstRealistic, *content);
    perfstates::routeMatrixRows (*p, 16);
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    perfstates::Driver driver (*p, rate, block, true);
    juce::AudioBuffer<float> firstHalf (2, block / 2), secondHalf (2, block / 2);
    juce::MidiBuffer firstMidi, secondMidi;

    // Warm-up: everything a switch may reach has run once.
    for (int b = 0; b < 40; ++b)
        driver.renderBlock (true);

    testsupport::AllocationCounter::reset();
    for (int b = 0; b < (int) (3.0 * rate / block); ++b)
    {
        driver.prepareBlock (true);
        firstHalf.clear();
        secondHalf.clear();
        firstMidi.clear();
        secondMidi.clear();
        firstMidi.addEvents (driver.midi, 0, block / 2, 0);
        secondMidi.addEvents (driver.midi, block / 2, block / 2, -block / 2);

        testsupport::ScopedAllocationCount scope;
        p->processBlock (firstHalf, firstMidi);
        for (const auto& lane : lanes)
            if (b % lane.everyBlocks == 0)
                p->pluginState.getParameter (*lane.id).setValue (lane.value (b / lane.everyBlocks));
        p->processBlock (secondHalf, secondMidi);
        driver.position += block;
    }
    EXPECT_EQ (testsupport::AllocationCounter::count(), 0u) << testsupport::AllocationCounter::bytes() << " bytes";
}

// MIDI learn assigns on the audio thread and moves parameters from there, including switches
// whose bound functions rebuild things. The blocks run on a thread of their own while the
// message thread keeps its queue empty, as in a host: the framework then frees the queue's
// storage, so a message posted from a block would have to allocate it again.
TEST_F (AudioThreadAllocations, NoneWhenLearntControllersArriveInsideBlocks)
{
    const std::pair<const juce::String*, int> learnt[] = {
        { &FILTER_CUTOFF, 74 }, { &LFO1_SYNC, 20 }, { &SEQUENCER_ON, 21 }, { &PITCH_BEND_RANGE, 22 }, { &MASTER_GAIN, 7 },
    };

    auto p = perfstates::makeProcessor (Preset::worstRealistic, *content);
    perfstates::Driver driver (*p, 48000.0, 256, true);
    for (int b = 0; b < 40; ++b)
        driver.renderBlock (true);

    auto& state = p->pluginState;
    std::atomic<bool> finished { false };
    std::size_t found = 0, bytes = 0;
    std::thread audio ([&]
    {
        testsupport::AllocationCounter::reset();
        for (int b = 0; b < 400; ++b)
        {
            driver.prepareBlock (true);
            const auto& [id, controller] = learnt[(size_t) b % std::size (learnt)];
            if (b < (int) std::size (learnt))
                state.popupMenuResult (state.getParameter (*id), 1);  // learnt inside the next block
            driver.midi.addEvent (juce::MidiMessage::controllerEvent (1 + b % 16, controller, (b * 37) % 128), b % 256);
            juce::Thread::sleep (1);

            testsupport::ScopedAllocationCount scope;
            driver.process();
        }
        found = testsupport::AllocationCounter::count();
        bytes = testsupport::AllocationCounter::bytes();
        finished = true;
    });
    while (! finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    audio.join();

    EXPECT_EQ (found, 0u) << bytes << " bytes";
    for (const auto& [id, controller] : learnt)
        EXPECT_EQ (state.getParameter (*id).midiController, controller) << *id;
}
} // namespace
