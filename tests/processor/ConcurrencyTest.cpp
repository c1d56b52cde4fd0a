// The storm a real session brings: audio renders while automation, preset and state traffic and
// sample/wavetable loads all arrive from their own threads. Run under ThreadSanitizer with
// --gtest_filter='Concurrency*' (see scripts/setup.sh tsan).
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/Wavetable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Generous on purpose: the point is "never stalls on a file or a lock", not a benchmark, and a
    sanitizer build on a shared CI machine is many times slower than a release build. */
constexpr double processBlockBoundMs = 100.0;

/** The time this thread has spent ready to run but waiting for a CPU, where the kernel tells
    (Linux's schedstat). A busy machine preempts the audio thread for longer than any bound;
    waiting on a lock or a file is sleeping, which this does not count. */
class RunQueueClock
{
public:
    RunQueueClock() : fd (::open ("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueClock() { if (fd >= 0) ::close (fd); }

    double waitedMs() const
    {
        char text[128] {};
        if (fd < 0 || ::pread (fd, text, sizeof (text) - 1, 0) <= 0)
            return 0.0;
        unsigned long long onCpu = 0, waiting = 0;
        return std::sscanf (text, "%llu %llu", &onCpu, &waiting) == 2 ? (double) waiting * 1.0e-6 : 0.0;
    }

private:
    const int fd;
    JUCE_DECLARE_NON_COPYABLE (RunQueueClock)
};

double stormSeconds()
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_STRESS_SECONDS", {});
    return env.isNotEmpty() ? juce::jmax (0.5, env.getDoubleValue()) : 4.0;
}

juce::File writeWav (const juce::File& file, int frames, float frequency, int channels)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, 0.9f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) frames));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 44100.0, (unsigned) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** What a host does per callback: the callback lock, the suspension check, the block. */
void hostCallback (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock sl (p.getCallbackLock());
    if (p.isSuspended())
        buffer.clear();
    else
        p.processBlock (buffer, midi);
}

/** Renders a fixed phrase from a fresh start; used to compare two restored instances. */
juce::AudioBuffer<float> renderPhrase (juce::AudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> out (2, 256 * 24);
    juce::AudioBuffer<float> block (2, 256);
    for (int b = 0; b < 24; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)  midi.addEvent (juce::MidiMessage::noteOn (1, 36, 0.9f), 10);
        if (b == 12) midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        block.clear();
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * 256, block, ch, 0, 256);
    }
    return out;
}

using testsupport::firstBadSample;
} // namespace

class Concurrency : public testsupport::ProcessorTest {};

TEST_F (Concurrency, AudioSurvivesAutomationPresetStateAndLoadStorm)
{
    auto& p = *processor;
    p.prepareToPlay (48000.0, 256);

    const auto samples = contentFolder.getChildFile ("Storm Samples");
    samples.createDirectory();
    const juce::File sampleFiles[] { writeWav (samples.getChildFile ("Short.wav"), 2000, 30.0f, 1),
                                     writeWav (samples.getChildFile ("Long.wav"), 40000, 200.0f, 2) };
    const juce::File tableFiles[] { writeWav (samples.getChildFile ("Table A.wav"), 2048, 1.0f, 1),
                                    writeWav (samples.getChildFile ("Table B.wav"), 600, 3.0f, 1) };
    const juce::File presetFiles[] { state().presetsFolder.getChildFile ("Storm").getChildFile ("One.808Preset"),
                                     state().presetsFolder.getChildFile ("Storm").getChildFile ("Two.808Preset") };
    presetFiles[0].getParentDirectory().createDirectory();
    ASSERT_TRUE (state().savePreset (presetFiles[0]));
    testsupport::randomiseParameters (p, 99);
    ASSERT_TRUE (state().savePreset (presetFiles[1]));

    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 }, blocks { 0 }, automations { 0 }, documents { 0 }, loads { 0 };
    std::atomic<double> worstMs { 0.0 };
    std::mutex capturedLock;
    std::vector<juce::MemoryBlock> captured;

    std::thread audio ([&]
    {
        juce::Random random (1);
        juce::AudioBuffer<float> buffer (2, 512);
        const RunQueueClock runQueue;
        double worst = 0.0;
        while (! stop)
        {
            const auto n = random.nextInt ({ 1, 513 });
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer midi;
            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + random.nextInt (48), random.nextFloat()), random.nextInt (n));
            if (random.nextInt (5) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 24 + random.nextInt (48)), random.nextInt (n));
            if (random.nextInt (6) == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (n));

            const auto start = Clock::now();
            const auto waitedBefore = runQueue.waitedMs();
            hostCallback (p, buffer, midi);
            const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            worst = juce::jmax (worst, elapsed - (runQueue.waitedMs() - waitedBefore));
            if (firstBadSample (buffer) >= 0)
                ++badBlocks;
            ++blocks;
        }
        worstMs = worst;
    });

    std::thread automation ([&]
    {
        juce::Random random (2);
        const auto& params = p.getParameters();
        while (! stop)
        {
            for (auto* param : params)
                param->setValueNotifyingHost (random.nextFloat());
            ++automations;
            std::this_thread::yield();
        }
    });

    std::thread documentsThread ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            switch (i % 4)
            {
                case 0: state().savePreset (presetFiles[i / 4 % 2]); break;
                case 1: state().loadPreset (presetFiles[(i / 4 + 1) % 2]); break;
                case 2:
                {
                    auto block = stateOf (p);
                    const std::lock_guard<std::mutex> l (capturedLock);
                    if (captured.size() < 6)
                        captured.push_back (std::move (block));
                    else
                        captured[(size_t) (i / 4) % captured.size()] = std::move (block);
                    break;
                }
                default:
                {
                    juce::MemoryBlock block;
                    {
                        const std::lock_guard<std::mutex> l (capturedLock);
                        block = captured.back();
                    }
                    p.setStateInformation (block.getData(), (int) block.getSize());
                    break;
                }
            }
            ++documents;
        }
    });

    std::thread loader ([&]
    {
        auto* table = state().getWavetable (OSC1_WAVETABLE);
        for (int i = 0; ! stop; ++i)
        {
            p.wave.loadFileNow (sampleFiles[i % 2]);
            if (table != nullptr)
                table->updateTableFromFile (tableFiles[i % 2], true);
            ++loads;
        }
    });

    const auto seconds = stormSeconds();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    stop = true;
    for (auto* t : { &audio, &automation, &documentsThread, &loader })
        t->join();

    std::cout << "[ storm    ] " << seconds << " s: " << blocks << " blocks, " << automations
              << " automation sweeps of " << p.getParameters().size() << " parameters, " << documents
              << " preset/state operations, " << loads << " sample+wavetable loads; slowest processBlock (less time spent waiting for a CPU) "
              << worstMs.load() << " ms" << std::endl;
    RecordProperty ("slowestProcessBlockMs", juce::String (worstMs.load(), 3).toStdString());

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (documents.load(), 3);
    EXPECT_GT (loads.load(), 0);
    EXPECT_EQ (badBlocks.load(), 0) << "blocks with NaN, infinity or samples beyond full scale";
    EXPECT_LT (worstMs.load(), processBlockBoundMs);

    // Every state written during the storm is whole: it restores to a sound that writes itself
    // back unchanged and renders the same, finite audio in two independent instances.
    ASSERT_FALSE (captured.empty());
    for (size_t i = 0; i < captured.size(); ++i)
    {
        ThumpvaultAudioProcessor first, second;
        first.setStateInformation (captured[i].getData(), (int) captured[i].getSize());
        const auto rewritten = stateOf (first);
        second.setStateInformation (rewritten.getData(), (int) rewritten.getSize());
        EXPECT_TRUE (stateOf (second) == rewritten) << "state " << i;

        const auto a = renderPhrase (first);
        const auto b = renderPhrase (second);
        EXPECT_EQ (firstBadSample (a), -1) << "state " << i;
        bool same = true;
        for (int ch = 0; ch < 2 && same; ++ch)
            same = std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) == 0;
        EXPECT_TRUE (same) << "state " << i;
    }
}

TEST_F (Concurrency, SampleLoadFinishingInsideAPresetLoadKeepsAudioSuspended)
{
    // The preset path holds processing while it swaps; a sample load ending in that window
    // used to resume audio with half a preset in place.
    const auto file = writeWav (contentFolder.getChildFile ("Hit.wav"), 500, 5.0f, 1);
    processor->holdProcessing (true);
    ASSERT_TRUE (processor->wave.loadFileNow (file));
    EXPECT_TRUE (processor->isSuspended());
    processor->holdProcessing (false);
    EXPECT_FALSE (processor->isSuspended());

    // Unbalanced releases cannot push the count below zero and leave audio stuck later.
    processor->holdProcessing (false);
    processor->holdProcessing (true);
    EXPECT_TRUE (processor->isSuspended());
    processor->holdProcessing (false);
    EXPECT_FALSE (processor->isSuspended());
}
