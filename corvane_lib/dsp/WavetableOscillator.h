#pragma once

#include "Oscillator.h"
#include "Wavetable.h"

#include <optional>

namespace corvane
{
/** Reads a Wavetable as one cycle of `length` samples with linear interpolation, wrapping from
    the last sample to the first. Tables shorter than 2 samples give silence.

    A note whose harmonics would pass Nyquist reads the table's band-limited versions instead,
    blended by pitch so that the tone changes smoothly as the note moves; notes whose harmonics
    all stay well below Nyquist read the table itself (or, when the table is too short for its
    own harmonics, a finer copy of it). */
class WavetableOscillator : public Oscillator
{
public:
    WavetableOscillator();

    using Oscillator::process;
    float process() override;
    /** numSamples samples at the current pitch, as many process() calls would give them; fastest
        inside a BlockRead. */
    void processRun (float* out, int numSamples) noexcept;
    /** numSamples samples, sample k at increments[k], as setting each increment and calling
        process() would give them: a gliding note. Runs of one increment go to processRun(); the
        rest reads its bands per sample but its tables in vector passes. Inside a BlockRead. */
    void processIncrements (float* out, const double* increments, int numSamples) noexcept;
    /** Also restarts the 50 ms output-gain ramp at its target. */
    void setSampleRate (double newSampleRate) override;

    /** Not owned; may be null. Attach from the message thread; safe while the audio thread runs. */
    virtual void setWavetable (Wavetable* newTable);
    Wavetable* getWavetable() const noexcept { return table.load(); }

    /** Ramped over 50 ms; non-finite gains are ignored. */
    void setOutputGain (float gain) noexcept;

    /** Holds the oscillator's current table for one block on the audio thread, so the per-sample
        reads inside it skip the reader bookkeeping (two atomic operations a sample). */
    class BlockRead
    {
    public:
        explicit BlockRead (WavetableOscillator& oscillator) noexcept;
        ~BlockRead();

        BlockRead (const BlockRead&) = delete;
        BlockRead& operator= (const BlockRead&) = delete;

    private:
        WavetableOscillator& osc;
        std::optional<Wavetable::Reader> reader;
    };

    /** Advances the phase and the output-gain ramp by n samples without reading the table,
        leaving both exactly where n process() calls would. Returns false when those calls would
        have found no readable table (and so moved nothing). */
    bool advanceWithoutOutput (int numSamples) noexcept;

    /** The table length advanceWithoutOutput() would find now, or -1 without a table: from 2 on,
        it moves the phase. */
    int unreadTableLength() const noexcept
    {
        if (heldData != nullptr)
            return heldSize;
        const auto* t = table.load();
        return t != nullptr ? t->getPublishedLength() : -1;
    }

    /** Moves the phase n samples on as advanceWithoutOutput() does over a readable table, without
        looking at the table: for steps counted earlier, each while a table was readable. */
    void advanceUnreadPhase (int numSamples) noexcept { phase = unreadSteps.advance (phase, increment, numSamples); }

    /** What process() read (before its output gain) at a phase with a polarity, read again
        without moving anything: for a caller that skipped a read nobody needed then. Only for
        oscillators that are not band-limited, whose reads do not depend on the pitch. */
    double valueAt (double atPhase, bool asBipolar) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;
    /** Output -1..1 when set, 0..1 otherwise. */
    bool bipolar = false;
    /** Audio oscillators play band-limited versions at high pitches; a modulation source keeps
        its shape exactly at every rate, so LFOs turn this off. */
    bool bandLimited = true;
    int lastIndex = Wavetable::defaultSize - 1;

private:
    /** Which versions of the table a note reads, and how much of the richer one. */
    struct Band
    {
        const float* richer = nullptr;
        int richerSize = 0;
        const float* plainer = nullptr;
        int plainerSize = 0;
        double richerWeight = 1.0;
    };

    /** Advances the phase and reads the table, already mapped to the output polarity. */
    bool nextValue (double& value) noexcept;
    bool readTable (const float* data, int size, const Wavetable::BandLimitedLevels& levels, double& value) noexcept;
    /** The table's value at a phase, mapped to a polarity (size must be 2 or more). */
    double mappedValue (const float* data, int size, const Wavetable::BandLimitedLevels& levels, double atPhase,
                        bool asBipolar) noexcept;
    /** A band's value at a phase, mapped to a polarity. */
    static double bandValue (const Band& band, double atPhase, bool asBipolar) noexcept;
    static void bandValues (const Band& band, const double* phases, double* values, int n, bool asBipolar) noexcept;
    /** bandValue() of one band's versions, with each phase's own richer weight. */
    static void weightedBandValues (const Band& versions, const double* weights, const double* phases, double* values,
                                    int n, bool asBipolar) noexcept;
    /** Samples [0, n) of a stretch whose increments move, n ≤ piece. */
    void processGlide (float* out, const double* increments, int n) noexcept;
    /** Samples whose phases and values a read keeps on the stack at a time. */
    static constexpr int piece = 64;
    /** A run of one increment at least this long takes processRun()'s vector phases. */
    static constexpr int shortestSteadyRun = 4;
    /** The versions for the current increment; recomputed only when the pitch or table moved. */
    const Band& bandFor (const float* data, int size, const Wavetable::BandLimitedLevels& levels) noexcept;

    std::atomic<Wavetable*> table { nullptr };
    const float* heldData = nullptr;
    int heldSize = 0;
    const Wavetable::BandLimitedLevels* heldLevels = nullptr;
    Band band;
    std::uint64_t bandSerial = 0;
    bool bandWasLimited = true;
    double bandIncrement = 0.0;
    /** Moves the phase of blocks nobody reads. */
    PhaseJumper unreadSteps;
};

} // namespace corvane
