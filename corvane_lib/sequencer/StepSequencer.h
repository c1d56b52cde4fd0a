#pragma once

#include "SequencerSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace corvane
{
/** Plays the sequence in place of the incoming notes: held keys choose the root (arpeggiated
    when several are held), the grid supplies notes relative to it.

    Audio thread: beginBlock, handleMidiEvent for each event in time order, processSequencer once,
    then the caller swaps its MIDI with output. Steps due before a key event are played before the
    event applies, so the notes never depend on how the host cuts its blocks. Settings (setOn, setStepRate, setStepCount, setSampleRate)
    are changed between blocks, under the processor's callback lock. Arpeggio mode, humanise and
    retrigger are atomics and may change at any time. */
class StepSequencer : public SequencerSteps::Listener
{
public:
    enum ArpMode { arpPlayed = 1, arpUp = 2, arpDown = 3, arpUpDown = 4, arpDownUp = 5 };

    static constexpr int maxHeldNotes = 256;
    static constexpr int maxPendingNotes = 512;
    static constexpr int maxStepLength = 1 << 26;
    static constexpr int outputReserveBytes = 6000;

    explicit StepSequencer (SequencerSteps& sequenceToPlay);
    ~StepSequencer() override;

    //== audio thread ========================================================
    void beginBlock (int numSamples, const juce::AudioPlayHead::CurrentPositionInfo& position) noexcept;
    /** One incoming event; its time stamp is its sample position in the block. */
    void handleMidiEvent (juce::MidiMessage& message);
    void processSequencer (juce::AudioPlayHead::CurrentPositionInfo& position, int numSamples, int = 0);
    /** Note-offs for notes the sequencer started and has not ended yet (after it was switched off),
        placed at sample 0 ahead of everything in midi. */
    void flushNoteOffsInto (juce::MidiBuffer& midi);
    bool hasPendingNoteOffs() const noexcept { return ! pendingNoteOffs.empty(); }

    /** The step the panel shows as running: the one that sounded last while a phrase plays. */
    int getDisplayedStep() const noexcept;

    //== settings ============================================================
    /** Switching either way forgets the held keys; notes still sounding are ended at the start
        of the next block, whether or not the sequencer is on by then. */
    void setOn (bool shouldBeOn) noexcept;
    bool isOn() const noexcept { return on; }
    /** The step length follows a rate in Hz: a step lasts a quarter of its period. */
    void setStepRate (double rateHz) noexcept;
    void setStepCount (int count) noexcept;
    /** Keeps the step's duration in time, not in samples. */
    void setSampleRate (double newRate) noexcept;

    void stepsChanged() override;

    //== state (read by tests and the panel) =================================
    int getSamplesPerStep() const noexcept { return samplesPerStep; }
    int getCurrentStep() const noexcept { return currentStep; }
    int getStepCount() const noexcept { return stepCount; }
    int getNumHeldNotes() const noexcept { return (int) pressedNotes.size(); }

    int octave = 2;
    std::atomic<bool> humanise { false };
    std::atomic<bool> retrigger { true };
    std::atomic<int> arpMode { 0 };
    juce::MidiBuffer output;

private:
    void addNoteOnsForStep (int samplePosition);
    void endNotesDueInBlock (int numSamples);
    void addNoteOffs (int samplePosition);
    void advanceStep() noexcept;
    int chooseRoot() const noexcept;
    void refreshCells() noexcept;
    void forgetHeldNotes() noexcept;
    /** Plays every step due before sample t of the block. */
    void advanceClockTo (int t);
    void advanceFreeRunTo (int t) noexcept;
    void playHostSynchronised (int from, int to);
    void playOwnClock (int from, int to);

    SequencerSteps& sequence;
    juce::Random random;

    // Held keys twice over: in the order pressed, and ascending, so that a mode change while keys
    // are held simply reads the other list. All lists are reserved up front and never grow or
    // shrink on the audio thread (std::vector keeps its capacity on erase and clear).
    std::vector<int> pressedNotes, sortedNotes;
    float phraseVelocity = 0.0f;

    std::vector<SequencerStep> pendingNoteOffs;
    std::vector<SequencerStep> cells;   // the audio thread's copy of the pattern
    juce::uint32 cellsRevision = 0;
    bool cellsValid = false;

    bool on = false;
    juce::int64 lastStepPosition = 0;
    juce::int64 freeRunLastPosition = 0;
    int currentStep = 0;
    int stepCount = 16;
    int freeRunStep = 0;
    int lastSyncedStep = -1;
    int lastPlayedStep = -1;
    double sampleRate = 44100.0;
    double stepRate = 0.0;
    int samplesPerStep = 22050;
    int blockLength = 0;
    bool blockProcessed = false;
    /** The last key went up after the block was played: its notes end as the next block starts. */
    bool endNotesAtBlockStart = false;
    int playedUpTo = 0;
    bool hostPlaying = false;
    juce::int64 hostTimeInSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSequencer)
};

} // namespace corvane
