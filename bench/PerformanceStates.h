#pragma once

// The sounding states the benchmarks time and the allocation test renders. Header-only so
// both the benchmark executable and the unit tests use exactly the same set-ups.

#include "FactoryContent.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace perfstates
{
enum class Preset
{
    startUp,        // the processor as constructed over a bare content folder, one held low note
    worstRealistic, // every layer, every effect, the sequencer and eight matrix rows
    idle,           // as constructed, no note
    // The same three over the installed factory library, which the processor starts from: its
    // start-up preset is what a producer hears first, and the others build on it.
    factoryStartUp,
    factoryWorst,
    factoryIdle
};

inline const char* nameOf (Preset p)
{
    switch (p)
    {
        case Preset::startUp: return "StartUp";
        case Preset::worstRealistic: return "Worst";
        case Preset::idle: return "Idle";
        case Preset::factoryStartUp: return "FactoryStartUp";
        case Preset::factoryWorst: return "FactoryWorst";
        case Preset::factoryIdle: return "FactoryIdle";
    }
    return "?";
}

inline bool overFactoryLibrary (Preset p)
{
    return p == Preset::factoryStartUp || p == Preset::factoryWorst || p == Preset::factoryIdle;
}

inline bool playsNotes (Preset p) { return p != Preset::idle && p != Preset::factoryIdle; }
inline bool isWorst (Preset p) { return p == Preset::worstRealistic || p == Preset::factoryWorst; }

constexpr double pi = 3.14159265358979323846;

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** A content folder with the start-up wavetables and a transient sample; deterministic. */
inline juce::File makeContentFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("thumpvault-perf")
                      .getChildFile (name + "-" + juce::String (juce::SystemStats::getEnvironmentVariable ("USER", "u")));
    folder.deleteRecursively();
    auto tables = folder.getChildFile ("Wavetables");

    constexpr int cycle = 2048;
    juce::AudioBuffer<float> saw (1, cycle), square (1, cycle), sine (1, cycle);
    for (int i = 0; i < cycle; ++i)
    {
        const double x = (double) i / cycle;
        // A band-limited saw and square (twelve partials) keep the table reads realistic.
        double s = 0.0, q = 0.0;
        for (int h = 1; h <= 12; ++h)
        {
            s += std::sin (2.0 * pi * h * x) / h;
            if (h % 2 == 1)
                q += std::sin (2.0 * pi * h * x) / h;
        }
        saw.setSample (0, i, (float) (0.5 * s));
        square.setSample (0, i, (float) (0.8 * q));
        sine.setSample (0, i, (float) std::sin (2.0 * pi * x));
    }
    writeWav (tables.getChildFile ("808 Blackout.wav"), saw, 44100.0);
    writeWav (tables.getChildFile ("808 Maybach.wav"), square, 44100.0);
    writeWav (tables.getChildFile ("BASIC SINE.wav"), sine, 44100.0);

    // A 0.4 s kick-like transient: a falling sine with a click.
    const double rate = 48000.0;
    juce::AudioBuffer<float> kick (2, (int) (0.4 * rate));
    double phase = 0.0;
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        const double t = i / rate;
        phase += 2.0 * pi * (50.0 + 200.0 * std::exp (-t * 30.0)) / rate;
        const auto v = (float) (0.9 * std::exp (-t * 8.0) * std::sin (phase));
        kick.setSample (0, i, v);
        kick.setSample (1, i, v);
    }
    writeWav (folder.getChildFile ("Samples/Kick.wav"), kick, rate);
    return folder;
}

inline void useContentFolder (const juce::File& folder)
{
    ::setenv ("THUMPVAULT_CONTENT_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

inline void setRanged (ThumpvaultAudioProcessor& p, const juce::String& id, float value)
{
    auto& param = p.pluginState.getParameter (id);
    param.setValue (param.normalise (value));
}

inline void setNormalised (ThumpvaultAudioProcessor& p, const juce::String& id, float value)
{
    p.pluginState.getParameter (id).setValue (value);
}

/** The start-up preset the processor loads from a library at construction. */
inline juce::File startUpPresetIn (const juce::File& library)
{
    return library.getChildFile ("Preset Banks/Init.808Preset");
}

/** Generates the factory library into `library`, a folder next to `content` (emptied first),
    and leaves `content` in use. Returns the generator's error, empty on success. */
inline juce::String makeFactoryLibrary (const juce::File& content, juce::File& library)
{
    library = content.getSiblingFile (content.getFileName() + "-factory");
    library.deleteRecursively();
    const auto error = factory::generate (library);
    useContentFolder (content);
    return error;
}

/** Routes `rows` matrix rows (up to 16: four per source) to audible destinations. */
inline void routeMatrixRows (ThumpvaultAudioProcessor& p, int rows)
{
    auto* matrix = p.pluginState.getModulationState();
    const juce::String* destinations[] = { &FILTER_CUTOFF, &FILTER_RES, &OSC1_GAIN, &SUB_GAIN,
                                           &OVERDRIVE_AMT, &CHORUS_RATE, &LOWPASS_CUTOFF, &OSC2_GAIN,
                                           &TRANSIENT_PITCH, &SUB_DRIVE, &DISTORTION_AMT, &CHORUS_DEPTH,
                                           &COMP_THRESHOLD, &FILTER_DRIVE, &TRANSIENT_GAIN, &HIGHPASS_CUTOFF };
    const char* sources[] = { "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2" };
    const juce::ScopedLock lock (p.getCallbackLock());
    for (int r = 0; r < juce::jmin (16, rows); ++r)
    {
        // Spread over the sources first, so eight rows use two rows of each source.
        const int source = 1 + r % 4;
        const int row = corvane::ModulationMatrixState::firstRowOfSource (source) + r / 4;
        auto& param = p.pluginState.getParameter (*destinations[r]);
        matrix->setRow (row, source, param.destinationIndex, sources[source - 1], param.getParameterName());
        matrix->getRow (row).modAmt = 0.15f;
    }
}

/** Effects the worst-case preset switches on: all of the rack's five. */
constexpr std::uint64_t effectsOfWorst = 5;

/** Every layer, every effect at an audible setting, the sequencer running, `rows` matrix rows. */
inline void applyWorstRealistic (ThumpvaultAudioProcessor& p, const juce::File& content, int rows = 8)
{
    p.wave.loadFileNow (content.getChildFile ("Samples/Kick.wav"));
    for (auto* id : { &TRANSIENT_ON, &OSC1_ON, &OSC2_ON, &SUB_ON, &SUB_FAT, &SIDECHAIN_ON, &VELOCITY,
                      &AMP_ON, &EQ_ON, &COMP_ON, &CHORUS_ON, &LOWPASSHIGHPASS_ON })
        setRanged (p, *id, 1.0f);
    setRanged (p, SUB_DRIVE, 2.0f);
    setRanged (p, TRANSIENT_DRIVE, 2.0f);
    setNormalised (p, FILTER_CUTOFF, 0.45f);
    setRanged (p, FILTER_ENV_AMOUNT, 0.5f);
    setRanged (p, OVERDRIVE_AMT, 2.0f);
    setRanged (p, DISTORTION_AMT, 2.0f);
    const float bandGains[] = { 0.7f, 0.3f, 0.6f };
    for (int b = 0; b < p.effectRack->equaliser->numBands && b < 3; ++b)
        setRanged (p, p.effectRack->equaliser->bandIds[b].gain, bandGains[b]);
    setRanged (p, CHORUS_MIX, 0.5f);
    setRanged (p, LOWPASS_CUTOFF, 3000.0f);
    setRanged (p, HIGHPASS_CUTOFF, 40.0f);
    setNormalised (p, LFO1_SPEED, 0.6f);
    setNormalised (p, LFO2_SPEED, 0.4f);
    setRanged (p, MASTER_GAIN, -6.0f);

    {
        auto& steps = p.pluginState.sequencerSteps;
        steps.clearSteps();
        for (int column = 0; column < 16; ++column)
            if (column % 4 != 3)
                steps.addStep (column, column % 3 == 0 ? 0 : 12, 0.6f, false);
    }
    setRanged (p, SEQUENCER_STEPS, 16.0f);
    setNormalised (p, SEQUENCER_SPEED, 0.6f);
    setRanged (p, SEQUENCER_ON, 1.0f);

    routeMatrixRows (p, rows);
}

/** Renders a processor block by block with a fixed MIDI pattern. */
class Driver
{
public:
    Driver (ThumpvaultAudioProcessor& p, double sampleRate, int blockSize, bool playNotes)
        : processor (p), rate (sampleRate), block (blockSize), notes (playNotes), buffer (2, blockSize)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** With `moving` set, keys change every half second (legato overlaps, releases, re-attacks);
        otherwise one low key is pressed at the start and held. */
    void renderBlock (bool moving = false)
    {
        prepareBlock (moving);
        process();
    }

    /** Clears the audio and writes the block's MIDI. */
    void prepareBlock (bool moving)
    {
        buffer.clear();
        midi.clear();
        if (notes)
        {
            const auto halfSecond = (juce::int64) (0.5 * rate);
            for (int i = 0; i < block; ++i)
            {
                const auto n = position + i;
                if (n == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100), i);
                else if (moving && n % halfSecond == 0)
                {
                    const auto step = (int) (n / halfSecond);
                    const int key = 33 + (step * 5) % 12;
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (60 + step % 60)), i);
                    if (step % 3 != 1)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 33 + ((step - 1) * 5) % 12), i);
                    if (step % 4 == 0)
                        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 1000 * (step % 3 - 1)), i);
                }
            }
        }
    }

    void process()
    {
        processor.processBlock (buffer, midi);
        position += block;
    }

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }

    ThumpvaultAudioProcessor& processor;
    const double rate;
    const int block;
    const bool notes;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 position = 0;
};

/** A processor in one of the presets. The content folder must be in use already; the factory
    presets are constructed over `factoryLibrary` (a generated library) and leave `content` in use. */
inline std::unique_ptr<ThumpvaultAudioProcessor> makeProcessor (Preset preset, const juce::File& content,
                                                                const juce::File& factoryLibrary = {})
{
    std::unique_ptr<ThumpvaultAudioProcessor> p;
    if (overFactoryLibrary (preset))
    {
        jassert (startUpPresetIn (factoryLibrary).existsAsFile());
        useContentFolder (factoryLibrary);
        p = std::make_unique<ThumpvaultAudioProcessor>();
        useContentFolder (content);
    }
    else
    {
        p = std::make_unique<ThumpvaultAudioProcessor>();
    }
    if (isWorst (preset))
        applyWorstRealistic (*p, content);
    return p;
}

} // namespace perfstates
