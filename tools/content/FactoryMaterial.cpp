// Wavetables, transient samples and sequencer patterns, all synthesised here. Only plain
// arithmetic and a private noise generator are used, so every run writes the same bytes.

#include "FactoryInternal.h"

#include "corvane_lib/sequencer/SequencerSteps.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

namespace factory::detail
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
// The one sample rate for every synthesised signal and for the WAV header writeWav stamps, so
// seconds and sample counts convert with it throughout.
constexpr double rate = 44100.0;

// Equal-tempered pitch with note 69 at 440 Hz; for example, note 60 gives about 261.63 Hz and note
// 24 about 32.70 Hz.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** xorshift32: the same sequence on every platform and run. */
struct Noise
{
    // An all-zero xorshift state maps to itself forever, so a zero seed is replaced by a fixed
    // non-zero one.
    explicit Noise (juce::uint32 seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the full 32-bit range onto -1..+1: the state 4294967295 divides to exactly 2 and
        // yields +1. A non-zero xorshift state never becomes 0, so -1 itself never appears.
        return (double) state / 2147483647.5 - 1.0;
    }
    juce::uint32 state;
};

} // namespace

bool writeWav (const juce::File& file, const std::vector<float>& samples, bool floatingPoint)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    // Deleting first makes the output stream start on an empty file rather than writing after old
    // bytes.
    file.deleteFile();

    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, 1, floatingPoint ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return false;
    // Ownership passes to the writer only after it was created; if creation fails, the unique_ptr
    // still frees the stream on return.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

//==============================================================================
// Wavetables: one cycle of 2048 samples, rebuilt from at most 64 harmonics so that low notes
// stay clean and no table carries DC.
namespace
{
constexpr int tableLength = 2048;
constexpr int maxHarmonics = 64;

using Spectrum = std::vector<std::pair<double, double>>; // (sine, cosine) amplitude per harmonic, from 1

// Adds each harmonic as a sine plus a cosine term, where index 0 is the fundamental, then scales
// the table so its peak is 0.95. For example, the single entry (1, 0) yields 0.95 times one sine
// cycle. An empty or all-zero spectrum gives a silent table.
std::vector<float> synthesise (const Spectrum& spectrum)
{
    std::vector<double> x ((size_t) tableLength, 0.0);
    for (size_t h = 0; h < spectrum.size(); ++h)
    {
        const auto [s, c] = spectrum[h];
        if (s == 0.0 && c == 0.0)
            continue;
        for (int k = 0; k < tableLength; ++k)
        {
            // Harmonic numbers start at 1, so no term is constant over the cycle and the table
            // sums to zero with no DC.
            const double phase = twoPi * (double) (h + 1) * k / tableLength;
            x[(size_t) k] += s * std::sin (phase) + c * std::cos (phase);
        }
    }

    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out ((size_t) tableLength);
    for (int k = 0; k < tableLength; ++k)
        out[(size_t) k] = (float) (peak > 0.0 ? 0.95 * x[(size_t) k] / peak : 0.0);
    return out;
}

/** The first harmonics of any periodic shape, given as a function of phase 0..1. */
Spectrum analyse (const std::function<double (double)>& shape, int harmonics)
{
    // Samples the shape once per table position over one cycle, with phase k / 2048.
    std::vector<double> x ((size_t) tableLength);
    for (int k = 0; k < tableLength; ++k)
        x[(size_t) k] = shape ((double) k / tableLength);

    Spectrum spectrum;
    for (int h = 1; h <= harmonics; ++h)
    {
        double s = 0.0, c = 0.0;
        for (int k = 0; k < tableLength; ++k)
        {
            const double phase = twoPi * h * k / tableLength;
            s += x[(size_t) k] * std::sin (phase);
            c += x[(size_t) k] * std::cos (phase);
        }
        // Projecting onto sine and cosine and scaling by 2 / N recovers amplitudes, so the shape
        // sin(2πp) comes back as (1, 0) at harmonic 1 and near zero above it.
        spectrum.push_back ({ 2.0 * s / tableLength, 2.0 * c / tableLength });
    }
    return spectrum;
}

Spectrum harmonicSeries (const std::function<double (int)>& amplitude, int harmonics = maxHarmonics)
{
    // Sine terms only, with amplitude(h) for h = 1..harmonics; a zero amplitude is later skipped
    // by synthesise.
    Spectrum spectrum;
    for (int h = 1; h <= harmonics; ++h)
        spectrum.push_back ({ amplitude (h), 0.0 });
    return spectrum;
}

/** Vowel-like colour: harmonics of a 110 Hz note weighted by formant peaks. */
Spectrum formant (std::initializer_list<std::pair<double, double>> formants /* Hz, bandwidth */)
{
    return harmonicSeries ([formants] (int h)
    {
        // Each harmonic gets a 0.25 / h floor plus a Gaussian bump for every formant it lies near.
        // Harmonic 7 of Formant Ah sits at 770 Hz, 40 Hz from the 730 Hz peak of width 110, so it
        // gets about 0.94 + 0.04 = 0.97. The fundamental is pinned to 1.0.
        const double f = 110.0 * h;
        double a = 0.25 / h;
        for (auto [centre, width] : formants)
            a += std::exp (-0.5 * std::pow ((f - centre) / width, 2.0));
        return h == 1 ? 1.0 : a;
    }, 40);
}

double sine (double p) { return std::sin (twoPi * p); }

struct TableDesign
{
    const char* name;
    Spectrum spectrum;
};

std::vector<TableDesign> tableDesigns()
{
    // The name becomes the WAV file name, and the harmonic count caps how bright each table can
    // be. In Analog Triangle, odd harmonics alternate in sign with 1/h², giving +1, -1/9 and +1/25
    // for h = 1, 3 and 5.
    return {
        { "BASIC SINE", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : 0.0; }, 1) },
        // The start-up pair: a dense, saturated sine and a warmer one with even harmonics.
        { "808 Blackout", analyse ([] (double p) { return std::tanh (2.6 * sine (p)); }, 31) },
        { "808 Maybach", analyse ([] (double p) { const double s = sine (p); return std::tanh (1.5 * (s + 0.3 * s * s)); }, 24) },
        { "Sine Soft Clip", analyse ([] (double p) { return std::tanh (1.4 * sine (p)); }, 24) },
        { "Sine Hard Clip", analyse ([] (double p) { return juce::jlimit (-0.55, 0.55, sine (p)); }, 40) },
        { "Sine Fold", analyse ([] (double p) { return std::sin (2.4 * sine (p)); }, 40) },
        { "Sine Tube", analyse ([] (double p) { const double s = sine (p); return s + 0.45 * s * s - 0.15 * s * s * s; }, 8) },
        { "Sine Octave", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.45 : 0.0; }, 2) },
        { "Sine Fifth", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.3 : h == 3 ? 0.35 : 0.0; }, 3) },
        { "Analog Triangle", harmonicSeries ([] (int h) { return h % 2 ? ((h / 2) % 2 ? -1.0 : 1.0) / (h * h) : 0.0; }) },
        { "Analog Saw", harmonicSeries ([] (int h) { return 1.0 / h; }, 48) },
        { "Warm Saw", harmonicSeries ([] (int h) { return std::pow (h, -1.5); }, 32) },
        { "Analog Square", harmonicSeries ([] (int h) { return h % 2 ? 1.0 / h : 0.0; }, 47) },
        { "Pulse 25", harmonicSeries ([] (int h) { return std::sin (pi * h * 0.25) / h; }, 48) },
        { "Pulse 12", harmonicSeries ([] (int h) { return std::sin (pi * h * 0.125) / h; }, 48) },
        { "Organ 8-4-2", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.6 : h == 4 ? 0.35 : 0.0; }, 4) },
        { "Drawbar Full", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.7 : h == 3 ? 0.5 : h == 4 ? 0.4 : h == 6 ? 0.25 : h == 8 ? 0.2 : 0.0; }, 8) },
        { "Harmonic Odd", harmonicSeries ([] (int h) { return h % 2 && h <= 9 ? 1.0 / std::sqrt ((double) h) : 0.0; }, 9) },
        { "Harmonic Ramp", harmonicSeries ([] (int h) { return h <= 12 ? 1.0 / std::sqrt ((double) h) : 0.0; }, 12) },
        { "Formant Ah", formant ({ { 730.0, 110.0 }, { 1090.0, 130.0 }, { 2440.0, 200.0 } }) },
        { "Formant Ee", formant ({ { 270.0, 60.0 }, { 2290.0, 180.0 }, { 3010.0, 220.0 } }) },
        { "Formant Oo", formant ({ { 300.0, 70.0 }, { 870.0, 100.0 } }) },
        { "Hollow Pipe", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h % 2 ? 0.6 / h : 0.05 / h; }, 15) },
        { "Hollow Reed", harmonicSeries ([] (int h) { return h % 2 ? std::pow (h, -0.8) * (h == 3 ? 0.3 : 1.0) : 0.0; }, 21) },
        { "Bell Sparse", harmonicSeries ([] (int h) { return h == 1 ? 1.0 : h == 4 ? 0.5 : h == 7 ? 0.3 : h == 11 ? 0.2 : 0.0; }, 11) },
        { "Growl", harmonicSeries ([] (int h) { return (h == 1 ? 1.0 : 0.5 / h) * (1.0 + 2.0 * std::exp (-0.5 * std::pow ((h - 7) / 1.5, 2.0))) * (h % 3 == 0 ? -1.0 : 1.0); }, 24) },
    };
}
} // namespace

juce::String writeWavetables (const juce::File& contentFolder)
{
    // Tables are written as float WAVs, and the first write that fails stops the loop and names
    // that table.
    const auto folder = contentFolder.getChildFile ("Wavetables");
    for (auto& design : tableDesigns())
        if (! writeWav (folder.getChildFile (juce::String (design.name) + ".wav"), synthesise (design.spectrum), true))
            return "cannot write wavetable " + juce::String (design.name);
    return {};
}

juce::String writeLfoShapes (const juce::File& bankFolder, const juce::StringArray& shapeNames)
{
    const std::pair<const char*, std::function<double (double)>> shapes[] = {
        { "Ramp Down", [] (double p) { return 1.0 - 2.0 * p; } },
        { "Pump", [] (double p) { return 2.0 * (1.0 - std::exp (-6.0 * p)) / (1.0 - std::exp (-6.0)) - 1.0; } },
        { "Steps 4", [] (double p) { return std::floor (p * 4.0) / 1.5 - 1.0; } },
        { "Wobble", [] (double p) { return std::sin (twoPi * p) * (0.6 + 0.4 * std::cos (2.0 * twoPi * p)); } },
        { "Gate 3-1", [] (double p) { return p < 0.75 ? 1.0 : -1.0; } },
    };

    // Only shapes named in shapeNames are written, so each bank gets its own subset; a requested
    // name missing from the table is skipped without error.
    for (auto& [name, shape] : shapes)
    {
        if (! shapeNames.contains (name))
            continue;
        // One cycle of 256 samples, clamped to -1..1. In Steps 4, floor(p × 4) / 1.5 - 1 gives the
        // four levels -1, -1/3, 1/3 and 1.
        std::vector<float> cycle (256);
        for (int k = 0; k < 256; ++k)
            cycle[(size_t) k] = (float) juce::jlimit (-1.0, 1.0, shape ((double) k / 256.0));
        if (! writeWav (bankFolder.getChildFile ("LFOs").getChildFile (juce::String (name) + ".wav"), cycle, true))
            return "cannot write LFO shape " + juce::String (name);
    }
    return {};
}

//==============================================================================
// Transient samples.
namespace
{
using Signal = std::vector<double>;

// Rounds up to whole samples: 0.03 s gives 1323 samples.
Signal silence (double seconds) { return Signal ((size_t) std::ceil (seconds * rate), 0.0); }

void onePoleLowpass (Signal& x, double hz)
{
    // Feedback coefficient for a cutoff of hz; at 12 Hz it is about 0.99829, so each output keeps
    // almost all of the previous one.
    const double a = std::exp (-twoPi * hz / rate);
    double y = 0.0;
    for (auto& v : x)
        v = y = (1.0 - a) * v + a * y;
}

void onePoleHighpass (Signal& x, double hz)
{
    // Subtracting a low-passed copy from the input leaves a complementary first-order high-pass.
    Signal low = x;
    onePoleLowpass (low, hz);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] -= low[i];
}

/** Two-pole band-pass (constant peak gain), for resonant noise colours. */
void bandpass (Signal& x, double hz, double q)
{
    // Two-pole band-pass whose numerator has no x1 term; every coefficient is divided by a0, so
    // the recursion below needs no extra scaling.
    const double w = twoPi * hz / rate, alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha, b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& v : x)
    {
        const double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = v; y2 = y1; y1 = y;
        v = y;
    }
}

Signal noiseBurst (juce::uint32 seed, double seconds, double decay)
{
    Noise noise (seed);
    auto x = silence (seconds);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = noise.next() * std::exp (-(double) i / rate / decay);
    return x;
}

/** Decaying partials: (frequency, amplitude, decay seconds). */
Signal modes (double seconds, std::initializer_list<std::tuple<double, double, double>> partials)
{
    auto x = silence (seconds);
    // Every partial starts at zero phase and decays with its own time constant; the partials are
    // summed sample by sample into one signal.
    for (auto [hz, amplitude, decay] : partials)
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / rate;
            x[i] += amplitude * std::sin (twoPi * hz * t) * std::exp (-t / decay);
        }
    return x;
}

/** A kick-style sweep from startHz down to endHz with a pitch time constant and an amplitude decay. */
Signal sweep (double seconds, double startHz, double endHz, double pitchTime, double decay, double drive = 1.0)
{
    auto x = silence (seconds);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // The pitch glides exponentially from startHz toward endHz with time constant pitchTime.
        // The phase accumulator keeps the waveform continuous while the frequency moves.
        const double hz = endHz + (startHz - endHz) * std::exp (-t / pitchTime);
        const double s = std::sin (twoPi * phase) * std::exp (-t / decay);
        // Dividing by tanh(drive) keeps a full-scale sine peaking at 1 after saturation; at drive
        // 2.5 the divisor is about 0.987.
        x[i] = drive > 1.0 ? std::tanh (drive * s) / std::tanh (drive) : s;
        phase += hz / rate;
        // Wrapping the phase into 0..1 keeps it small, so the sine stays accurate on long signals.
        phase -= std::floor (phase);
    }
    return x;
}

/** A tone at exactly the tonal root after a short pitch drop, so it plays in tune when it follows the note. */
Signal tonalThump (double seconds, double decay, std::initializer_list<std::pair<int, double>> harmonics,
                   double dropSemitones, double drive)
{
    const double root = noteHz (tonalSampleRoot);
    auto x = silence (seconds);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // The pitch starts dropSemitones above the root and falls back with a 6 ms time constant.
        // A 12-semitone drop begins near 523 Hz, and after 18 ms it is about 0.6 semitones sharp
        // of the 261.63 Hz root.
        const double hz = root * std::pow (2.0, dropSemitones * std::exp (-t / 0.006) / 12.0);
        double s = 0.0;
        for (auto [h, a] : harmonics)
            s += a * std::sin (twoPi * h * phase);
        // A 0.5 ms linear fade-in removes the step at the first sample, before the decay envelope
        // takes over.
        s *= std::exp (-t / decay) * std::min (1.0, t / 0.0005);
        x[i] = drive > 1.0 ? std::tanh (drive * s) / std::tanh (drive) : s;
        phase += hz / rate;
        phase -= std::floor (phase);
    }
    return x;
}

Signal mix (Signal a, const Signal& b, double gainB, double offsetSeconds = 0.0)
{
    // Truncates to whole samples: 0.009 s gives 396. In Click Double, the 1323-sample second click
    // then extends the first to 1719 samples.
    const auto offset = (size_t) (offsetSeconds * rate);
    if (a.size() < b.size() + offset)
        a.resize (b.size() + offset, 0.0);
    for (size_t i = 0; i < b.size(); ++i)
        a[i + offset] += gainB * b[i];
    return a;
}

/** Removes DC, trims the tail below -60 dB of the peak with a short fade, and sets the level:
    -1 dBFS peak unless that would push the first 50 ms above -10 dBFS RMS, so dense noise does
    not come out louder than a click. */
std::vector<float> finish (Signal x)
{
    // A 12 Hz high-pass removes DC before any level is measured.
    onePoleHighpass (x, 12.0);

    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    // A silent design becomes 64 zero samples, avoiding both an empty file and a division by a
    // zero peak.
    if (peak <= 0.0)
        return std::vector<float> (64, 0.0f);

    size_t end = x.size();
    // Walks back past trailing samples below 0.001 of the peak, which is -60 dB, keeping at least
    // one sample.
    while (end > 1 && std::abs (x[end - 1]) < peak * 0.001)
        --end;
    const size_t fade = std::min (end, (size_t) (0.003 * rate));
    // The 3 ms fade is 132 samples; the end moves 66 samples past the -60 dB point, and a raised
    // cosine then brings the last sample to zero.
    end = std::min (x.size(), end + fade / 2);
    x.resize (end);
    for (size_t i = 0; i < fade && i < end; ++i)
        x[end - 1 - i] *= 0.5 - 0.5 * std::cos (pi * (double) i / (double) fade);

    double energy = 0.0;
    // The first 50 ms, 2205 samples, or the whole signal when it is shorter.
    const size_t window = std::min (x.size(), (size_t) (0.05 * rate));
    for (size_t i = 0; i < window; ++i)
        energy += x[i] * x[i];
    const double rms = std::sqrt (energy / (double) window);
    // Whichever target needs less gain wins: -1 dBFS peak (0.891) or -10 dBFS RMS (0.316). A
    // steady sine of peak 1 has an RMS of 0.707, so the RMS gain of 0.447 wins and its peak lands
    // near -7 dBFS.
    const double gain = std::min (std::pow (10.0, -1.0 / 20.0) / peak, std::pow (10.0, -10.0 / 20.0) / std::max (rms, 1.0e-9));

    std::vector<float> out (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = (float) (x[i] * gain);
    return out;
}

struct SampleDesign
{
    const char* category;
    const char* name;
    std::function<Signal()> make;
};

std::vector<SampleDesign> sampleDesigns()
{
    auto click = [] (juce::uint32 seed, double decay, double lowHz, double highHz)
    {
        // A unit impulse on sample 0 over a short noise tail, then high- and low-passed to set the
        // click's band.
        auto x = noiseBurst (seed, 0.03, decay);
        x[0] += 1.0;
        onePoleHighpass (x, lowHz);
        onePoleLowpass (x, highHz);
        return x;
    };

    return {
        { "Clicks", "Click Tight", [=] { return click (11, 0.0006, 1500.0, 12000.0); } },
        { "Clicks", "Click Soft", [=] { return click (12, 0.0015, 300.0, 3000.0); } },
        { "Clicks", "Click Bright", [=] { return click (13, 0.0008, 5000.0, 18000.0); } },
        { "Clicks", "Click Double", [=] { return mix (click (14, 0.0007, 1200.0, 10000.0), click (15, 0.0007, 1200.0, 10000.0), 0.6, 0.009); } },
        { "Clicks", "Click Metal", [] { auto x = noiseBurst (16, 0.04, 0.004); bandpass (x, 3200.0, 12.0); return x; } },
        { "Clicks", "Click Beater", [=] { return mix (click (17, 0.001, 800.0, 6000.0), modes (0.03, { { 1800.0, 0.5, 0.004 } }), 1.0); } },

        { "Knocks", "Knock Low", [] { return modes (0.25, { { 160.0, 1.0, 0.045 }, { 370.0, 0.4, 0.02 }, { 610.0, 0.2, 0.01 } }); } },
        { "Knocks", "Knock Mid", [] { return modes (0.2, { { 320.0, 1.0, 0.03 }, { 760.0, 0.4, 0.012 }, { 1300.0, 0.2, 0.006 } }); } },
        { "Knocks", "Knock Wood", [] { return modes (0.12, { { 520.0, 1.0, 0.018 }, { 1290.0, 0.6, 0.008 }, { 2100.0, 0.4, 0.004 } }); } },
        { "Knocks", "Knock Hollow", [] { return modes (0.25, { { 250.0, 1.0, 0.05 }, { 700.0, 0.5, 0.03 } }); } },
        { "Knocks", "Knock Rim", [] { auto n = noiseBurst (21, 0.05, 0.003); bandpass (n, 2500.0, 2.0); return mix (modes (0.1, { { 820.0, 1.0, 0.012 }, { 1700.0, 0.5, 0.008 } }), n, 0.8); } },

        { "Kick Attacks", "Kick Attack Hard", [] { return mix (sweep (0.2, 3000.0, 120.0, 0.006, 0.04), noiseBurst (31, 0.01, 0.001), 0.3); } },
        { "Kick Attacks", "Kick Attack Round", [] { return sweep (0.3, 800.0, 80.0, 0.015, 0.08); } },
        { "Kick Attacks", "Kick Attack Snap", [] { return mix (sweep (0.1, 5000.0, 200.0, 0.002, 0.02), noiseBurst (32, 0.005, 0.0006), 0.4); } },
        { "Kick Attacks", "Kick Attack Thick", [] { return sweep (0.4, 1200.0, 60.0, 0.02, 0.12, 2.5); } },
        { "Kick Attacks", "Kick Attack Punch", [] { return mix (sweep (0.25, 2000.0, 100.0, 0.008, 0.06, 1.8), noiseBurst (33, 0.02, 0.002), 0.2); } },

        { "Noise Bursts", "Noise Burst White", [] { return noiseBurst (41, 0.2, 0.03); } },
        { "Noise Bursts", "Noise Burst Pink", [] { auto x = noiseBurst (42, 0.3, 0.05); onePoleLowpass (x, 1500.0); return x; } },
        { "Noise Bursts", "Noise Burst Band", [] { auto x = noiseBurst (43, 0.25, 0.04); bandpass (x, 1200.0, 2.0); return x; } },
        { "Noise Bursts", "Noise Burst Air", [] { auto x = noiseBurst (44, 0.3, 0.06); onePoleHighpass (x, 8000.0); return x; } },
        { "Noise Bursts", "Noise Burst Crackle", []
          {
              Noise noise (45);
              auto x = silence (0.06);
              // About 2% of draws exceed 0.96; only those samples take a second draw as their
              // value, so the generator advances unevenly and the crackle is sparse.
              for (size_t i = 0; i < x.size(); ++i)
                  if (noise.next() > 0.96)
                      x[i] = noise.next() * std::exp (-(double) i / rate / 0.015);
              return x;
          } },
        { "Noise Bursts", "Noise Burst Snap", [] { auto n = noiseBurst (46, 0.15, 0.025); onePoleHighpass (n, 1000.0); return mix (n, modes (0.1, { { 200.0, 0.8, 0.02 } }), 1.0); } },

        { "Tonal Thumps", "Thump Sine C4", [] { return tonalThump (0.4, 0.08, { { 1, 1.0 } }, 0.0, 1.0); } },
        { "Tonal Thumps", "Thump Drop C4", [] { return tonalThump (0.4, 0.07, { { 1, 1.0 } }, 12.0, 1.0); } },
        { "Tonal Thumps", "Thump Driven C4", [] { return tonalThump (0.35, 0.06, { { 1, 1.0 } }, 7.0, 3.0); } },
        { "Tonal Thumps", "Thump Octave C4", [] { return tonalThump (0.35, 0.06, { { 1, 1.0 }, { 2, 0.5 } }, 0.0, 1.2); } },
        { "Tonal Thumps", "Thump Body C4", [] { return tonalThump (0.5, 0.12, { { 1, 1.0 }, { 2, 0.2 }, { 3, 0.1 } }, 5.0, 1.5); } },
    };
}

/** One zone per three semitones from note 24, each tuned to its own root. */
Signal zoneThump (int zone)
{
    // Zone 1 is tuned to note 24 and zone 12 to note 57, three semitones apart.
    const double hz = noteHz (24 + 3 * (zone - 1));
    auto x = silence (0.5);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // The pitch starts an octave above the zone's root and settles with a 10 ms time constant.
        const double f = hz * std::pow (2.0, 1.0 * std::exp (-t / 0.01));
        x[i] = std::tanh (1.8 * std::sin (twoPi * phase)) * std::exp (-t / 0.15) * std::min (1.0, t / 0.0005);
        phase += f / rate;
        phase -= std::floor (phase);
    }
    // Each zone's click uses its own seed, 100 plus the zone number.
    return mix (x, noiseBurst ((juce::uint32) (100 + zone), 0.01, 0.0008), 0.15);
}
} // namespace

juce::String writeSamples (const juce::File& contentFolder)
{
    const auto folder = contentFolder.getChildFile ("Samples");
    for (auto& design : sampleDesigns())
    {
        const auto file = folder.getChildFile (design.category).getChildFile (juce::String (design.name) + ".wav");
        // Samples go through finish for level and trim, then into their category subfolder as
        // 24-bit PCM.
        if (! writeWav (file, finish (design.make()), false))
            return "cannot write sample " + file.getFullPathName();
    }

    // The sample loader reads numbered zone files by content, whatever their extension.
    const auto set = folder.getChildFile ("Multi-Sample Sets").getChildFile ("Round Thump Zones");
    // Twelve zones are written, with file names 1 to 12.
    for (int zone = 1; zone <= 12; ++zone)
        if (! writeWav (set.getChildFile (juce::String (zone) + ".quillonx"), finish (zoneThump (zone)), false))
            return "cannot write zone " + juce::String (zone);
    return {};
}

//==============================================================================
// Sequencer patterns. A cell's row is 24 minus its interval from the held root.
namespace
{
struct Cell
{
    // Index of the step the cell sits on within the pattern.
    int step;
    // Interval above the held root; negative values give rows above 24, so -2 becomes row 26.
    int semitones;
    float length;
};

/** SEQUENCER_SPEED positions: the fraction list runs "1/1D" … "1/64" in 20 equal steps from index 8. */
constexpr float speed8th = 0.55f, speed16th = 0.7f, speed16thTriplet = 0.8f, speed32nd = 0.85f;

struct Pattern
{
    const char* name;
    int steps;
    float speed;
    int arpMode;
    std::vector<Cell> cells;
};

std::vector<Pattern> patterns()
{
    return {
        { "Trap Straight", 16, speed16th, 0, { { 0, 0, 1.8f }, { 4, 0, 1.5f }, { 8, 0, 1.8f }, { 11, 0, 0.9f }, { 12, 0, 1.5f } } },
        { "Trap Bounce", 16, speed16th, 0, { { 0, 0, 2.5f }, { 3, 0, 0.9f }, { 6, 12, 0.9f }, { 10, 0, 1.5f }, { 14, -2, 1.0f } } },
        { "Triplet Roll", 12, speed16thTriplet, 0, { { 0, 0, 2.0f }, { 3, 0, 0.8f }, { 4, 0, 0.8f }, { 5, 0, 0.8f }, { 6, 7, 1.5f }, { 9, 0, 0.7f }, { 10, 0, 0.7f }, { 11, 12, 0.7f } } },
        { "Drill Slide", 16, speed16th, 0, { { 0, 0, 3.4f }, { 3, 3, 2.4f }, { 6, 0, 2.0f }, { 10, -2, 3.3f }, { 13, 0, 2.5f } } },
        { "Drill Skip", 16, speed16th, 0, { { 0, 0, 1.5f }, { 2, 0, 0.8f }, { 5, 5, 1.4f }, { 8, 0, 1.0f }, { 11, 3, 2.5f }, { 13, 0, 2.0f } } },
        { "House Offbeat", 16, speed16th, 0, { { 2, 0, 0.8f }, { 6, 0, 0.8f }, { 10, 0, 0.8f }, { 14, 0, 0.8f } } },
        { "House Octave Bounce", 16, speed16th, 0, { { 0, 0, 0.6f }, { 2, 12, 0.6f }, { 4, 0, 0.6f }, { 6, 12, 0.6f }, { 8, 0, 0.6f }, { 10, 12, 0.6f }, { 12, 0, 0.6f }, { 14, 12, 0.6f } } },
        { "Boom Bap", 16, speed16th, 0, { { 0, 0, 3.0f }, { 7, 0, 1.0f }, { 10, -5, 2.0f } } },
        { "Octave Jumper", 16, speed16th, 0, { { 0, 0, 0.5f }, { 1, 12, 0.5f }, { 3, 0, 0.5f }, { 4, 12, 0.5f }, { 6, 0, 0.5f }, { 8, 0, 0.5f }, { 9, 12, 0.5f }, { 11, 0, 0.5f }, { 12, 12, 0.5f }, { 14, 0, 0.5f } } },
        { "Slide Up Fifth", 8, speed8th, 0, { { 0, 0, 2.5f }, { 2, 7, 1.5f }, { 4, 0, 2.5f }, { 6, 12, 1.0f } } },
        { "Glide Down Octave", 8, speed8th, 0, { { 0, 12, 1.4f }, { 1, 0, 2.5f }, { 4, 12, 1.4f }, { 5, 0, 2.5f } } },
        { "Trap Hat Roll", 16, speed32nd, 0, { { 0, 0, 4.0f }, { 4, 0, 0.6f }, { 5, 0, 0.6f }, { 6, 0, 0.6f }, { 7, 0, 0.6f }, { 8, 12, 2.0f }, { 12, 0, 0.6f }, { 14, 0, 0.6f } } },
        { "Arp Up 16ths", 16, speed16th, 2, [] { std::vector<Cell> c; for (int s = 0; s < 16; ++s) c.push_back ({ s, s >= 8 ? 12 : 0, 0.7f }); return c; }() },
        { "Arp Up Down 8ths", 8, speed8th, 4, [] { std::vector<Cell> c; for (int s = 0; s < 8; ++s) c.push_back ({ s, 0, 0.8f }); return c; }() },
        { "Arp Played Octaves", 16, speed16th, 1, [] { std::vector<Cell> c; for (int s = 0; s < 16; ++s) c.push_back ({ s, (s % 4 == 3) ? 12 : 0, 0.5f }); return c; }() },
        { "Arp Down Triplets", 12, speed16thTriplet, 3, [] { std::vector<Cell> c; for (int s = 0; s < 12; ++s) c.push_back ({ s, 0, 0.6f }); return c; }() },
    };
}
} // namespace

juce::String writeSequences (const juce::File& contentFolder)
{
    const auto folder = contentFolder.getChildFile ("Sequences");
    for (auto& pattern : patterns())
    {
        corvane::SequencerSteps sequence;
        for (auto& cell : pattern.cells)
            sequence.addStep (cell.step, 24 - cell.semitones, cell.length, false);
        sequence.numSteps = pattern.steps;
        sequence.speed = pattern.speed;
        sequence.arpMode = pattern.arpMode;
        sequence.name = pattern.name;
        const auto result = sequence.saveSequenceNamed (folder, pattern.name);
        // The first sequence that fails to save stops the loop, and its name and the error are
        // returned.
        if (result.failed())
            return "cannot write sequence " + juce::String (pattern.name) + ": " + result.getErrorMessage();
    }
    return {};
}

} // namespace factory::detail
