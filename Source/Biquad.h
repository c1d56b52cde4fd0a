#pragma once

#include <array>
#include <atomic>
#include <cmath>

/** Second-order section designed with the RBJ Audio EQ Cookbook formulas, run in transposed
    direct form II in double precision with one pair of memories per channel.

    The design values may be set from any thread; the audio thread recomputes the coefficients at
    the start of every block, and the response display computes its own copy, so neither ever
    reads coefficients the other is writing. */
class Biquad
{
public:
    enum Type : unsigned int { lowpass = 0, highpass, lowShelf, highShelf, bandpass, notch, peaking };

    static constexpr int maxResponsePoints = 4096;

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    };

    /** Types above 6 design a low-pass. Q is in octaves for band-pass and notch. */
    void setType (unsigned int t) noexcept { type.store (t); }
    void setQ (double newQ) noexcept;
    void setFrequency (double hz) noexcept;
    void setGainDb (double db) noexcept;
    void setSampleRate (double rate) noexcept;

    unsigned int getType() const noexcept { return type.load(); }
    double getQ() const noexcept { return q.load(); }
    double getFrequency() const noexcept { return frequency.load(); }
    double getGainDb() const noexcept { return gainDb.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** The cookbook design for the current settings, normalised so that a0 is 1. */
    Coefficients design() const noexcept;

    /** Stores design() in b0 … a2 (audio thread, or while no block runs). */
    void updateCoefficents() noexcept;

    /** Brings the coefficients up to the current settings, then filters in place; right may be
        null for mono. */
    void process (float* left, float* right, int numSamples) noexcept;
    /** process() on each of count sections in turn, in one pass; in stereo each section hands
        the next its output unrounded, in double precision. */
    static void processInSeries (Biquad* sections, int count, float* left, float* right, int numSamples) noexcept;

    /** Magnitude in dB at numPoints log-spaced frequencies from low to high, both included,
        written into `response` (at most 4096 points). Message thread. */
    float* getFrequencyResponse (unsigned int responseRate, unsigned int numPoints, double lowFrequency,
                                 double highFrequency) noexcept;

    /** Clears both channels' memories. */
    void clear() noexcept { s1Left = s2Left = s1Right = s2Right = 0.0; }
    /** Both channels' memories hold exactly 0; asked without a branch per memory. */
    bool isEmpty() const noexcept { return (s1Left == 0.0) & (s2Left == 0.0) & (s1Right == 0.0) & (s2Right == 0.0); }
    /** True when both channels' memories lie strictly under the floor in magnitude. */
    bool isUnder (double floor) const noexcept
    {
        return (std::abs (s1Left) < floor) & (std::abs (s2Left) < floor) & (std::abs (s1Right) < floor)
             & (std::abs (s2Right) < floor);
    }

    std::array<float, maxResponsePoints> response {};
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    double s1Left = 0.0, s2Left = 0.0, s1Right = 0.0, s2Right = 0.0;

private:
    /** Everything the design depends on, read once. */
    struct Settings
    {
        double rate = 0.0, frequency = 0.0, q = 0.0, gainDb = 0.0;
        unsigned int type = 0;
        bool operator== (const Settings& o) const noexcept
        {
            return rate == o.rate && frequency == o.frequency && q == o.q && gainDb == o.gainDb && type == o.type;
        }
    };
    Settings currentSettings() const noexcept;
    static Coefficients design (const Settings& settings) noexcept;
    void store (const Settings& settings) noexcept;

    void step (double in, double& s1, double& s2, float& out) const noexcept;
    static void keepFinite (float& out, double& s1, double& s2) noexcept;
    static void flushTiny (double& s1, double& s2) noexcept;
    void filterChannel (float* samples, int numSamples, double& s1, double& s2) const noexcept;
    template <int count>
    static void filterStereo (Biquad* sections, float* left, float* right, int numSamples) noexcept;
    void bringUpToDate() noexcept;

    std::atomic<unsigned int> type { peaking };
    std::atomic<double> q { 0.5 };
    std::atomic<double> frequency { 1000.0 };
    std::atomic<double> gainDb { 0.0 };
    std::atomic<double> sampleRate { 44100.0 };
    /** The settings b0 … a2 were designed for: the design is a function of them alone, so a block
        whose settings are the same keeps its coefficients instead of redoing the cosine and power.
        Its rate of 0, which no real setting has, means nothing was designed yet. */
    Settings designedFor;
};
