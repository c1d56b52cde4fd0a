#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane
{
class ModulationMatrix;

/** Base of every sample-processing object. Subclasses override only the processing forms they
    need; the others fall back to the single-sample forms. Nothing here allocates or locks. */
class AudioComponent
{
public:
    virtual ~AudioComponent() = default;

    /** Filters one sample. */
    virtual float process (float sample);
    /** Produces one sample of a generator. */
    virtual float process();
    /** Replaces each sample with process (sample). */
    virtual void process (float* samples, int numSamples);
    /** Left and right are interleaved into one sequence of single-sample calls. */
    virtual void process (float* left, float* right, int numSamples);
    /** Mono and stereo buffers only; other channel counts are left untouched. */
    virtual void process (juce::AudioBuffer<float>& buffer);

    virtual void prepare (double newSampleRate, int newBlockSize, int newNumChannels);
    /** Ignores rates that are not positive and finite. */
    virtual void setSampleRate (double newSampleRate);
    virtual void setModulationMatrix (ModulationMatrix* matrix);
    /** Called instead of process (left, right, n) when the block coming in is silent. A
        component whose state silence would leave exactly as it is moves its controls on by n
        samples, leaves the block silent and returns true; otherwise it returns false and is
        processed as usual. The default always processes. */
    virtual bool skipSilence (int numSamples) noexcept;
    /** Asked before anything else about a block: true when the component would give every sample
        back unchanged and leave the same state whether it processed the block or skipped it as
        silence. It has then done what either would, and the block needs neither. The default
        says no. */
    virtual bool passesUnchanged (int numSamples) noexcept;
    /** Asked when a rack's block came in silent and goes out under quietFloor, of a component
        that remembers sound: true when every memory of sound it holds lies under the floor too.
        The default says no, which keeps every tail. */
    virtual bool holdsOnlyQuietTail (int numSamples) const noexcept;
    /** Empties those memories, so that silence can skip the component from the next block on;
        called only once every component of the rack holds only a quiet tail. What a later note
        hears moves by about the floor. */
    virtual void endQuietTail() noexcept;

    /** −120 dBFS: where a tail counts as ended. */
    static constexpr float quietFloor = 1.0e-6f;

    juce::String name;
    /** Whether sound can stay in the component from one block to the next, as in a filter's or a
        delay's memory. */
    bool remembersSound = true;
    /** Written on the message thread, read on the audio thread. */
    std::atomic<bool> enabled { false };
    ModulationMatrix* modulationMatrix = nullptr;
    int numChannels = 2;
    int blockSize = 0;
    double sampleRate = 44100.0;

protected:
    static bool isUsableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }
};

} // namespace corvane
