// Each stage alone at 48 kHz, block 128: the voice layers, the filter, the five effects, the
// limiter, the matrix with sixteen rows and the sequencer.

#include "BenchSupport.h"

#include "corvane_lib/dsp/LadderFilter.h"
#include "corvane_lib/dsp/ModulationMatrix.h"

namespace
{
using perfstates::Preset;
constexpr double rate = 48000.0;
constexpr int block = 128;

/** One voice layer alone: the others and the whole rack switched off, one held note. */
void voiceLayer (benchmark::State& state, std::vector<const juce::String*> layersOn)
{
    auto processor = perfstates::makeProcessor (Preset::startUp, perfbench::content());
    auto& p = *processor;
    p.wave.loadFileNow (perfbench::content().getChildFile ("Samples/Kick.wav"));
    for (auto* id : { &TRANSIENT_ON, &OSC1_ON, &OSC2_ON, &SUB_ON, &AMP_ON, &EQ_ON, &COMP_ON, &CHORUS_ON, &LOWPASSHIGHPASS_ON })
        perfstates::setRanged (p, *id, 0.0f);
    for (auto* id : layersOn)
        perfstates::setRanged (p, *id, 1.0f);
    // The transient loops so it keeps sounding under a held note.
    perfstates::setRanged (p, TRANSIENT_LOOP, 1.0f);

    perfstates::Driver driver (p, rate, block, true);
    for (int b = 0; b < (int) (0.3 * rate / block); ++b)
        driver.renderBlock();
    for (auto _ : state)
    {
        driver.renderBlock();
        benchmark::DoNotOptimize (driver.output().getReadPointer (0));
    }
    perfbench::reportRealtime (state, block, rate);
}

BENCHMARK_CAPTURE (voiceLayer, TransientLayer, std::vector<const juce::String*> { &TRANSIENT_ON });
BENCHMARK_CAPTURE (voiceLayer, SubLayer, std::vector<const juce::String*> { &SUB_ON });
BENCHMARK_CAPTURE (voiceLayer, OscillatorLayerWithFilter, std::vector<const juce::String*> { &OSC1_ON, &OSC2_ON });
BENCHMARK_CAPTURE (voiceLayer, NoLayer, std::vector<const juce::String*> {});

/** The ladder low-pass as the voice drives it: one sample at a time, cutoff moving per sample. */
void filterStage (benchmark::State& state)
{
    corvane::LadderFilter<1> ladder;
    ladder.prepare (rate);
    ladder.setMode (corvane::LadderFilter<1>::Mode::LPF24);
    ladder.setResonance (0.4f);
    juce::AudioBuffer<float> signal (1, (int) rate), buffer (1, block);
    perfbench::fillSignal (signal, rate, 0);
    juce::int64 position = 0;
    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, signal, 0, (int) (position % (signal.getNumSamples() - block)), block);
        auto* x = buffer.getWritePointer (0);
        for (int i = 0; i < block; ++i)
        {
            ladder.setCutoffFrequencyHz (400.0f + 300.0f * (float) ((position + i) % 480) / 480.0f);
            ladder.updateSmoothers();
            x[i] = ladder.processSample (x[i], 0);
        }
        position += block;
        benchmark::DoNotOptimize (x);
    }
    perfbench::reportRealtime (state, block, rate);
}
BENCHMARK (filterStage);

/** One component of the worst-case processor (its settings and modulation) on a test signal.
    The signal is made beforehand; copying a block of it in is part of the timing (a few ns). */
template <typename Pick>
void componentStage (benchmark::State& state, Pick pick)
{
    auto processor = perfstates::makeProcessor (Preset::worstRealistic, perfbench::content());
    perfstates::Driver driver (*processor, rate, block, true);
    for (int b = 0; b < (int) (0.3 * rate / block); ++b)
        driver.renderBlock();

    auto& component = pick (*processor);
    juce::AudioBuffer<float> signal (2, (int) rate), buffer (2, block);
    perfbench::fillSignal (signal, rate, 0);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, position, block);
        position = (position + block) % (signal.getNumSamples() - block);
        component.process (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    perfbench::reportRealtime (state, block, rate);
}

#define THUMPVAULT_STAGE(name, expression) \
    BENCHMARK_CAPTURE (componentStage, name, [] (ThumpvaultAudioProcessor& p) -> corvane::AudioComponent& { return expression; }) \
        ->MinTime (0.3)

THUMPVAULT_STAGE (Amp, *p.effectRack->amp);
THUMPVAULT_STAGE (Compressor, *p.effectRack->compressor);
THUMPVAULT_STAGE (Equaliser, *p.effectRack->equaliser);
THUMPVAULT_STAGE (Chorus, *p.effectRack->chorus);
THUMPVAULT_STAGE (LowpassHighpass, *p.effectRack->lowHigh);
THUMPVAULT_STAGE (Limiter, p.limiter);

/** The voice's matrix with all sixteen rows routed, filling its destinations for one block. */
void matrixStage (benchmark::State& state)
{
    auto processor = perfstates::makeProcessor (Preset::worstRealistic, perfbench::content());
    perfstates::routeMatrixRows (*processor, 16);
    perfstates::Driver driver (*processor, rate, block, true);
    for (int b = 0; b < (int) (0.3 * rate / block); ++b)
        driver.renderBlock();

    auto& matrix = processor->voice->getMatrix();
    if (matrix.getNumActiveRows() != 16)
        state.SkipWithError ("the matrix does not have sixteen active rows");
    for (auto _ : state)
    {
        matrix.clearActiveDestinations (0, block);
        matrix.updateDestinationBuffers (block, 0);
        benchmark::ClobberMemory();
    }
    perfbench::reportRealtime (state, block, rate);
}
BENCHMARK (matrixStage);

/** The step sequencer with a full sixteen-step pattern and one held key. */
void sequencerStage (benchmark::State& state)
{
    corvane::SequencerSteps steps;
    for (int column = 0; column < 16; ++column)
        steps.addStep (column, column % 3 == 0 ? 0 : 12, 0.6f, false);
    corvane::StepSequencer sequencer (steps);
    sequencer.setSampleRate (rate);
    sequencer.setStepCount (16);
    sequencer.setStepRate (16.0);
    sequencer.setOn (true);
    juce::AudioPlayHead::CurrentPositionInfo position;
    bool first = true;
    for (auto _ : state)
    {
        sequencer.beginBlock (block, position);
        if (first)
        {
            auto key = juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100);
            sequencer.handleMidiEvent (key);
            first = false;
        }
        sequencer.processSequencer (position, block);
        benchmark::DoNotOptimize (sequencer.output.data.begin());
        sequencer.output.clear();
    }
    perfbench::reportRealtime (state, block, rate);
}
BENCHMARK (sequencerStage);
} // namespace
