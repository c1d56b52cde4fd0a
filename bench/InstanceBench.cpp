// What one more instance costs: resident memory and construction time, with an empty content
// folder and with a populated one (wavetables and presets to scan).

#include "BenchSupport.h"

#include <fstream>
#include <unistd.h>

namespace
{
long residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

/** Resident bytes added per instance, each prepared at 48 kHz and playing the worst preset
    (so every buffer it will ever touch is touched). */
void memoryPerInstance (benchmark::State& state)
{
    perfbench::content();
    constexpr int instances = 8;
    double perInstance = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<ThumpvaultAudioProcessor>> processors;
        std::vector<std::unique_ptr<perfstates::Driver>> drivers;
        // One instance first, so shared one-off costs (JUCE singletons, tables) are not counted.
        processors.push_back (perfstates::makeProcessor (perfstates::Preset::worstRealistic, perfbench::content()));
        drivers.push_back (std::make_unique<perfstates::Driver> (*processors.back(), 48000.0, 512, true));
        drivers.back()->renderBlock();
        const auto before = residentBytes();
        for (int i = 0; i < instances; ++i)
        {
            processors.push_back (perfstates::makeProcessor (perfstates::Preset::worstRealistic, perfbench::content()));
            drivers.push_back (std::make_unique<perfstates::Driver> (*processors.back(), 48000.0, 512, true));
            for (int b = 0; b < 100; ++b)
                drivers.back()->renderBlock();
        }
        perInstance = (double) (residentBytes() - before) / instances;
        drivers.clear();
    }
    state.counters["MB_per_instance"] = perInstance / (1024.0 * 1024.0);
}
BENCHMARK (memoryPerInstance)->Iterations (1)->Unit (benchmark::kMillisecond);

/** A content folder holding many wavetables and presets, like an installed library. */
const juce::File& populatedContent()
{
    static const juce::File folder = []
    {
        auto f = perfstates::makeContentFolder ("bench-populated");
        const auto source = f.getChildFile ("Wavetables/808 Blackout.wav");
        for (int i = 0; i < 150; ++i)
            source.copyFileTo (f.getChildFile ("Wavetables/Table " + juce::String (i) + ".wav"));
        perfstates::useContentFolder (f);
        {
            ThumpvaultAudioProcessor p;
            for (int i = 0; i < 100; ++i)
                p.pluginState.savePreset (f.getChildFile ("Preset Banks/Bank " + juce::String (i / 25)
                                                          + "/Preset " + juce::String (i) + ".808Preset"));
        }
        return f;
    }();
    return folder;
}

void construction (benchmark::State& state, bool populated)
{
    perfstates::useContentFolder (populated ? populatedContent() : perfbench::content());
    for (auto _ : state)
    {
        auto p = std::make_unique<ThumpvaultAudioProcessor>();
        benchmark::DoNotOptimize (p.get());
    }
    perfstates::useContentFolder (perfbench::content());
}
BENCHMARK_CAPTURE (construction, SmallContentFolder, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (construction, PopulatedContentFolder, true)->Unit (benchmark::kMillisecond);
} // namespace
