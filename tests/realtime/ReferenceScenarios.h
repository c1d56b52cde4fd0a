/*
 * Provides shared rendering scenarios and a fixture for tests that compare the engine's output.
 * scenarios lists presets, rates, block sizes, durations and key timelines. WithPerformanceContent
 * makes a content folder before each test and deletes it after. render builds a processor for one
 * scenario, applies an optional setUp before preparing it, and feeds key events block by block. It
 * returns, per chunk, each channel's sum and sum of squares, and can also return the raw audio.
 */
#pragma once

// Scenarios rendered by the reference and equivalence tests, summarised per 64-sample chunk.

#include "bench/PerformanceStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace referencescenarios
{
using perfstates::Preset;
// Each chunk adds four values to the summary.
constexpr int chunk = 64;

struct Scenario
{
    const char* name;
    Preset preset;
    double rate;
    int block;
    // Rendering stops at the first block boundary at or past this many seconds.
    double seconds;
    /** Key events: time (s), note, on. */
    std::vector<std::tuple<double, int, bool>> keys;
};

/** A test with the deterministic performance content folder in use, named after its suite. */
class WithPerformanceContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the test suite, so different suites never share one.
        content = perfstates::makeContentFolder (::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
        perfstates::useContentFolder (content);
    }
    void TearDown() override { content.deleteRecursively(); }

    juce::File content;
};

inline std::vector<Scenario> scenarios()
{
    // Notes that end and leave silence cover the paths that skip work on silence.
    const std::vector<std::tuple<double, int, bool>> phrase { { 0.0, 33, true }, { 0.25, 40, true }, { 0.3, 33, false },
                                                              { 0.5, 40, false }, { 0.9, 28, true }, { 1.0, 28, false } };
    return {
        { "startUpPhrase48k", Preset::startUp, 48000.0, 128, 1.6, phrase },
        { "startUpPhrase96k", Preset::startUp, 96000.0, 512, 1.6, phrase },
        { "worstPhrase44k", Preset::worstRealistic, 44100.0, 32, 1.6, phrase },
        { "worstHeld48k", Preset::worstRealistic, 48000.0, 128, 0.8, { { 0.0, 36, true } } },
    };
}

/** Renders a scenario and returns its summary; `audio`, when given, receives every sample. */
inline std::vector<double> render (const Scenario& s, const juce::File& content,
                                   const std::function<void (ThumpvaultAudioProcessor&)>& setUp = {},
                                   juce::AudioBuffer<float>* audio = nullptr)
{
    auto p = perfstates::makeProcessor (s.preset, content);
    if (setUp)
        setUp (*p);
    // setUp runs before prepareToPlay, so changes such as turning shortcuts off are in place when
    // the processor prepares.
    p->setRateAndBufferSizeDetails (s.rate, s.block);
    p->prepareToPlay (s.rate, s.block);

    std::vector<double> summary;
    juce::AudioBuffer<float> buffer (2, s.block);
    juce::MidiBuffer midi;
    // For example, 1.6 s at 48000 Hz gives 76800 samples, which is 600 blocks of 128.
    const auto total = (juce::int64) (s.seconds * s.rate);
    if (audio != nullptr)
        audio->setSize (2, (int) ((total + s.block - 1) / s.block * s.block));
    // The layout is left sum, left sum of squares, right sum, right sum of squares.
    double sums[4] {};
    int inChunk = 0;
    for (juce::int64 position = 0; position < total; position += s.block)
    {
        buffer.clear();
        midi.clear();
        for (auto [time, note, on] : s.keys)
        {
            // This converts the event time to an offset in the current block: a key at 0.25 s at
            // 48000 Hz is sample 12000, which falls in the block at 11904 at offset 96.
            const auto at = (juce::int64) std::llround (time * s.rate) - position;
            if (at >= 0 && at < s.block)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), (int) at);
        }
        p->processBlock (buffer, midi);
        if (audio != nullptr)
            for (int c = 0; c < 2; ++c)
                audio->copyFrom (c, (int) position, buffer, c, 0, s.block);
        for (int i = 0; i < s.block; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double v = buffer.getSample (c, i);
                sums[2 * c] += v;
                sums[2 * c + 1] += v * v;
            }
            // Chunks run across block boundaries, and a final partial chunk is never appended.
            if (++inChunk == chunk)
            {
                summary.insert (summary.end(), std::begin (sums), std::end (sums));
                std::fill (std::begin (sums), std::end (sums), 0.0);
                inChunk = 0;
            }
        }
    }
    return summary;
}

} // namespace referencescenarios
