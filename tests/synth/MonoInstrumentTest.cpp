/*
 * Drives a Synth808 and its ExoMPEInstrument in mono legacy mode with a single logging voice, and
 * checks the order of voice callbacks each key sequence produces. Each test feeds one MIDI message
 * per 64-sample block, so every event is fully handled before the next one arrives. LoggingVoice
 * writes "fresh" or "legato" depending on whether the instrument already had a note active when
 * the voice started. It adds " retrig" when the voice's retrigger flag was set, and it logs
 * "release" or "stop" on note-off. Other tests check the instrument's held-note list and flags,
 * channel-wide controllers, samples counted since a note start, and pitch-wheel scaling. The last
 * test uses StealingSynth, which exposes the protected findVoiceToSteal, to check which voice is
 * stolen in polyphonic use.
 */
#include "Synth808.h"

#include <gtest/gtest.h>

namespace
{
/** Logs what the synthesiser asks of it, in order. */
class LoggingVoice : public corvane::ExoMPESynthesiserVoice
{
public:
    // Keeps references only. The fixture declares the log and the instrument before the synth, so
    // the synth and the voices it owns are destroyed before either of them.
    explicit LoggingVoice (std::vector<std::string>& l, const corvane::ExoMPEInstrument& i) : log (l), instrument (i) {}

    void noteStarted() override
    {
        // Reads the instrument's noteActive at the moment the voice starts, so a note that takes
        // over from a sounding one is logged as legato.
        const auto n = getCurrentlyPlayingNote().initialNote;
        log.push_back ((instrument.noteActive ? "legato " : "fresh ") + std::to_string (n)
                       + (retrigger ? " retrig" : ""));
        // Cleared after each start, so the next start is tagged " retrig" only if the flag has
        // been set again by then.
        retrigger = false;
    }
    void noteStopped (bool tail) override
    {
        // With a tail, the note is kept and the voice stays busy; without one, clearCurrentNote
        // frees the voice at once, so the "stop" case leaves nothing sounding.
        log.push_back (tail ? "release" : "stop");
        if (! tail)
            clearCurrentNote();
    }
    // Logged so that a test can prove a message produced no pressure callback; the other per-note
    // changes are deliberately left out of the log.
    void notePressureChanged() override { log.push_back ("pressure"); }
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using corvane::ExoMPESynthesiserVoice::renderNextBlock;

    std::vector<std::string>& log;
    const corvane::ExoMPEInstrument& instrument;
};

class MonoInstrument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sets a pitch-bend range of 12 semitones over channels 1 to 16, since the range's end is
        // exclusive; a wheel value of 0 therefore maps to -12 later.
        instrument.enableLegacyMode (12, juce::Range<int> (1, 17));
        // With this set, the expected logs carry " retrig" only on notes that start while no note
        // is active.
        synth.retriggerFollowsNoteActive = true;
        // Makes releasing the sounding key bring back the most recently pressed key that is still
        // held, as the state table expects.
        instrument.alwaysReturnToHeldNote = true;
        // The synth receives the instrument's note events through this pointer; the fixture owns
        // both objects.
        instrument.noteListener = &synth;
        // The synth takes ownership of the voice; the raw pointer is kept only so tests can read
        // the voice's fields.
        voice = new LoggingVoice (log, instrument);
        synth.addVoice (voice);
        // The rate must be set before any block is rendered.
        synth.setCurrentPlaybackSampleRate (48000.0);
    }

    /** "+60" presses, "-60" releases; each event is a block of its own. */
    std::vector<std::string> play (std::initializer_list<int> keys)
    {
        // Cleared here so the result holds only the callbacks caused by this call.
        log.clear();
        for (int k : keys)
        {
            juce::MidiBuffer midi;
            // A positive number presses that key on channel 1 at velocity 100; any other number
            // releases the key -k, so 0 would release note 0.
            midi.addEvent (k > 0 ? juce::MidiMessage::noteOn (1, k, (juce::uint8) 100)
                                 : juce::MidiMessage::noteOff (1, -k), 0);
            // Each key gets its own 64-sample block, so play({48}) renders exactly 64 samples,
            // which is the count checked in CountsSamplesSinceTheLatestNoteStart.
            juce::AudioBuffer<float> audio (2, 64);
            synth.renderNextBlock (audio, midi, 0, 64);
        }
        return log;
    }

    /** Each message in a block of its own. */
    std::vector<std::string> send (std::initializer_list<juce::MidiMessage> messages)
    {
        // Same scheme as play but takes whole messages, so channels and controllers can be chosen.
        log.clear();
        for (auto& m : messages)
        {
            juce::MidiBuffer midi;
            midi.addEvent (m, 0);
            juce::AudioBuffer<float> audio (2, 64);
            synth.renderNextBlock (audio, midi, 0, 64);
        }
        return log;
    }

    std::vector<std::string> log;
    corvane::ExoMPEInstrument instrument;
    // Declared after the instrument it is built on, so that instrument exists first and is
    // destroyed last.
    Synth808 synth { instrument };
    LoggingVoice* voice = nullptr;
};

using Log = std::vector<std::string>;
} // namespace

TEST_F (MonoInstrument, FollowsTheMonoStateTable)
{
    // The expected entries follow the most-recent-held rule. For example, keys 48, 52 and 55 give
    // 48 fresh, then 52 and 55 as legato after releasing the note before. Releasing 55 brings back
    // 52, and releasing 52 then brings back 48.
    struct Case { const char* name; std::initializer_list<int> keys; Log expected; };
    const Case cases[] = {
        { "first key is a fresh note with a sample restart", { 48 }, { "fresh 48 retrig" } },
        { "second key replaces the first as legato", { 48, 52 }, { "fresh 48 retrig", "release", "legato 52" } },
        { "releasing the sounding key returns to the held one", { 48, 52, -52 },
          { "fresh 48 retrig", "release", "legato 52", "release", "legato 48" } },
        { "releasing a key that is not sounding changes nothing", { 48, 52, -48 },
          { "fresh 48 retrig", "release", "legato 52" } },
        { "three keys return in reverse order", { 48, 52, 55, -55, -52 },
          { "fresh 48 retrig", "release", "legato 52", "release", "legato 55", "release", "legato 52", "release", "legato 48" } },
        { "the last key up releases the voice", { 48, -48 }, { "fresh 48 retrig", "release" } },
        { "after all keys are up the next note is fresh", { 48, 52, -52, -48, 40 },
          { "fresh 48 retrig", "release", "legato 52", "release", "legato 48", "release", "fresh 40 retrig" } },
        { "a not-sounding key released after a return does not retrigger", { 48, 52, 55, -55, -48, -52 },
          { "fresh 48 retrig", "release", "legato 52", "release", "legato 55", "release", "legato 52", "release" } },
    };

    for (const auto& c : cases)
    {
        // Names the failing case in the test output, because every case runs inside one test.
        SCOPED_TRACE (c.name);
        // Stops every voice without a tail and forgets the held keys, so each case starts from
        // silence and its first key is fresh.
        synth.turnOffAllVoices (false);
        instrument.forgetHeldNotes();
        EXPECT_EQ (play (c.keys), c.expected);
    }
}

TEST_F (MonoInstrument, HeldListAndFlagsTrackTheKeys)
{
    play ({ 48, 52, 55 });
    // Keys are listed in press order; currentNote is the last pressed and previousNote the one
    // before it.
    EXPECT_EQ (instrument.heldNotes, juce::Array<int> ({ 48, 52, 55 }));
    EXPECT_TRUE (instrument.noteActive);
    EXPECT_EQ (instrument.currentNote, 55);
    EXPECT_EQ (instrument.previousNote, 52);
    // Although three keys are held, only one note counts as playing at a time.
    EXPECT_EQ (instrument.getNumPlayingNotes(), 1) << "only the sounding note stays in JUCE's list";

    // Releasing keys in any order empties the list and clears the flags.
    play ({ -52, -55, -48 });
    EXPECT_TRUE (instrument.heldNotes.isEmpty());
    EXPECT_FALSE (instrument.noteActive);
    EXPECT_EQ (instrument.numHeldNotes, 0);
    EXPECT_EQ (instrument.getNumPlayingNotes(), 0);
}

/** The channel-wide messages a host sends on stop or panic leave no key behind: the next key
    attacks afresh, and releasing it brings back nothing. */
TEST_F (MonoInstrument, AllNotesOffAllSoundOffAndResetAllControllersForgetTheHeldKeys)
{
    struct Case { int controller; const char* ending; };
    // Controllers 123 (all notes off) and 121 (reset all controllers) end the note with a release
    // tail; 120 (all sound off) stops it with no tail, hence "stop".
    for (auto c : { Case { 123, "release" }, Case { 120, "stop" }, Case { 121, "release" } })
    {
        SCOPED_TRACE ("CC " + std::to_string (c.controller));
        synth.turnOffAllVoices (false);
        instrument.forgetHeldNotes();
        play ({ 48, 52 });

        // After keys 48 and 52, with 52 sounding and 48 held, the controller must produce exactly
        // one callback and must not bring 48 back.
        EXPECT_EQ (send ({ juce::MidiMessage::controllerEvent (1, c.controller, 0) }), Log ({ c.ending }));
        EXPECT_TRUE (instrument.heldNotes.isEmpty());
        EXPECT_FALSE (instrument.noteActive);
        EXPECT_EQ (instrument.getNumPlayingNotes(), 0);

        // Because the held list was cleared, the next key starts fresh, and its release has
        // nothing to return to.
        EXPECT_EQ (play ({ 55, -55 }), Log ({ "fresh 55 retrig", "release" }));
    }

    // Only the message's own channel is cleared.
    synth.turnOffAllVoices (false);
    instrument.forgetHeldNotes();
    play ({ 48 });
    // A channel-2 all-notes-off neither sounds nor forgets a key held on channel 1.
    EXPECT_EQ (send ({ juce::MidiMessage::allNotesOff (2) }), Log());
    EXPECT_EQ (instrument.heldNotes, juce::Array<int> ({ 48 }));
}

TEST_F (MonoInstrument, AHeldKeyComesBackOnItsOwnChannel)
{
    const auto velocity = (juce::uint8) 100;
    // The first key is on channel 1 and the second on channel 2. Releasing the channel-2 key
    // returns to 48, which must remember channel 1.
    EXPECT_EQ (send ({ juce::MidiMessage::noteOn (1, 48, velocity), juce::MidiMessage::noteOn (2, 52, velocity),
                       juce::MidiMessage::noteOff (2, 52) }),
               Log ({ "fresh 48 retrig", "release", "legato 52", "release", "legato 48" }));
    // Only a note-off on channel 1 can release the returned key. If the return had moved 48 to
    // another channel, this message would not match it.
    EXPECT_EQ (send ({ juce::MidiMessage::noteOff (1, 48) }), Log ({ "release" }))
        << "the returned key is released by its own key-up";
    EXPECT_EQ (instrument.getNumPlayingNotes(), 0) << "no note left hanging in JUCE's list";
    EXPECT_TRUE (instrument.heldNotes.isEmpty());
}

TEST_F (MonoInstrument, CountsSamplesSinceTheLatestNoteStart)
{
    play ({ 48 });
    // One 64-sample block has been rendered since note 48 started.
    EXPECT_EQ (instrument.samplesSinceNoteStart, 64);
    juce::AudioBuffer<float> audio (2, 1000);
    synth.renderNextBlock (audio, {}, 0, 1000);
    // The counter keeps adding samples while the note sounds: 64 + 1000 = 1064.
    EXPECT_EQ (instrument.samplesSinceNoteStart, 1064);
    play ({ 52 });
    // A legato start resets the count just as a fresh one does, so only the one block after key 52
    // is counted.
    EXPECT_EQ (instrument.samplesSinceNoteStart, 64);
}

TEST_F (MonoInstrument, PitchWheelIsGlobalAndPolyAftertouchIsDropped)
{
    play ({ 48 });
    log.clear();

    juce::MidiBuffer midi;
    // The poly aftertouch comes at sample 0 and the wheel at sample 1 of the same block. Both are
    // handled in one render.
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 48, 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 1);
    juce::AudioBuffer<float> audio (2, 64);
    synth.renderNextBlock (audio, midi, 0, 64);

    // The voice logs pressure changes, so an empty log shows that the poly aftertouch reached no
    // voice.
    EXPECT_TRUE (log.empty()) << log.front();
    // A wheel value of 0 at the 12-semitone legacy range gives -12 on the voice, even though the
    // note was started before the wheel moved.
    EXPECT_FLOAT_EQ (voice->pitchWheelSemitones, -12.0f);
}

TEST (PitchWheel, MapsTheEndsToTheRangeAndTheCentreToZero)
{
    struct Case { int value, range; float semitones; };
    // Both ends map exactly to the range: 0 gives -range and 16383 gives +range. The centre 8192
    // gives 0, 4096 at range 2 gives -1, and range 0 gives 0 whatever the value.
    for (auto c : { Case { 0, 12, -12.0f }, { 16383, 12, 12.0f }, { 8192, 12, 0.0f }, { 0, 48, -48.0f },
                    { 16383, 2, 2.0f }, { 4096, 2, -1.0f }, { 16383, 0, 0.0f } })
        EXPECT_FLOAT_EQ (corvane::ExoMPESynthesiser::wheelToSemitones (c.value, c.range), c.semitones)
            << c.value << " at range " << c.range;
}

namespace
{
class PolyVoice : public corvane::ExoMPESynthesiserVoice
{
public:
    void noteStarted() override {}
    // Frees the voice at once when there is no tail, so stopped notes do not keep voices busy.
    void noteStopped (bool tail) override { if (! tail) clearCurrentNote(); }
    void notePressureChanged() override {}
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using corvane::ExoMPESynthesiserVoice::renderNextBlock;
};

/** Exposes the stealing choice. */
class StealingSynth : public corvane::ExoMPESynthesiser
{
public:
    using corvane::ExoMPESynthesiser::ExoMPESynthesiser;
    using corvane::ExoMPESynthesiser::findVoiceToSteal;
};
} // namespace

TEST (VoiceStealing, SameNoteFirstThenNeverTheOuterNotesUntilNothingElseIsLeft)
{
    struct Poly
    {
        explicit Poly (std::initializer_list<int> notes)
        {
            instrument.enableLegacyMode (2, juce::Range<int> (1, 17));
            instrument.monoMode = false;
            // Adds one voice per note, so every note in the list gets its own voice before
            // stealing is asked about.
            for (size_t i = 0; i < notes.size(); ++i)
                synth.addVoice (new PolyVoice());
            synth.setCurrentPlaybackSampleRate (48000.0);
            synth.isMono = false;
            // Notes go straight to the instrument, without rendering a block.
            for (int note : notes)
                instrument.noteOn (1, note, juce::MPEValue::from7BitInt (100));
        }

        // Finds the voice whose current note began on the given key by a linear scan, returning
        // nullptr when no voice is playing that key.
        juce::MPESynthesiserVoice* playing (int note)
        {
            for (int i = 0; i < synth.getNumVoices(); ++i)
                if (synth.getVoice (i)->getCurrentlyPlayingNote().initialNote == note)
                    return synth.getVoice (i);
            return nullptr;
        }

        corvane::ExoMPEInstrument instrument;
        // Declared after the instrument, so the synth is built on an instrument that already
        // exists.
        StealingSynth synth { instrument };
    };

    {
        Poly p { 40, 60, 50 };
        ASSERT_NE (p.playing (50), nullptr);
        // A new note on key 60 while 60 sounds picks the voice playing 60, before any
        // position-based choice.
        EXPECT_EQ (p.synth.findVoiceToSteal (juce::MPENote (1, 60, {}, {}, {}, {})), p.playing (60))
            << "a new note equal to a sounding one takes that voice";
        // Checks that voice 1's retrigger flag is set once the choice has been made.
        EXPECT_TRUE (p.synth.getExoVoice (1)->retrigger);
    }
    {
        Poly p { 40, 60, 50 };
        // A default MPENote matches no sounding key, so position decides: of 40, 60 and 50, the
        // middle note 50 is chosen.
        EXPECT_EQ (p.synth.findVoiceToSteal (juce::MPENote()), p.playing (50))
            << "the middle note goes before the lowest and highest";
    }
    {
        Poly p { 40, 60 };
        // With only the lowest and highest notes sounding, the higher one, 60, is chosen.
        EXPECT_EQ (p.synth.findVoiceToSteal (juce::MPENote()), p.playing (60))
            << "with only the outer notes left, the higher one goes first";
    }
}
