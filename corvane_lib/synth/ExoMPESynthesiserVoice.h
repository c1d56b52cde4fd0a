#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane
{
/** A voice of ExoMPESynthesiser: carries the global pitch-wheel offset and the flag that asks
    the voice to restart its sample layer with a crossfade. */
class ExoMPESynthesiserVoice : public juce::MPESynthesiserVoice
{
public:
    virtual void polyAfterTouchChanged (float) {}
    virtual void modWheelChanged (float) {}

    /** What the synthesiser's turnOffAllVoices does to each voice: the note is off, the voice stops. */
    void stopAndForgetNote (bool allowTailOff)
    {
        currentlyPlayingNote.noteOffVelocity = juce::MPEValue::from7BitInt (64);
        currentlyPlayingNote.keyState = juce::MPENote::off;
        noteStopped (allowTailOff);
    }

    /** Set by the synthesiser when a new note must restart the sample layer; the voice clears it. */
    bool retrigger = false;
    /** Latest global pitch-wheel offset. */
    float pitchWheelSemitones = 0.0f;
    /** Ramps towards pitchWheelSemitones; the voice sets its length. */
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> pitchWheelSmoother;
};

} // namespace corvane
