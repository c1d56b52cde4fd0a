// Offline renderer: plays a MIDI file (or a built-in phrase) through the instrument's own
// processor and writes a WAV file, with a play head that feeds tempo, metre and position the
// way a host does.

#include "DemoPhrase.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace
{
// Parsed command line; a juce::File left at its default means that option was not given, and
// parseArguments and run both test against juce::File() for this.
struct Options
{
    juce::File preset, midi, sample, out, demoMidiOut;
    bool demo = false;
    bool quiet = false;
    double rate = 48000.0;
    int block = 512;
    // When unset, the demo plays at 120 bpm and a MIDI file uses its own first tempo, or 120 bpm
    // if it has none; --write-demo-midi also reads it.
    std::optional<double> tempo;
    int numerator = 4, denominator = 4;
    // When unset, the time of the last event sets the musical length.
    std::optional<double> length;
    // Seconds rendered after the musical length, so releases can ring out; notes starting in this
    // span are not sent.
    double tail = 2.0;
    int bits = 24;
};

// An empty message means help was asked for, and main then prints the usage text.
struct UsageError
{
    juce::String message;
};

const char* usage =
    "usage: thumpvault_render (--midi FILE.mid | --demo) --out FILE.wav [--preset FILE] [--sample FILE.wav]\n"
    "                         [--rate HZ] [--block N] [--tempo BPM] [--metre N/D] [--length SEC] [--tail SEC]\n"
    "                         [--bits 16|24|32] [--quiet]\n"
    "       thumpvault_render --write-demo-midi FILE.mid [--tempo BPM]\n";

// The text is checked for digits, sign, point and exponent characters before conversion, so words
// are reported rather than converted; both bounds are inclusive, e.g. "1e3" passes as 1000 and
// "abc" throws.
double parseNumber (const juce::String& name, const juce::String& text, double low, double high)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        throw UsageError { name + " needs a number, got \"" + text + "\"" };
    const double v = trimmed.getDoubleValue();
    // isfinite catches text that overflows, such as "1e999".
    if (! std::isfinite (v) || v < low || v > high)
        throw UsageError { name + " must lie between " + juce::String (low) + " and " + juce::String (high)
                           + ", got " + text };
    return v;
}

// Relative paths are resolved against the current working directory.
juce::File parseFile (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

// Walks the arguments once; the value lambda consumes the following argument by advancing i, and a
// repeated option overwrites the earlier one; the cross-checks run only after the loop.
Options parseArguments (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&]() -> juce::String
        {
            // An option given as the last argument has no value to take.
            if (i + 1 >= args.size())
                throw UsageError { a + " needs a value" };
            return args[++i];
        };

        if (a == "--midi")                 o.midi = parseFile (value());
        else if (a == "--demo")            o.demo = true;
        else if (a == "--preset")          o.preset = parseFile (value());
        else if (a == "--sample")          o.sample = parseFile (value());
        else if (a == "--out")             o.out = parseFile (value());
        else if (a == "--write-demo-midi") o.demoMidiOut = parseFile (value());
        else if (a == "--rate")            o.rate = parseNumber ("--rate (sample rate)", value(), 22050.0, 192000.0);
        else if (a == "--block")           o.block = (int) parseNumber ("--block", value(), 1.0, 65536.0);
        else if (a == "--tempo")           o.tempo = parseNumber ("--tempo", value(), 20.0, 999.0);
        else if (a == "--length")          o.length = parseNumber ("--length", value(), 0.01, 3600.0);
        else if (a == "--tail")            o.tail = parseNumber ("--tail", value(), 0.0, 60.0);
        else if (a == "--bits")
        {
            // The range check passes 20, which the next test then rejects; the cast truncates, so
            // "24.5" is taken as 24.
            o.bits = (int) parseNumber ("--bits", value(), 16.0, 32.0);
            if (o.bits != 16 && o.bits != 24 && o.bits != 32)
                throw UsageError { "--bits must be 16, 24 or 32" };
        }
        else if (a == "--metre")
        {
            const auto text = value();
            // "7/8" gives 7 and 8; "7" without a slash gives numerator 7 and an empty denominator,
            // which parseNumber rejects.
            o.numerator = (int) parseNumber ("--metre numerator", text.upToFirstOccurrenceOf ("/", false, false), 1.0, 32.0);
            o.denominator = (int) parseNumber ("--metre denominator", text.fromFirstOccurrenceOf ("/", false, false), 1.0, 32.0);
        }
        else if (a == "--quiet")           o.quiet = true;
        else if (a == "--help" || a == "-h")
            throw UsageError {};
        else
            throw UsageError { "unknown argument \"" + a + "\"" };
    }

    // Writing the demo MIDI needs none of the render options, so their checks are skipped.
    if (o.demoMidiOut != juce::File())
        return o;
    if (o.out == juce::File())
        throw UsageError { "--out FILE.wav is required" };
    // Equal means both or neither were given.
    if (o.demo == (o.midi != juce::File()))
        throw UsageError { "give exactly one of --midi FILE and --demo" };
    if (o.midi != juce::File() && ! o.midi.existsAsFile())
        throw UsageError { "cannot read MIDI file " + o.midi.getFullPathName() };
    if (o.preset != juce::File() && ! o.preset.existsAsFile())
        throw UsageError { "cannot read preset " + o.preset.getFullPathName() };
    if (o.sample != juce::File() && ! o.sample.existsAsFile())
        throw UsageError { "cannot read sample " + o.sample.getFullPathName() };
    return o;
}

//==============================================================================
juce::MidiMessageSequence demoPhraseInBeats() { return demo::phraseInBeats(); }
juce::MidiMessageSequence beatsToSeconds (const juce::MidiMessageSequence& beats, double bpm) { return demo::inSeconds (beats, bpm); }

// The tempo meta event is in microseconds per quarter, 120 bpm giving 500000; beat times become
// ticks at 480 per beat, so beat 1.75 lands on tick 840; the metre is always written as 4/4.
bool writeDemoMidi (const juce::File& file, double bpm)
{
    constexpr int ticksPerBeat = 480;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::round (60000000.0 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    const auto beats = demoPhraseInBeats();
    for (int i = 0; i < beats.getNumEvents(); ++i)
    {
        auto m = beats.getEventPointer (i)->message;
        m.setTimeStamp (std::round (m.getTimeStamp() * ticksPerBeat));
        track.addEvent (m);
    }
    track.updateMatchedPairs();

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (ticksPerBeat);
    midiFile.addTrack (track);
    // FileOutputStream writes after the end of an existing file, so deleting first keeps old bytes
    // out of the result.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midiFile.writeTo (stream);
}

/** All tracks of a MIDI file merged, time stamps in seconds; the first tempo and metre found
    are reported so the play head can follow them. */
bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& result, double& fileBpm, int& num, int& den)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    // A time format of 0 gives no tick length to convert times with, so such files are rejected.
    if (! stream.openedOk() || ! midiFile.readFrom (stream) || midiFile.getTimeFormat() == 0)
        return false;

    juce::MidiMessageSequence tempos;
    midiFile.findAllTempoEvents (tempos);
    // Only the first tempo is used, e.g. 0.5 s per quarter gives 120 bpm; without one, fileBpm
    // keeps the caller's value, and num and den likewise keep theirs without a time signature.
    if (tempos.getNumEvents() > 0)
        fileBpm = 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
    juce::MidiMessageSequence signatures;
    midiFile.findAllTimeSigEvents (signatures);
    if (signatures.getNumEvents() > 0)
        signatures.getEventPointer (0)->message.getTimeSignatureInfo (num, den);

    // Tempo and metre are read before this conversion; every track is then merged at offset 0.
    midiFile.convertTimestampTicksToSeconds();
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        result.addSequence (*midiFile.getTrack (t), 0.0);
    // Pairing is rebuilt across the merged tracks and the sort puts events in time order, which
    // the block loop in run relies on.
    result.updateMatchedPairs();
    result.sort();
    return true;
}

//==============================================================================
/** Reports a playing transport at a fixed tempo and metre, advanced block by block. */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double sampleRate, double bpm, int num, int den) : rate (sampleRate), tempo (bpm), numerator (num), denominator (den) {}

    // Everything is derived from samplePosition: at 48000 Hz, 120 bpm and 3/4, sample 144000 is 3
    // s, 6 quarters, 3 quarters per bar, so bar count 2 and last bar start 6; 6/8 also gives 3
    // quarters per bar.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) samplePosition / rate;
        const double quarterNotes = seconds * tempo / 60.0;
        const double quartersPerBar = numerator * 4.0 / denominator;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (quarterNotes);
        info.setPpqPositionOfLastBarStart (std::floor (quarterNotes / quartersPerBar) * quartersPerBar);
        info.setBarCount ((juce::int64) std::floor (quarterNotes / quartersPerBar));
        info.setIsPlaying (true);
        return info;
    }

    // Set by run to the first sample of each block before processBlock.
    juce::int64 samplePosition = 0;

private:
    double rate, tempo;
    int numerator, denominator;
};

// Expects a fraction from 0 to 1; the carriage return redraws the same line, and 0.5 fills 20 of
// the 40 cells.
void printProgress (double fraction)
{
    constexpr int width = 40;
    const int filled = (int) (fraction * width);
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), ' ').c_str(), (int) (fraction * 100.0));
    std::fflush (stderr);
}

// Returns the exit code 1 so callers can return it directly.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "thumpvault_render: %s\n", message.toRawUTF8());
    return 1;
}

int run (const Options& o)
{
    if (o.demoMidiOut != juce::File())
        return writeDemoMidi (o.demoMidiOut, o.tempo.value_or (120.0)) ? 0
                                                                       : fail ("cannot write " + o.demoMidiOut.getFullPathName());

    double bpm = 120.0;
    // --metre is the default, but a time signature in a MIDI file replaces it, whereas --tempo
    // does replace the file's tempo.
    int num = o.numerator, den = o.denominator;
    juce::MidiMessageSequence events;
    if (o.demo)
    {
        bpm = o.tempo.value_or (120.0);
        events = beatsToSeconds (demoPhraseInBeats(), bpm);
    }
    else
    {
        double fileBpm = 120.0;
        if (! readMidiFile (o.midi, events, fileBpm, num, den))
            return fail ("cannot read MIDI file " + o.midi.getFullPathName() + " (not a standard MIDI file)");
        bpm = o.tempo.value_or (fileBpm);
    }

    // Preset and sample are loaded before prepareToPlay.
    ThumpvaultAudioProcessor processor;
    auto& state = processor.getPluginState();
    if (o.preset != juce::File() && ! state.loadPreset (o.preset))
        return fail ("cannot load preset " + o.preset.getFullPathName());
    if (o.sample != juce::File() && ! processor.wave.loadFileNow (o.sample))
        return fail ("cannot load sample " + o.sample.getFullPathName() + ": " + processor.wave.getLastError());

    // E.g. 4 s of music with the default 2 s tail at 48000 Hz gives 288000 samples.
    const double musicSeconds = o.length.value_or (events.getEndTime());
    const auto totalSamples = (juce::int64) std::ceil ((musicSeconds + o.tail) * o.rate);
    if (totalSamples < 1)
        return fail ("nothing to render: the MIDI file holds no events and no --length or --tail was given");
    // AudioBuffer sizes and copy offsets are int.
    if (totalSamples > (juce::int64) std::numeric_limits<int>::max())
        return fail ("render too long");

    RenderPlayHead playHead (o.rate, bpm, num, den);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (o.rate, o.block);
    processor.prepareToPlay (o.rate, o.block);

    // The whole render is held in memory as stereo float before anything is written.
    juce::AudioBuffer<float> result (2, (int) totalSamples);
    juce::AudioBuffer<float> block (2, o.block);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    // Progress is shown only for renders longer than 20 s of audio.
    const bool showProgress = ! o.quiet && totalSamples > (juce::int64) (20.0 * o.rate);
    int lastPercent = -1;

    const auto started = std::chrono::steady_clock::now();
    // The last block may be short: 288000 samples in blocks of 512 are 562 full blocks and one of
    // 256.
    for (juce::int64 position = 0; position < totalSamples; position += o.block)
    {
        const int n = (int) std::min<juce::int64> (o.block, totalSamples - position);
        midi.clear();
        // Events past the musical length are dropped, but every note-off still arrives.
        while (nextEvent < events.getNumEvents())
        {
            const auto& m = events.getEventPointer (nextEvent)->message;
            // An event's sample index is its rounded time; the clamp keeps the offset within the
            // block.
            const auto at = (juce::int64) std::llround (m.getTimeStamp() * o.rate);
            if (at >= position + n)
                break;
            // musicSeconds is the comparison here, not the tail end, so notes starting in the tail
            // are skipped while their note-offs still arrive.
            if (m.getTimeStamp() <= musicSeconds || m.isNoteOff())
                midi.addEvent (m, (int) juce::jlimit<juce::int64> (0, n - 1, at - position));
            ++nextEvent;
        }

        // Resizing without reallocation shortens the final block; clearing makes each block start
        // silent instead of holding the previous block's output.
        block.setSize (2, n, false, false, true);
        block.clear();
        playHead.samplePosition = position;
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            result.copyFrom (c, (int) position, block, c, 0, n);

        if (showProgress)
        {
            // Integer percent, so the bar is redrawn at most about a hundred times.
            const int percent = (int) (100 * (position + n) / totalSamples);
            if (percent != lastPercent)
                printProgress ((double) (position + n) / (double) totalSamples);
            lastPercent = percent;
        }
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    if (showProgress)
        std::fprintf (stderr, "\n");
    processor.releaseResources();

    o.out.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (o.out);
    if (! stream->openedOk())
        return fail ("cannot write " + o.out.getFullPathName());
    juce::WavAudioFormat wav;
    // On success the writer owns the stream, hence the release below; on failure stream still owns
    // and deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), o.rate, 2, o.bits, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write WAV file " + o.out.getFullPathName());
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (result, 0, result.getNumSamples()))
        return fail ("writing " + o.out.getFullPathName() + " failed");
    // Destroying the writer finishes the file before the statistics are printed.
    writer.reset();

    // Peak is the larger channel magnitude; RMS is over both channels together, sqrt(sum / 2N), so
    // a constant 1.0 in both reads 0 dBFS.
    double sumSquares = 0.0;
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        peak = juce::jmax (peak, result.getMagnitude (c, 0, result.getNumSamples()));
        const float* d = result.getReadPointer (c);
        for (int i = 0; i < result.getNumSamples(); ++i)
            sumSquares += (double) d[i] * d[i];
    }
    const double rms = std::sqrt (sumSquares / (2.0 * result.getNumSamples()));
    // Silence would give log10 of 0, so it is shown as -inf.
    auto dB = [] (double v) { return v > 0.0 ? juce::String (20.0 * std::log10 (v), 2) + " dBFS" : juce::String ("-inf dBFS"); };
    const double seconds = (double) totalSamples / o.rate;

    if (! o.quiet)
        std::printf ("wrote %s: %.2f s at %.0f Hz, %d-bit, block %d, %.1f bpm %d/%d\n"
                     "peak %s, RMS %s, rendered at %.1fx real time\n",
                     o.out.getFullPathName().toRawUTF8(), seconds, o.rate, o.bits, o.block, bpm, num, den,
                     dB (peak).toRawUTF8(), dB (rms).toRawUTF8(), elapsed > 0.0 ? seconds / elapsed : 0.0);
    return 0;
}
} // namespace

// Arguments are parsed before JUCE is initialised, so usage errors exit early; exit codes are 0
// for help or success, 2 for usage errors and 1 for render failures.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    try
    {
        options = parseArguments (args);
    }
    catch (const UsageError& e)
    {
        if (e.message.isEmpty())
        {
            std::fputs (usage, stdout);
            // Only --help and -h throw an empty message, so this test returns 0 for them.
            return args.contains ("--help") || args.contains ("-h") ? 0 : 2;
        }
        std::fprintf (stderr, "thumpvault_render: %s (try --help)\n", e.message.toRawUTF8());
        return 2;
    }

    // The initialiser stays alive for the whole of run.
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
