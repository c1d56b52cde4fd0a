#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace corvane
{
/** Told of every note start and end, with the number of keys held afterwards. */
class NoteListener
{
public:
    virtual ~NoteListener() = default;
    virtual void noteStarted (int /*numHeldNotes*/) {}
    virtual void noteEnded (int /*numHeldNotes*/) {}
};

/** JUCE's MPE instrument with a list of held keys for mono play: the newest key sounds, and
    releasing it brings back the most recently pressed key still held, as a legato note.

    In mono mode the base instrument holds at most the sounding note, so JUCE's voice
    bookkeeping always sees exactly one note per voice. */
class ExoMPEInstrument : public juce::MPEInstrument
{
public:
    static constexpr int maxHeldNotes = 128;

    ExoMPEInstrument();

    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;

    /** The pitch wheel's range in semitones, each way. Setting it releases every sounding note,
        as JUCE's legacy-mode setter does, but without freeing the note list: hosts automate it
        on the audio thread. */
    void setBendRange (int semitones);
    /** The range last set, or JUCE's legacy-mode range while none has been. */
    int getBendRange() const noexcept
    {
        const auto range = bendRange.load (std::memory_order_relaxed);
        return range >= 0 ? range : getLegacyModePitchbendRange();
    }

    /** Releases every note, like JUCE's releaseAllNotes, one at a time: JUCE's own frees the
        note list, so the next note-on would allocate it again on the audio thread. Notes a
        pedal holds are let go too. */
    void releaseAllNotesKeepingStorage();

    /** Forgets every held key and the legato state (the base's notes are released by the caller). */
    void forgetHeldNotes() noexcept;
    /** Forgets the keys held on one MIDI channel, after the base released that channel's notes
        (all notes off, all sound off, reset all controllers). Nothing returns to a forgotten key. */
    void forgetHeldNotesOnChannel (int midiChannel) noexcept;

    /** Gives JUCE's note list the one slot mono play needs, so that a note-on on the audio thread
        never allocates. Call with no note playing, off the audio thread; the listener (the
        synthesiser) does not hear the silent note used for it. */
    void reserveNoteStorage (juce::MPEInstrument::Listener* listenerToMute);

    /** True from a note-on until the last held key is released; voices read it to tell legato
        from a fresh attack. */
    bool noteActive = false;
    bool monoMode = true;
    int previousNote = 0;
    int numHeldNotes = 0;
    NoteListener* noteListener = nullptr;
    bool returnToHeldNote = false;
    juce::int64 samplesSinceNoteStart = 0;
    bool alwaysReturnToHeldNote = false;
    /** The note sounding in mono mode (0 = none). */
    int currentNote = 0;
    /** A minimum above the reserved storage stops JUCE shrinking it on removal, so a later note-on
        on the audio thread never has to grow it again. */
    juce::Array<int, juce::DummyCriticalSection, 2 * maxHeldNotes> heldNotes;
    /** The MIDI channel each held key was last pressed on, in step with heldNotes: a key brought
        back sounds on its own channel, so its later release finds it. */
    juce::Array<int, juce::DummyCriticalSection, 2 * maxHeldNotes> heldChannels;
    juce::MPEValue lastNoteOnVelocity = juce::MPEValue::centreValue();

private:
    /** Releases the sounding note in the base instrument, on whatever channel it started. */
    void releaseSoundingNote (juce::MPEValue velocity);
    void removeHeldNote (int midiNoteNumber) noexcept;

    std::atomic<int> bendRange { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoMPEInstrument)
};

} // namespace corvane
