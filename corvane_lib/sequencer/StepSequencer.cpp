#include "StepSequencer.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
constexpr int midiChannel = 1;

juce::uint8 toMidiVelocity (float v, int lowest) noexcept
{
    // nearbyint rounds ties to even in the default rounding mode.
    return (juce::uint8) juce::jlimit (lowest, 127, (int) std::nearbyint (v * 127.0f));
}
} // namespace

StepSequencer::StepSequencer (SequencerSteps& sequenceToPlay) : sequence (sequenceToPlay)
{
    pressedNotes.reserve (maxHeldNotes);
    sortedNotes.reserve (maxHeldNotes);
    pendingNoteOffs.reserve (maxPendingNotes);
    cells.reserve (SequencerSteps::maxSteps);
    output.ensureSize (outputReserveBytes);

    sequence.addListener (this);
    stepsChanged();
}

StepSequencer::~StepSequencer()
{
    sequence.removeListener (this);
}

void StepSequencer::stepsChanged()
{
    // The sequence plays as it was saved.
    arpMode = sequence.arpMode.load();
    humanise = sequence.human.load();
}

//==============================================================================
void StepSequencer::setOn (bool shouldBeOn) noexcept
{
    forgetHeldNotes();
    endNotesAtBlockStart = false;

    // Whatever still sounds is ended at the very start of the next block.
    for (auto& n : pendingNoteOffs)
        n.offTime = 0;

    lastSyncedStep = -1;
    lastPlayedStep = -1;
    currentStep = retrigger ? 0 : freeRunStep;
    on = shouldBeOn;
}

void StepSequencer::setStepRate (double rateHz) noexcept
{
    if (! (rateHz > 0.0) || ! std::isfinite (rateHz))
        return;

    stepRate = rateHz;
    const auto length = std::trunc (sampleRate * 0.25 / rateHz + 0.4999);
    samplesPerStep = (int) juce::jlimit (1.0, (double) maxStepLength, length);
}

void StepSequencer::setStepCount (int count) noexcept
{
    stepCount = juce::jmax (1, count);
    currentStep %= stepCount;
    freeRunStep %= stepCount;
}

void StepSequencer::setSampleRate (double newRate) noexcept
{
    if (! (newRate > 0.0))
        return;
    sampleRate = newRate;
    setStepRate (stepRate);
}

int StepSequencer::getDisplayedStep() const noexcept
{
    return ! pressedNotes.empty() && lastPlayedStep >= 0 ? lastPlayedStep : currentStep - 1;
}

//==============================================================================
void StepSequencer::beginBlock (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& position) noexcept
{
    output.clear();

    // Keys released after the last block was played end its notes before anything else here.
    if (endNotesAtBlockStart)
    {
        endNotesAtBlockStart = false;
        for (auto& n : pendingNoteOffs)
            output.addEvent (juce::MidiMessage::noteOff (midiChannel, n.note, toMidiVelocity (n.velocity, 0)), 0);
        pendingNoteOffs.clear();
        output.addEvent (juce::MidiMessage::allNotesOff (midiChannel), 0);
    }

    blockLength = numSamples;
    blockProcessed = false;
    playedUpTo = 0;
    hostPlaying = position.isPlaying;
    hostTimeInSamples = position.timeInSamples;
}

void StepSequencer::forgetHeldNotes() noexcept
{
    pressedNotes.clear();
    sortedNotes.clear();
}

void StepSequencer::handleMidiEvent (juce::MidiMessage& message)
{
    const auto position = (int) message.getTimeStamp();

    if (! message.isNoteOn() && ! message.isNoteOff())
    {
        output.addEvent (message, position);
        return;
    }

    // Events at or after the block's end arrive once the block has been played; for the step
    // clock they happen at the start of the next block.
    const auto clockPosition = blockProcessed ? 0 : juce::jlimit (0, blockLength, position);
    if (! blockProcessed)
        advanceClockTo (clockPosition);

    const auto key = message.getNoteNumber();

    if (message.isNoteOn())
    {
        if ((int) pressedNotes.size() >= maxHeldNotes)
            return;

        pressedNotes.push_back (key);
        sortedNotes.insert (std::upper_bound (sortedNotes.begin(), sortedNotes.end(), key), key);

        if (pressedNotes.size() == 1)
        {
            if (retrigger)
            {
                currentStep = 0;
            }
            else
            {
                advanceFreeRunTo (clockPosition);
                currentStep = freeRunStep;
            }
            lastStepPosition = freeRunLastPosition = (juce::int64) clockPosition - samplesPerStep;
            lastSyncedStep = -1;
            lastPlayedStep = -1;
            phraseVelocity = (float) message.getVelocity() / 127.0f;
        }
        return;
    }

    const auto pressed = std::find (pressedNotes.begin(), pressedNotes.end(), key);
    if (pressed == pressedNotes.end())
        return;

    pressedNotes.erase (pressed);
    sortedNotes.erase (std::find (sortedNotes.begin(), sortedNotes.end(), key));

    if (pressedNotes.empty())
        addNoteOffs (position);
}

void StepSequencer::addNoteOffs (int samplePosition)
{
    // A release stamped at or after the block's end would be cut off with the block: for the
    // notes, as for the step clock, it happens at the start of the next one.
    if (blockProcessed)
    {
        endNotesAtBlockStart = true;
        return;
    }

    for (auto& n : pendingNoteOffs)
    {
        // A note whose own end comes first still ends there, as it would have by itself.
        const auto ownEnd = n.offTime;
        if (ownEnd < samplePosition)
            output.addEvent (juce::MidiMessage::noteOff (midiChannel, n.note, (juce::uint8) 0), juce::jmax (0, ownEnd));
        else
            output.addEvent (juce::MidiMessage::noteOff (midiChannel, n.note, toMidiVelocity (n.velocity, 0)), samplePosition);
    }
    pendingNoteOffs.clear();

    output.addEvent (juce::MidiMessage::allNotesOff (midiChannel), samplePosition);
}

void StepSequencer::flushNoteOffsInto (juce::MidiBuffer& midi)
{
    output.clear();
    for (auto& n : pendingNoteOffs)
        output.addEvent (juce::MidiMessage::noteOff (midiChannel, n.note, (juce::uint8) 0), 0);
    pendingNoteOffs.clear();

    for (const auto event : midi)
        output.addEvent (event.data, event.numBytes, event.samplePosition);

    midi.swapWith (output);
    output.clear();
}

//==============================================================================
void StepSequencer::processSequencer (juce::AudioPlayHead::CurrentPositionInfo& position, int numSamples, int)
{
    if (numSamples < 1)
        return;

    blockLength = numSamples;
    hostPlaying = position.isPlaying;
    hostTimeInSamples = position.timeInSamples;

    if (! retrigger)
    {
        // Runs silently so that a new phrase continues where the pattern would have been.
        advanceFreeRunTo (numSamples);
        freeRunLastPosition -= numSamples;
    }

    advanceClockTo (numSamples);
    lastStepPosition -= numSamples;

    if (pressedNotes.empty())
    {
        currentStep = retrigger ? 0 : freeRunStep;
        lastPlayedStep = -1;
    }

    endNotesDueInBlock (numSamples);
    blockProcessed = true;
}

void StepSequencer::advanceFreeRunTo (int t) noexcept
{
    for (auto p = freeRunLastPosition + samplesPerStep; p < t; p += samplesPerStep)
    {
        if (++freeRunStep >= stepCount)
            freeRunStep = 0;
        freeRunLastPosition = p;
    }
}

void StepSequencer::advanceClockTo (int t)
{
    if (t <= playedUpTo)
        return;

    if (! pressedNotes.empty())
    {
        if (hostPlaying && ! retrigger)
            playHostSynchronised (playedUpTo, t);
        else
            playOwnClock (playedUpTo, t);
    }
    playedUpTo = t;
}

void StepSequencer::playOwnClock (int from, int to)
{
    // The length is read after every step, so a speed change applies from the next boundary.
    // A clock left behind (after host-synchronised playing) resumes where this stretch starts.
    auto p = juce::jmax ((juce::int64) from, lastStepPosition + samplesPerStep);
    while (p < to)
    {
        lastStepPosition = p;
        addNoteOnsForStep ((int) p);
        advanceStep();
        p = lastStepPosition + samplesPerStep;
    }
}

void StepSequencer::playHostSynchronised (int from, int to)
{
    const auto length = (juce::int64) samplesPerStep;
    const auto period = (juce::int64) stepCount * length;

    // Jumps from step boundary to step boundary instead of testing every sample.
    for (juce::int64 i = from; i < to;)
    {
        // A pre-roll (negative song time) holds the first step until the song starts.
        const auto songTime = hostTimeInSamples + i;
        const auto s = songTime < 0 ? 0 : songTime % period;
        const auto step = (int) (s / length);
        currentStep = step;
        if (step != lastSyncedStep)
        {
            lastSyncedStep = step;
            lastStepPosition = i;
            addNoteOnsForStep ((int) i);
        }
        i += songTime < 0 ? -songTime + length : length - s % length;
    }
}

void StepSequencer::advanceStep() noexcept
{
    if (++currentStep >= stepCount)
        currentStep = 0;
}

int StepSequencer::chooseRoot() const noexcept
{
    const auto d = (int) pressedNotes.size();
    const auto c = juce::jmax (0, currentStep);

    switch (arpMode.load())
    {
        case arpUp:   return sortedNotes[(size_t) (c % d)];
        case arpDown: return sortedNotes[(size_t) (d - 1 - c % d)];
        case arpUpDown:
        {
            const auto f = c % (2 * d);
            return sortedNotes[(size_t) (f < d ? f : 2 * d - 1 - f)];
        }
        case arpDownUp:
        {
            const auto f = c % (2 * d);
            return sortedNotes[(size_t) (f < d ? d - 1 - f : f - d)];
        }
        default: return pressedNotes[(size_t) (c % d)];
    }
}

void StepSequencer::refreshCells() noexcept
{
    if (cellsValid && sequence.getRevision() == cellsRevision)
        return;

    // Never wait for the editor: while it holds the pattern, the previous copy plays on.
    const juce::ScopedTryLock tryLock (sequence.lock);
    if (! tryLock.isLocked())
        return;

    cells.clear();
    for (auto* s : sequence.steps)
    {
        if (cells.size() == cells.capacity())
            break;
        cells.push_back (*s);
    }
    cellsRevision = sequence.getRevision();
    cellsValid = true;
}

void StepSequencer::addNoteOnsForStep (int samplePosition)
{
    lastPlayedStep = currentStep;
    refreshCells();
    if (pressedNotes.empty())
        return;

    const auto root = chooseRoot();
    const auto length = (float) samplesPerStep;

    for (auto& cell : cells)
    {
        if (cell.column != currentStep)
            continue;

        auto gain = 1.0f;
        if (humanise)
        {
            const auto x = (juce::uint32) random.nextInt();
            const auto unit = (float) x / 4294967296.0f;
            gain = unit == 1.0f ? 1.0f : 0.8f + (float) x * 4.65661294e-11f;
        }

        const auto note = (juce::int64) root + 12 * octave - cell.row;
        if (note < 1 || note > 127)
            continue;

        // A note the player cannot keep track of would never end, so it is not started.
        if ((int) pendingNoteOffs.size() >= maxPendingNotes)
            continue;

        // The same note still sounding from an earlier step ends first; its own later note-off
        // would otherwise cut this one short.
        for (auto it = pendingNoteOffs.begin(); it != pendingNoteOffs.end();)
        {
            if (it->note == (int) note)
            {
                output.addEvent (juce::MidiMessage::noteOff (midiChannel, it->note, (juce::uint8) 0),
                                 juce::jlimit (0, samplePosition, it->offTime));
                it = pendingNoteOffs.erase (it);
            }
            else
            {
                ++it;
            }
        }

        const auto velocity = phraseVelocity * gain;
        cell.note = (int) note;
        cell.onTime = samplePosition;
        cell.offTime = samplePosition + (int) (length * (cell.length * 0.95f));
        cell.velocity = velocity;

        // Velocity 0 would be read as a note-off.
        output.addEvent (juce::MidiMessage::noteOn (midiChannel, cell.note, toMidiVelocity (velocity, 1)), samplePosition);
        pendingNoteOffs.push_back (cell);
    }
}

void StepSequencer::endNotesDueInBlock (int numSamples)
{
    // Notes that started in this block and end in it are ended here too, not a block late.
    for (auto it = pendingNoteOffs.begin(); it != pendingNoteOffs.end();)
    {
        if (it->offTime < numSamples)
        {
            output.addEvent (juce::MidiMessage::noteOff (midiChannel, it->note, (juce::uint8) 0), juce::jmax (0, it->offTime));
            it = pendingNoteOffs.erase (it);
        }
        else
        {
            it->offTime -= numSamples;
            ++it;
        }
    }
}

} // namespace corvane
