/*
 * Routes MIDI into JUCE's MPE synthesiser with one pitch-wheel bend shared by every voice, drops
 * polyphonic aftertouch, and keeps the instrument's list of held keys in step when a channel is
 * silenced. Voice choice and stealing set each chosen voice's retrigger flag, which the voice
 * reads to restart its sample layer, and record the voice in lastChosenVoice. voiceChoiceLock
 * guards voice choice and the pitch-wheel update; voicesLock guards stopping voices.
 */
#include "ExoMPESynthesiser.h"

namespace corvane
{
ExoMPESynthesiser::ExoMPESynthesiser (ExoMPEInstrument& instrumentToUse)
    : juce::MPESynthesiser (instrumentToUse), exoInstrument (&instrumentToUse)
{
}

// Exo voices have their note marked off before stopping, so their keyState no longer reads as
// held. The instrument then releases its notes one at a time, which keeps its note list allocated.
void ExoMPESynthesiser::turnOffAllVoices (bool allowTailOff)
{
    {
        const juce::ScopedLock sl (voicesLock);
        for (auto* v : voices)
        {
            if (auto* voice = dynamic_cast<ExoMPESynthesiserVoice*> (v))
                voice->stopAndForgetNote (allowTailOff);
            else
                v->noteStopped (allowTailOff);
        }
    }
    exoInstrument->releaseAllNotesKeepingStorage();
}

ExoMPESynthesiserVoice* ExoMPESynthesiser::getExoVoice (int index) const noexcept
{
    // Null when the voice at index is not an ExoMPESynthesiserVoice, or when index is out of
    // range, since OwnedArray's subscript returns null there.
    return dynamic_cast<ExoMPESynthesiserVoice*> (voices[index]);
}

float ExoMPESynthesiser::wheelToSemitones (int value14bit, int range) noexcept
{
    // The two halves are scaled separately so that both ends reach the full range. With range 2,
    // value 0 gives offset -8192 and -2 semitones, and 16383 gives 8191/8191 and +2. Value 12288
    // gives 4096/8191, about +1.0001. Values outside 0..16383 are clamped first.
    const int offset = juce::jlimit (0, 16383, value14bit) - 8192;
    return (float) range * (offset < 0 ? (float) offset / 8192.0f : (float) offset / 8191.0f);
}

void ExoMPESynthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    // An empty message gives status 0, which matches none of the branches below.
    const int status = message.getRawDataSize() > 0 ? raw[0] : 0;

    if (message.isPitchWheel())
    {
        const int value = message.getPitchWheelValue();
        pitchWheelUpdated (value);
        // The bend goes to every Exo voice whatever channel the wheel came on; the message still
        // reaches the base handler after this branch.
        const auto bend = wheelToSemitones (value, exoInstrument->getBendRange());

        const juce::ScopedLock lock (voiceChoiceLock);
        for (auto* v : voices)
            if (auto* voice = dynamic_cast<ExoMPESynthesiserVoice*> (v))
            {
                voice->pitchWheelSemitones = bend;
                // Only a changed value sets a new target, so repeated identical wheel messages
                // leave a ramp in progress untouched.
                if (bend != voice->pitchWheelSmoother.getTargetValue())
                    voice->pitchWheelSmoother.setTargetValue (bend);
            }
    }
    else if ((status & 0xf0) == 0xa0)
    {
        // Status 0xA0 to 0xAF is polyphonic aftertouch; returning here keeps it from the base
        // handler.
        return; // polyphonic aftertouch would bend single notes; this instrument ignores it
    }
    else if (message.isAllSoundOff())
    {
        // Silence at once: the channel's voices stop without a tail, then its notes are dropped.
        const int channel = message.getChannel();
        {
            const juce::ScopedLock lock (voicesLock);
            for (auto* voice : voices)
                if (voice->isActive() && voice->getCurrentlyPlayingNote().midiChannel == channel)
                    voice->noteStopped (false);
        }
        // The base handler gets an all-notes-off for the same channel so that its note list drops
        // those notes. Only after that are the held keys forgotten, as forgetHeldNotesOnChannel
        // requires.
        juce::MPESynthesiser::handleMidiEvent (juce::MidiMessage::allNotesOff (channel));
        exoInstrument->forgetHeldNotesOnChannel (channel);
        return;
    }

    juce::MPESynthesiser::handleMidiEvent (message);

    // JUCE releases the channel's notes; the keys held there must go too, or a later key would
    // glide from them and releasing it would bring them back.
    if (message.isAllNotesOff() || message.isResetAllControllers())
        exoInstrument->forgetHeldNotesOnChannel (message.getChannel());
}

juce::MPESynthesiserVoice* ExoMPESynthesiser::findFreeVoice (juce::MPENote note, bool stealIfNoneAvailable) const
{
    const juce::ScopedLock lock (voiceChoiceLock);
    // Cleared first, so it stays null whenever no Exo voice is picked here; a free voice among
    // several is returned without being recorded.
    lastChosenVoice = nullptr;

    // With one voice that voice is always returned, even while playing, and retrigger decides
    // between a fresh attack and a glide. The instrument sets noteActive only after the base
    // note-on returns, so here it still tells whether a note was sounding before this key. Without
    // retriggerFollowsNoteActive, retrigger is skipped only when the instrument is returning to a
    // held key.
    if (voices.size() == 1)
    {
        auto* voice = dynamic_cast<ExoMPESynthesiserVoice*> (voices.getFirst());
        if (voice != nullptr)
        {
            lastChosenVoice = voice;
            voice->retrigger = retriggerFollowsNoteActive ? ! exoInstrument->noteActive
                                                          : ! exoInstrument->returnToHeldNote;
        }
        return voices.getFirst();
    }

    // With several voices the first inactive one in voice order is taken, with no retrigger set;
    // stealing runs only when none is free and it is allowed.
    for (auto* voice : voices)
        if (! voice->isActive())
            return voice;

    return stealIfNoneAvailable ? findVoiceToSteal (note) : nullptr;
}

// Each pass goes oldest noteOnTime first. The passes look for a voice already playing the same
// key, then a released voice still sounding, then any voice whose key is not down, then any voice.
// The lowest and highest held notes are kept out of the last three passes, and voices already
// marked retrigger are passed over.
juce::MPESynthesiserVoice* ExoMPESynthesiser::findVoiceToSteal (juce::MPENote note) const
{
    const juce::ScopedLock lock (voiceChoiceLock);

    // Voice counts are small and fixed; a stack array keeps the audio thread allocation-free.
    constexpr int maxVoices = 64;
    // At most 64 voices are considered, and voices that are not Exo voices are never stolen here.
    ExoMPESynthesiserVoice* byAge[maxVoices];
    int count = 0;
    for (auto* v : voices)
        if (auto* voice = dynamic_cast<ExoMPESynthesiserVoice*> (v); voice != nullptr && count < maxVoices)
            byAge[count++] = voice;

    // stable_sort keeps voice order among voices with equal noteOnTime.
    std::stable_sort (byAge, byAge + count, [] (auto* a, auto* b) { return a->noteOnTime < b->noteOnTime; });

    auto releasedButSounding = [] (const ExoMPESynthesiserVoice* v)
    { return v->isActive() && v->getCurrentlyPlayingNote().keyState == juce::MPENote::off; };

    ExoMPESynthesiserVoice* low = nullptr;
    ExoMPESynthesiserVoice* top = nullptr;
    // low and top are the voices with the lowest and highest initial note among those not
    // released-but-sounding. Comparisons are strict, so on a tie the older voice keeps the place.
    for (int i = 0; i < count; ++i)
    {
        auto* v = byAge[i];
        if (releasedButSounding (v))
            continue;
        const int n = v->getCurrentlyPlayingNote().initialNote;
        if (low == nullptr || n < low->getCurrentlyPlayingNote().initialNote)
            low = v;
        if (top == nullptr || n > top->getCurrentlyPlayingNote().initialNote)
            top = v;
    }
    // With a single candidate top is cleared, so that one note is guarded only as low.
    if (top == low)
        top = nullptr;

    auto take = [this] (ExoMPESynthesiserVoice* v) -> juce::MPESynthesiserVoice*
    {
        lastChosenVoice = v;
        v->retrigger = true;
        return v;
    };
    auto isGuarded = [&] (const ExoMPESynthesiserVoice* v) { return v == low || v == top; };

    // Only active voices count here, and an invalid note skips this pass.
    if (note.isValid())
        for (int i = 0; i < count; ++i)
            if (byAge[i]->isActive() && byAge[i]->getCurrentlyPlayingNote().initialNote == note.initialNote)
                return take (byAge[i]);

    for (int i = 0; i < count; ++i)
        if (! isGuarded (byAge[i]) && releasedButSounding (byAge[i]) && ! byAge[i]->retrigger)
            return take (byAge[i]);

    for (int i = 0; i < count; ++i)
    {
        const auto key = byAge[i]->getCurrentlyPlayingNote().keyState;
        if (! isGuarded (byAge[i]) && key != juce::MPENote::keyDown && key != juce::MPENote::keyDownAndSustained
            && ! byAge[i]->retrigger)
            return take (byAge[i]);
    }

    for (int i = 0; i < count; ++i)
        if (! isGuarded (byAge[i]) && ! byAge[i]->retrigger)
            return take (byAge[i]);

    // This is reached when every unguarded voice is already marked retrigger. It returns the
    // highest guarded voice, else the lowest, else null, without setting retrigger or
    // lastChosenVoice.
    return top != nullptr ? top : low;
}

} // namespace corvane
