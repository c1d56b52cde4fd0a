#include "ExoMPEInstrument.h"

namespace corvane
{
ExoMPEInstrument::ExoMPEInstrument()
{
    // Note-ons arrive on the audio thread: the list never grows past this.
    heldNotes.ensureStorageAllocated (maxHeldNotes);
    heldChannels.ensureStorageAllocated (maxHeldNotes);
}

void ExoMPEInstrument::setBendRange (int semitones)
{
    bendRange.store (juce::jlimit (0, 96, semitones), std::memory_order_relaxed);
    releaseAllNotesKeepingStorage();
}

void ExoMPEInstrument::releaseAllNotesKeepingStorage()
{
    for (int i = getNumPlayingNotes(); --i >= 0;)
    {
        const auto note = getNote (i);
        juce::MPEInstrument::noteOff (note.midiChannel, note.initialNote, juce::MPEValue::from7BitInt (64));
    }
    for (int channel = 1; channel <= 16 && getNumPlayingNotes() > 0; ++channel)
    {
        juce::MPEInstrument::sustainPedal (channel, false);
        juce::MPEInstrument::sostenutoPedal (channel, false);
    }
}

void ExoMPEInstrument::forgetHeldNotes() noexcept
{
    heldNotes.clearQuick();
    heldChannels.clearQuick();
    noteActive = returnToHeldNote = false;
    numHeldNotes = 0;
    currentNote = 0;
}

void ExoMPEInstrument::forgetHeldNotesOnChannel (int midiChannel) noexcept
{
    for (int i = heldNotes.size(); --i >= 0;)
    {
        if (heldChannels[i] != midiChannel)
            continue;
        if (heldNotes.getUnchecked (i) == currentNote)
            currentNote = 0;
        heldNotes.remove (i);
        heldChannels.remove (i);
    }

    const bool sounding = currentNote != 0;
    numHeldNotes = heldNotes.size();
    if (heldNotes.isEmpty())
    {
        forgetHeldNotes();
        if (noteListener != nullptr)
            noteListener->noteEnded (0);
    }
    else if (! sounding)
    {
        // The sounding note was released with its channel: the keys left are heard again only
        // when pressed again, and the next key attacks afresh.
        returnToHeldNote = false;
        noteActive = false;
    }
}

void ExoMPEInstrument::removeHeldNote (int midiNoteNumber) noexcept
{
    for (int i = heldNotes.size(); --i >= 0;)
    {
        if (heldNotes.getUnchecked (i) == midiNoteNumber)
        {
            heldNotes.remove (i);
            heldChannels.remove (i);
        }
    }
}

void ExoMPEInstrument::reserveNoteStorage (juce::MPEInstrument::Listener* listenerToMute)
{
    if (getNumPlayingNotes() > 0)
        return;

    // JUCE frees the list when every note is released at once and grows it on the next note-on;
    // a single removal keeps one slot. So one note played and removed here leaves that slot.
    if (listenerToMute != nullptr)
        removeListener (listenerToMute);
    const auto channel = getZoneLayout().getLowerZone().isActive() ? getZoneLayout().getLowerZone().getFirstMemberChannel() : 1;
    juce::MPEInstrument::noteOn (channel, 0, juce::MPEValue::minValue());
    juce::MPEInstrument::noteOff (channel, 0, juce::MPEValue::minValue());
    if (getNumPlayingNotes() > 0)
        releaseAllNotes(); // held by a sustain pedal: correctness first
    if (listenerToMute != nullptr)
        addListener (listenerToMute);
}

void ExoMPEInstrument::releaseSoundingNote (juce::MPEValue velocity)
{
    for (int i = getNumPlayingNotes(); --i >= 0;)
    {
        const auto note = getNote (i);
        if (note.initialNote == currentNote)
        {
            juce::MPEInstrument::noteOff (note.midiChannel, note.initialNote, velocity);
            return;
        }
    }
}

void ExoMPEInstrument::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    returnToHeldNote = false;

    if (const int held = heldNotes.indexOf (midiNoteNumber); held >= 0)
    {
        heldChannels.set (held, midiChannel);
    }
    else if (heldNotes.size() < maxHeldNotes)
    {
        heldNotes.add (midiNoteNumber);
        heldChannels.add (midiChannel);
    }

    const int n = heldNotes.size();

    if (monoMode)
    {
        lastNoteOnVelocity = velocity;
        if (n >= 2)
        {
            returnToHeldNote = samplesSinceNoteStart > 4096;
            // The new key replaces the sounding one; the same key again is JUCE's retrigger.
            if (currentNote != midiNoteNumber)
                releaseSoundingNote (velocity);
        }
        previousNote = currentNote != 0 ? currentNote : midiNoteNumber;
        currentNote = midiNoteNumber;
    }
    else
    {
        previousNote = currentNote != 0 ? currentNote : midiNoteNumber;
        currentNote = heldNotes.getFirst();
    }

    numHeldNotes = n;
    if (noteListener != nullptr)
        noteListener->noteStarted (n);

    juce::MPEInstrument::noteOn (midiChannel, midiNoteNumber, velocity);

    noteActive = true;
    if (alwaysReturnToHeldNote)
        returnToHeldNote = true;
}

void ExoMPEInstrument::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    if (! monoMode)
    {
        removeHeldNote (midiNoteNumber);
        if (heldNotes.isEmpty())
            noteActive = returnToHeldNote = false;
        juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);
        numHeldNotes = heldNotes.size();
        if (noteListener != nullptr)
            noteListener->noteEnded (numHeldNotes);
        return;
    }

    juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);

    removeHeldNote (midiNoteNumber);
    const int n = heldNotes.size();

    if (n == 0)
    {
        noteActive = returnToHeldNote = false;
        numHeldNotes = 0;
        if (noteListener != nullptr)
            noteListener->noteEnded (0);
        return;
    }

    const int last = heldNotes.getLast();
    if (returnToHeldNote && last != currentNote && midiNoteNumber == currentNote)
    {
        // The returned key is the sounding one from now on, so releasing a key that is not
        // sounding later on cannot bring it back a second time.
        currentNote = last;
        juce::MPEInstrument::noteOn (heldChannels.getLast(), last, lastNoteOnVelocity);
    }

    numHeldNotes = n;
    if (noteListener != nullptr)
        noteListener->noteEnded (n);
}

} // namespace corvane
