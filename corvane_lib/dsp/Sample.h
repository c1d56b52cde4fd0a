#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
/** The audio of a sample slot as presets and the sound engine see it. */
struct Sample
{
    virtual ~Sample() = default;

    juce::String slotName;
    juce::String name;
    int loopStart = 0;
    int loopEnd = 0;
    int length = 0;
    std::unique_ptr<juce::AudioBuffer<float>> buffer;
    double sampleRate = 44100.0;
    double rootNote = 60.0;

    /** Held while the audio is swapped and while it is copied off the audio thread; the audio
        thread itself is kept out by suspending processing instead. */
    juce::CriticalSection lock;

    //== multi-sample sets, for slots that can play one ========================
    /** A set read from its folder, not yet playing. */
    struct PreparedSet
    {
        virtual ~PreparedSet() = default;
    };

    /** The folder of the set the slot plays; none while it plays a single file. */
    virtual juce::File getMultiSampleFolder() const { return {}; }
    /** Reads a set named by a document without touching what plays; null when it cannot. */
    virtual std::unique_ptr<PreparedSet> prepareMultiSample (const juce::File& /*folder*/) { return {}; }
    /** With `lock` held and processing suspended: the slot plays the prepared set from now on. */
    virtual void installMultiSample (std::unique_ptr<PreparedSet>) {}
    /** With `lock` held and processing suspended: the slot stops being a set (its buffer, if
        any, plays instead). */
    virtual void dropMultiSample() {}
};

} // namespace corvane
