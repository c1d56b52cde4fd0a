#pragma once

#include "AudioComponent.h"

#include <cmath>
#include <limits>

namespace corvane
{
/** Phase-accumulating generator. Callers set `frequency` and call updateIncrement() when the
    pitch moves. Phase and increment are doubles: a float phase stalls for slow LFOs at high
    sample rates. */
class Oscillator : public AudioComponent
{
public:
    Oscillator() = default;

    using AudioComponent::process;
    /** Fills the block with generated samples (the base would feed them through process(float)). */
    void process (float* samples, int numSamples) override;
    /** Ignores unusable rates. */
    void setSampleRate (double newSampleRate) override;

    /** increment = frequency / rateForIncrement, limited to +-0.5 cycles per sample; a
        non-finite frequency stops the phase. Inline: a gliding note retunes every sample. */
    void updateIncrement() noexcept { increment = incrementFor (frequency, rateForIncrement); }

    /** The increment updateIncrement() sets for a frequency at a rate; for callers that step a
        phase themselves while its frequency moves from sample to sample. */
    static double incrementFor (double hz, double rate) noexcept
    {
        const double inc = hz / rate;
        return std::isfinite (inc) ? juce::jlimit (-0.5, 0.5, inc) : 0.0;
    }

    void setFrequency (double hz)
    {
        frequency = hz;
        updateIncrement();
    }

    /** Sets the phase now, wrapped into [0, 1). */
    void setPhase (double newPhase) noexcept { phase = wrapPhase (newPhase); }
    /** Returns to startPhase. */
    void restart() noexcept { phase = wrapPhase (startPhase); }

    static double wrapPhase (double p) noexcept;

    /** The phase one sample on: what advancePhase() does, for callers that step many
        oscillators' phases together. */
    static double nextPhase (double p, double increment) noexcept
    {
        p += increment;
        if (p >= 1.0)
            p -= 1.0;
        else if (p < 0.0)
            p += 1.0;

        if (! (p >= 0.0 && p < 1.0))
            p = wrapPhase (p);
        return p;
    }

    /** The phase `steps` samples on: exactly what that many nextPhase() calls give, in a few
        operations per binade crossed instead of one step per sample. */
    static double phaseAfter (double p, double increment, int steps) noexcept;

    /** A stretch of phases [bottom, last] in which every step adds exactly `step`. */
    struct PhaseRun
    {
        double bottom = std::numeric_limits<double>::infinity(), last = -1.0, step = 0.0;
        /** The n steps from p (inside the stretch) all stay inside it. */
        bool holds (double p, double n) const noexcept { return p + n * step <= last; }
        /** How many of `steps` steps from p (inside the stretch) stay inside it. */
        int stepsInside (double p, int steps) const noexcept;
    };
    /** The stretch p lies in, when it has one. */
    static bool findRun (double p, double increment, PhaseRun& run) noexcept;

    /** The phases of n steps from p, written to phases[0 … n): exactly what n nextPhase()
        calls give, but inside a stretch of equal steps as p + k · step, which runs as one vector
        pass instead of a chain of dependent additions. Returns the last phase. */
    static double stepPhases (double p, double increment, double* phases, int n) noexcept;

    /** phaseAfter() for one phase moved block after block: the stretch the phase is in is kept,
        so a block inside it costs one multiply-add. */
    struct PhaseJumper
    {
        /** Inline while the phase stays in the stretch it was last in: a resting effect calls
            this for each of its LFOs every block. */
        double advance (double p, double increment, int steps) noexcept
        {
            if (increment == runIncrement && p >= run.bottom && run.holds (p, (double) steps))
                return p + steps * run.step;
            return advanceToAnotherRun (p, increment, steps);
        }

    private:
        double advanceToAnotherRun (double p, double increment, int steps) noexcept;

        double runIncrement = -1.0;
        PhaseRun run;
    };

    const double twoPi = juce::MathConstants<double>::twoPi;
    double increment = 440.0 / 44100.0;
    /** Note number last used to set the frequency; written by callers. */
    float notePitch = 0.0f;
    double phase = 0.0;
    double startPhase = 0.0;
    double frequency = 440.0;
    double rateForIncrement = 44100.0;

protected:
    /** Advances and wraps the phase; tolerates callers writing any value into `phase`. */
    void advancePhase() noexcept { phase = nextPhase (phase, increment); }
};

} // namespace corvane
