#pragma once

#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <vector>

/** Helpers for tests that play the instrument and listen to what comes out. */
namespace voicetest
{
constexpr double pi = 3.14159265358979323846;

inline double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** Drives a processor block by block with MIDI at absolute sample positions. */
struct Player
{
    explicit Player (ThumpvaultAudioProcessor& p, double sampleRate = 48000.0) : processor (p), rate (sampleRate)
    {
        // A clean path: no rack effect colours what the tests measure.
        for (auto id : { AMP_ON, EQ_ON, COMP_ON, CHORUS_ON, LOWPASSHIGHPASS_ON })
            set (id, 0.0f);
        // Well below the limiter, so it never shapes what is measured.
        set (MASTER_GAIN, -12.0f);
        prepare (sampleRate);
    }

    void prepare (double sampleRate)
    {
        rate = sampleRate;
        processor.prepareToPlay (rate, 256);
    }

    void set (const juce::String& id, float ranged)
    {
        auto& param = processor.pluginState.getParameter (id);
        param.setValue (param.normalise (ranged));
    }

    /** For parameters whose value type has its own law (rates, beat fractions). */
    void setNormalised (const juce::String& id, float normalised)
    {
        processor.pluginState.getParameter (id).setValue (normalised);
    }

    int at (double seconds) const { return (int) std::llround (seconds * rate); }

    void note (double seconds, int number, bool on = true)
    {
        events.push_back ({ at (seconds), on ? juce::MidiMessage::noteOn (1, number, (juce::uint8) 100)
                                             : juce::MidiMessage::noteOff (1, number) });
    }
    void wheel (double seconds, int value) { events.push_back ({ at (seconds), juce::MidiMessage::pitchWheel (1, value) }); }

    /** Renders until `seconds` from the start of this player; returns the left channel. */
    std::vector<float> renderUntil (double seconds, int blockSize = 256)
    {
        std::vector<float> out;
        const auto end = (juce::int64) at (seconds);
        while (position < end)
        {
            const int n = (int) std::min<juce::int64> (blockSize, end - position);
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            juce::MidiBuffer midi;
            for (auto& [when, message] : events)
                if (when >= position && when < position + n)
                    midi.addEvent (message, (int) (when - position));
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            position += n;
        }
        return out;
    }

    ThumpvaultAudioProcessor& processor;
    double rate;
    juce::int64 position = 0;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> events;
};

/** x[from, to), held inside x; empty when to ≤ from. */
inline std::vector<float> slice (const std::vector<float>& x, size_t from, size_t to)
{
    const auto first = std::min (from, x.size());
    const auto last = std::max (first, std::min (to, x.size()));
    return std::vector<float> (x.data() + first, x.data() + last);
}

/** The largest magnitude in x[from, to), held inside x. */
inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

/** Times (s) of rising zero crossings, interpolated. */
inline std::vector<double> risingCrossings (const std::vector<float>& x, double rate)
{
    std::vector<double> t;
    for (size_t n = 1; n < x.size(); ++n)
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            t.push_back (((double) (n - 1) + x[n - 1] / (double) (x[n - 1] - x[n])) / rate);
    return t;
}

/** Writes a stereo WAV of f(t) for the transient layer. */
inline juce::File writeSample (const juce::File& folder, const juce::String& name, double seconds,
                        const std::function<float (double)>& f, double rate = 48000.0)
{
    const auto file = folder.getChildFile (name + ".wav");
    file.deleteFile();
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, f (i / rate)), audio.setSample (1, i, f (i / rate));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** Writes one cycle of f(phase) as a mono WAV table into the content folder's "Wavetables". */
inline void writeTable (const juce::File& contentFolder, const juce::String& fileName,
                        const std::function<float (double)>& f, int length = 2048)
{
    const auto file = contentFolder.getChildFile ("Wavetables").getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> cycle (1, length);
    for (int i = 0; i < length; ++i)
        cycle.setSample (0, i, f ((double) i / length));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (cycle, 0, length);
}

/** Level of each whole period of a note: a ripple-free amplitude envelope. */
inline std::vector<float> periodLevels (const std::vector<float>& x, double rate, double noteFrequency)
{
    const auto period = (size_t) std::llround (rate / noteFrequency);
    std::vector<float> levels;
    for (size_t start = 0; start + period <= x.size(); start += period)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + period; ++i)
            sum += (double) x[i] * x[i];
        levels.push_back ((float) std::sqrt (sum / (double) period));
    }
    return levels;
}

/** Mean period (s) of a slow modulation, from the rising crossings of its mean. */
inline double modulationPeriod (const std::vector<float>& levels, double levelRate)
{
    double mean = 0.0;
    for (auto v : levels)
        mean += v;
    mean /= (double) levels.size();

    std::vector<float> centred;
    for (auto v : levels)
        centred.push_back (v - (float) mean);
    const auto crossings = risingCrossings (centred, levelRate);
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
}

} // namespace voicetest
