/*
 * Renders note lists and the demo phrase through an audio processor offline, then measures the
 * result. render turns notes into a MIDI buffer at sample positions and hands it to renderEvents.
 * renderEvents drives the processor block by block under a playhead that always reports playing at
 * 120 BPM in 4/4, and copies each block into one stereo buffer. renderDemoPhrase runs the same
 * loop with 64-sample blocks and a per-block callback that keeps the deepest limiter gain
 * reduction. measure reads a rendered review phrase: non-finite samples, peak, DC offset, early
 * punch level, decay tail and pitch offset of the held note.
 */
#include "FactoryContent.h"

#include "DemoPhrase.h"
#include "PluginProcessor.h"

#include <cmath>

namespace factory
{
namespace
{
/** A transport that is always playing, so synced LFOs and the sequencer run as in a host. */
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    explicit SteadyPlayHead (double sampleRate) : rate (sampleRate) {}

    // Everything is derived from the sample position: at 48 kHz and position 96000, seconds is 2,
    // quarters is 4 and the last bar start is floor(4 / 4) * 4 = 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) position / rate;
        const double quarters = seconds * bpm / 60.0;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (quarters);
        info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
        info.setIsPlaying (true);
        return info;
    }

    // renderEvents sets this to each block's first sample before processBlock, so getPosition
    // reports where that block starts.
    juce::int64 position = 0;
    double rate, bpm = 120.0;
};

// Silence and values at or below 1e-10 give a fixed -200 dB instead of log10 running towards minus
// infinity.
double toDb (double v) { return v > 1.0e-10 ? 20.0 * std::log10 (v) : -200.0; }
} // namespace

std::vector<NoteEvent> reviewPhrase()
{
    // measure treats the first 2.5 s as the held note alone, which is why the next note starts at
    // 2.5 s.
    return { { heldNote, 0.0, 1.5 }, { 43, 2.5, 0.3 }, { 31, 3.0, 0.7 } };
}

namespace
{
// Output is always two channels of ceil(seconds * sampleRate) samples; blockSize must be positive
// for the loop to advance.
juce::AudioBuffer<float> renderEvents (juce::AudioProcessor& processor, const juce::MidiBuffer& events, double seconds,
                                       double sampleRate, int blockSize, const std::function<void()>& afterBlock)
{
    // Rounds up so a fractional sample is still rendered: 1.00001 s at 48 kHz gives 48001 samples.
    const auto total = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    SteadyPlayHead head (sampleRate);
    processor.setPlayHead (&head);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 then 488.
        const int n = std::min (blockSize, total - start);
        // Keeps the existing allocation when the final block shrinks, so no reallocation happens
        // inside the loop.
        block.setSize (2, n, false, false, true);
        block.clear();
        juce::MidiBuffer midi;
        // Copies only events inside [start, start + n) and shifts them by -start, so timestamps
        // become block-relative.
        midi.addEvents (events, start, n, -start);
        head.position = start;
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
        if (afterBlock)
            afterBlock();
    }

    // The playhead is a local of this function, so it is detached before returning to leave no
    // dangling pointer in the processor.
    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return out;
}
} // namespace

juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const std::vector<NoteEvent>& notes,
                                 double seconds, double sampleRate, int blockSize)
{
    juce::MidiBuffer events;
    for (auto& n : notes)
    {
        // Every note uses channel 1 and velocity 100; start and end times are rounded to the
        // nearest sample.
        events.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100), (int) std::lround (n.start * sampleRate));
        events.addEvent (juce::MidiMessage::noteOff (1, n.note), (int) std::lround ((n.start + n.length) * sampleRate));
    }
    // Clamping to at least 1 stops a zero or negative block size from stalling the render loop.
    return renderEvents (processor, events, seconds, sampleRate, std::max (1, blockSize), {});
}

DemoRender renderDemoPhrase (ThumpvaultAudioProcessor& processor, double sampleRate)
{
    // Converted at 120 BPM, the same tempo the playhead reports.
    const auto phrase = demo::inSeconds (demo::phraseInBeats(), 120.0);
    juce::MidiBuffer events;
    for (auto* e : phrase)
        events.addEvent (e->message, (int) std::lround (e->message.getTimeStamp() * sampleRate));

    // Small blocks: the envelope is read between them, and it starts to release after a peak.
    DemoRender result;
    // Renders 1.5 s past the phrase end so releases can finish; blocks of 64 let the callback
    // sample the limiter envelope often.
    result.audio = renderEvents (processor, events, phrase.getEndTime() + 1.5, sampleRate, 64, [&]
    {
        // An envelope 1.2 times the ceiling counts as 20 * log10(1.2) ≈ 1.58 dB of reduction;
        // ratios at or below 1 are ignored.
        const auto over = processor.limiter.getEnvelope() / processor.limiter.ceiling;
        if (over > 1.0)
            result.limiterReductionDb = std::max (result.limiterReductionDb, 20.0 * std::log10 (over));
    });
    return result;
}

Measurement measure (const juce::AudioBuffer<float>& phrase, double sampleRate)
{
    Measurement m;
    const int total = phrase.getNumSamples();
    double peak = 0.0;
    for (int c = 0; c < phrase.getNumChannels(); ++c)
    {
        const float* x = phrase.getReadPointer (c);
        double sum = 0.0;
        for (int i = 0; i < total; ++i)
        {
            // One non-finite sample clears finite, and such samples are kept out of the peak and
            // the sum.
            if (! std::isfinite (x[i]))
                m.finite = false;
            else
            {
                peak = std::max (peak, (double) std::abs (x[i]));
                sum += x[i];
            }
        }
        // DC offset is each channel's mean, keeping the largest absolute one; max(1, total) avoids
        // dividing by zero on an empty buffer.
        m.dcOffset = std::max (m.dcOffset, std::abs (sum / std::max (1, total)));
    }
    m.peakDb = toDb (peak);

    // Mid signal of the held note.
    const auto heldEnd = std::min (total, (int) (2.5 * sampleRate));
    std::vector<double> mid ((size_t) heldEnd);
    for (int i = 0; i < heldEnd; ++i)
        mid[(size_t) i] = 0.5 * ((double) phrase.getSample (0, i) + (double) phrase.getSample (1, i));

    // Punch is the RMS of the mid signal over the first 0.5 s, cut short if the buffer ends
    // sooner.
    const int punchEnd = std::min (heldEnd, (int) (0.5 * sampleRate));
    double energy = 0.0;
    for (int i = 0; i < punchEnd; ++i)
        energy += mid[(size_t) i] * mid[(size_t) i];
    m.punchRmsDb = toDb (std::sqrt (energy / std::max (1, punchEnd)));

    // Tail: the last 10 ms window of the held note that is still within 60 dB of its loudest window.
    const int window = (int) (0.01 * sampleRate);
    double loudest = 0.0;
    std::vector<double> windowRms;
    for (int s = 0; s + window <= heldEnd; s += window)
    {
        double e = 0.0;
        for (int i = s; i < s + window; ++i)
            e += mid[(size_t) i] * mid[(size_t) i];
        windowRms.push_back (std::sqrt (e / window));
        loudest = std::max (loudest, windowRms.back());
    }
    // 0.001 of the loudest is -60 dB. If window 99 is the last above it, the tail is 100 * 480 /
    // 48000 = 1.0 s; with no windows tailSeconds stays unchanged.
    for (size_t w = 0; w < windowRms.size(); ++w)
        if (windowRms[w] > loudest * 0.001)
            m.tailSeconds = (double) (w + 1) * window / sampleRate;

    // Pitch: the strongest of the octave candidates of the played note, refined in 1-cent steps.
    const int a = (int) (settledStart * sampleRate), b = std::min (heldEnd, (int) (settledEnd * sampleRate));
    // Correlates the Hann-windowed mid signal over [a, b) with a sine and cosine at hz, giving one
    // DFT bin at any frequency.
    auto magnitude = [&] (double hz)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
        for (int i = a; i < b; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (i - a) / (b - a));
            re += hann * mid[(size_t) i] * std::cos (w * i);
            im += hann * mid[(size_t) i] * std::sin (w * i);
        }
        return std::hypot (re, im);
    };
    // Fewer than 1001 settled samples leave pitchCents unchanged.
    if (b - a > 1000)
    {
        // Equal-temperament frequency of the MIDI note: note 69 gives 440 Hz, note 57 gives 220
        // Hz.
        const double f0 = 440.0 * std::pow (2.0, (heldNote - 69) / 12.0);
        double best = -1.0;
        // Tries 3 octaves × 121 cent offsets = 363 frequencies; only the cent offset of the
        // strongest is stored, not its octave, and ties keep the earlier one.
        for (double octave : { 0.5, 1.0, 2.0 })
            for (int cents = -60; cents <= 60; ++cents)
            {
                const double v = magnitude (f0 * octave * std::pow (2.0, cents / 1200.0));
                if (v > best)
                {
                    best = v;
                    m.pitchCents = cents;
                }
            }
    }
    return m;
}
} // namespace factory
