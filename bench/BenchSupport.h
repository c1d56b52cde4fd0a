#pragma once

#include "PerformanceStates.h"

#include <cstdio>

#include <benchmark/benchmark.h>

namespace perfbench
{
/** One content folder for the whole run, made before the first processor. */
inline const juce::File& content()
{
    static const juce::File folder = []
    {
        auto f = perfstates::makeContentFolder ("bench");
        perfstates::useContentFolder (f);
        return f;
    }();
    return folder;
}

/** The factory library: THUMPVAULT_FACTORY_DIR when it names a generated one (as the content
    tests use it), otherwise generated once for the whole run into a folder of its own. */
inline const juce::File& factoryLibrary()
{
    static const juce::File folder = []
    {
        const juce::File given (juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_FACTORY_DIR", {}));
        if (given != juce::File() && perfstates::startUpPresetIn (given).existsAsFile())
            return given;
        juce::File library;
        if (const auto error = perfstates::makeFactoryLibrary (content(), library); error.isNotEmpty())
            std::fprintf (stderr, "cannot generate the factory library: %s\n", error.toRawUTF8());
        return library;
    }();
    return folder;
}

/** Reports the audio rendered per iteration as a multiple of real time (per CPU second) and
    the CPU cost of one (stereo) sample. */
inline void reportRealtime (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    state.counters["xRealtime"] = benchmark::Counter (samplesPerIteration / sampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

/** A bass-range stereo test signal: two sines and a little deterministic noise. */
inline void fillSignal (juce::AudioBuffer<float>& buffer, double rate, juce::int64 start)
{
    juce::Random random (1234 + start);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (double) (start + i) / rate;
        const auto v = (float) (0.5 * std::sin (2.0 * perfstates::pi * 55.0 * t)
                                + 0.2 * std::sin (2.0 * perfstates::pi * 440.0 * t))
                     + 0.02f * (random.nextFloat() - 0.5f);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, c == 0 ? v : 0.9f * v);
    }
}
} // namespace perfbench
