// The whole processor, block by block, in the three presets at every rate and block size.

#include "BenchSupport.h"

namespace
{
using perfstates::Preset;

void wholeProcessor (benchmark::State& state, Preset preset)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto processor = perfstates::makeProcessor (preset, perfbench::content());
    perfstates::Driver driver (*processor, rate, block, preset != Preset::idle);

    // Warm-up: past the attack, the first sequencer steps and every ramp.
    for (int b = 0; b < (int) (0.5 * rate / block); ++b)
        driver.renderBlock();

    for (auto _ : state)
    {
        driver.renderBlock();
        benchmark::DoNotOptimize (driver.output().getReadPointer (0));
    }
    perfbench::reportRealtime (state, block, rate);
}

void rateAndBlockGrid (benchmark::internal::Benchmark* b)
{
    for (int rate : { 44100, 48000, 96000 })
        for (int block : { 32, 128, 512 })
            b->Args ({ rate, block });
    b->ArgNames ({ "rate", "block" });
    b->MinTime (0.3);
}

BENCHMARK_CAPTURE (wholeProcessor, StartUp, Preset::startUp)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, Worst, Preset::worstRealistic)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, Idle, Preset::idle)->Apply (rateAndBlockGrid);
} // namespace
