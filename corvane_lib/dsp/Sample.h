#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
};

} // namespace corvane
