#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The instrument's factory library, built from code: wavetables, transient samples, sequencer
    patterns and preset banks. Every run writes the same bytes, so installs can compare files
    by content and only ever touch what the factory itself put there. */
namespace factory
{
/** What a preset is for, so checks know what to expect of it. */
struct PresetInfo
{
    juce::String bank;   // empty for the start-up preset directly inside "Preset Banks"
    juce::String name;
    /** A held note sounds steadily at the played pitch once the attack has settled. */
    bool tonal = true;
};

/** Every preset the generator writes, in the order it writes them. */
std::vector<PresetInfo> presetList();

/** Writes the whole library into folder (created when missing). Presets are made by a real
    processor that reads its content from folder, so folder must be writable and is best empty.
    Returns an error message on failure, or an empty string. */
juce::String generate (const juce::File& folder);

/** Paths, relative to the content folder, of the files generate() writes. */
juce::StringArray listRelativeFiles (const juce::File& generatedFolder);

struct InstallReport
{
    int created = 0;       // missing files put in place
    int updated = 0;       // untouched older factory files replaced by the current version
    int unchanged = 0;     // already identical
    int keptUserFiles = 0; // changed by the user: left alone
    int failed = 0;
    juce::StringArray messages;
};

/** Fingerprint of a file's bytes, as the install manifest records it. */
juce::String contentHash (const juce::File& file);

/** The manifest of what the last install wrote, inside the content folder. */
constexpr const char* manifestName = ".factory-content";

/** Copies a generated library into contentFolder. A file is written only when it is missing,
    or when it still holds exactly what an earlier install put there; anything the user changed
    or added is never touched. Running it twice in a row changes nothing. */
InstallReport install (const juce::File& generatedFolder, const juce::File& contentFolder);

} // namespace factory

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class ThumpvaultAudioProcessor;

namespace factory
{
struct NoteEvent
{
    int note;
    double start, length; // seconds
};

/** The phrase presets are judged and level-matched with: a held C2, a short G2 and a low G1. */
std::vector<NoteEvent> reviewPhrase();
constexpr double reviewPhraseSeconds = 5.0;
/** The held note of the phrase and the part of it where the pitch has settled. */
constexpr int heldNote = 36;
constexpr double settledStart = 0.25, settledEnd = 1.35;

/** Plays notes through a prepared processor with a playing 120 bpm transport, in blocks of
    blockSize samples (512 unless given), and returns the stereo output. */
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const std::vector<NoteEvent>& notes,
                                 double seconds, double sampleRate = 48000.0, int blockSize = 512);

/** Level figures of a rendered phrase. */
struct Measurement
{
    double peakDb = -200.0;
    double punchRmsDb = -200.0;   // first 0.5 s of the held note
    double dcOffset = 0.0;        // mean of the whole render, larger channel
    double tailSeconds = 0.0;     // from note start until the held note falls 60 dB below its peak
    bool finite = true;
    double pitchCents = 0.0;      // held note's fundamental against the played pitch, octaves folded
};

Measurement measure (const juce::AudioBuffer<float>& phrase, double sampleRate);

/** The offline renderer's demo phrase (two bars at 120 bpm, a tail after them) and the most the
    output limiter turned it down anywhere, in dB. */
struct DemoRender
{
    juce::AudioBuffer<float> audio;
    double limiterReductionDb = 0.0;
};
DemoRender renderDemoPhrase (ThumpvaultAudioProcessor& processor, double sampleRate = 48000.0);
/** Presets may lean on the limiter by no more than this on the demo phrase. */
constexpr double maxLimiterReductionDb = 1.0;
/** The level presets are matched to: the first half second of the review phrase's held note. */
constexpr double targetPunchRmsDb = -12.0;
} // namespace factory
