#pragma once

#include "ExoMPEInstrument.h"
#include "ExoMPESynthesiserVoice.h"

namespace corvane
{
/** JUCE's MPE synthesiser in legacy mode with one global, smoothed pitch wheel, its own free
    voice choice and stealing order, and no polyphonic aftertouch. */
class ExoMPESynthesiser : public juce::MPESynthesiser,
                          public NoteListener
{
public:
    /** The instrument must outlive the synthesiser. */
    explicit ExoMPESynthesiser (ExoMPEInstrument& instrumentToUse);

    void handleMidiEvent (const juce::MidiMessage& message) override;
    /** JUCE's, but the instrument keeps its note storage (switches call it on the audio thread). */
    void turnOffAllVoices (bool allowTailOff) override;
    void handleController (int, int, int) override {}
    void handleProgramChange (int, int) override {}

    virtual void pitchWheelUpdated (int /*value14bit*/) {}

    void noteStarted (int) override {}
    void noteEnded (int) override {}

    /** Bend in semitones for a 14-bit wheel value: -range at 0, exactly 0 at the centre
        (8192), +range at 16383. */
    static float wheelToSemitones (int value14bit, int range) noexcept;

    ExoMPESynthesiserVoice* getExoVoice (int index) const noexcept;

    bool isMono = true;
    ExoMPEInstrument* exoInstrument = nullptr;
    bool retriggerFollowsNoteActive = false;
    mutable ExoMPESynthesiserVoice* lastChosenVoice = nullptr;
    juce::CriticalSection voiceChoiceLock;

protected:
    juce::MPESynthesiserVoice* findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const override;
    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote note) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoMPESynthesiser)
};

} // namespace corvane
