// The whole processor, block by block, in every preset at every rate and block size.

#include "BenchSupport.h"

namespace
{
using perfstates::Preset;

void wholeProcessor (benchmark::State& state, Preset preset)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto processor = perfstates::makeProcessor (preset, perfbench::content(), perfbench::factoryLibrary());
    perfstates::Driver driver (*processor, rate, block, perfstates::playsNotes (preset));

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

/** Every effect on, after the note has ended and its tails have fallen under -120 dBFS and ended:
    effects at rest skip the silent blocks. Compare with wholeProcessor/Idle (afterNote) and
    wholeProcessor/FactoryIdle (afterNoteFactory). */
void afterNoteOf (benchmark::State& state, Preset worst)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto processor = perfstates::makeProcessor (worst, perfbench::content(), perfbench::factoryLibrary());
    perfstates::Driver driver (*processor, rate, block, false);
    const auto renderFor = [&] (double seconds, const juce::MidiMessage& first)
    {
        driver.prepareBlock (false);
        driver.midi.addEvent (first, 0);
        driver.process();
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
            driver.renderBlock();
    };
    renderFor (0.3, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
    // Tails end within a second of the note.
    renderFor (1.0, juce::MidiMessage::noteOff (1, 36));
    const auto skippedBefore = processor->effectRack->silentBlocksSkipped;
    driver.renderBlock();
    if (processor->effectRack->silentBlocksSkipped - skippedBefore < perfstates::effectsOfWorst)
        state.SkipWithError ("not every effect is at rest");

    for (auto _ : state)
    {
        driver.renderBlock();
        benchmark::DoNotOptimize (driver.output().getReadPointer (0));
    }
    perfbench::reportRealtime (state, block, rate);
}

void afterNote (benchmark::State& state) { afterNoteOf (state, Preset::worstRealistic); }
void afterNoteFactory (benchmark::State& state) { afterNoteOf (state, Preset::factoryWorst); }

BENCHMARK_CAPTURE (wholeProcessor, StartUp, Preset::startUp)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, Worst, Preset::worstRealistic)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, Idle, Preset::idle)->Apply (rateAndBlockGrid);
BENCHMARK (afterNote)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, FactoryStartUp, Preset::factoryStartUp)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, FactoryWorst, Preset::factoryWorst)->Apply (rateAndBlockGrid);
BENCHMARK_CAPTURE (wholeProcessor, FactoryIdle, Preset::factoryIdle)->Apply (rateAndBlockGrid);
BENCHMARK (afterNoteFactory)->Apply (rateAndBlockGrid);
} // namespace
