/*
 * Tests the wavetable oscillator, the shape LFOs, MultiLFO and Oscillator's static phase helpers.
 * A fixture loads a single cycle into a Wavetable, attaches the oscillator and makes it bipolar;
 * tests then either read one phase with the frequency at zero or render runs of samples. The
 * checks cover pitch at many sample rates, linear interpolation with wrap-around, unipolar
 * mapping, the output-gain ramp, silence from unusable tables, bounded output under absurd input,
 * and precision at slow rates. They also measure aliasing in bright tables with a windowed FFT,
 * check plain table reads when nothing needs band limiting, and check that every phase jump lands
 * on exactly the double that single steps reach.
 */
#include "SignalMeasure.h"

#include "corvane_lib/dsp/FFT.h"
#include "corvane_lib/dsp/MultiLFO.h"
#include "corvane_lib/dsp/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using testsupport::measureFrequency;

namespace
{
/** A bipolar oscillator on its own table. */
struct TableOscillator : ::testing::Test
{
    // Sets the rate after attaching the table. The default of 44100 is also the rate the
    // absurd-input test expects to survive invalid rates.
    void use (const std::vector<float>& samples, double sampleRate = 44100.0)
    {
        table.updateTableWithWaveform (samples.data(), (int) samples.size());
        osc.setWavetable (&table);
        osc.setSampleRate (sampleRate);
        osc.bipolar = true;
    }

    /** Reads the table at a phase without moving it. */
    float readAt (double phase)
    {
        // A zero frequency means a zero increment, so the read lands on the phase just set whether
        // the oscillator advances before or after reading.
        osc.setFrequency (0.0);
        osc.setPhase (phase);
        return osc.process();
    }

    std::vector<float> render (int n)
    {
        std::vector<float> out ((size_t) n);
        for (auto& s : out)
            s = osc.process();
        return out;
    }

    corvane::Wavetable table { "osc1Wave" };
    corvane::WavetableOscillator osc;
};
} // namespace

TEST_F (TableOscillator, PlaysTheRequestedFrequencyAtEverySampleRate)
{
    // A 2048-sample sine cycle, so the frequency measurement sees a clean sinusoid.
    use (testsupport::sineCycle (2048));

    struct Case { double sampleRate, frequency; };
    // One second is rendered at each rate, and the tolerance is relative: 440 Hz must measure
    // within 0.044 Hz.
    for (auto c : { Case { 22050.0, 55.0 }, Case { 44100.0, 440.0 }, Case { 48000.0, 1000.0 },
                    Case { 96000.0, 31.0 }, Case { 192000.0, 7040.0 } })
    {
        osc.setSampleRate (c.sampleRate);
        osc.setFrequency (c.frequency);
        const auto out = render ((int) c.sampleRate);
        EXPECT_NEAR (measureFrequency (out, c.sampleRate), c.frequency, c.frequency * 1e-4)
            << c.sampleRate << " Hz rate";
    }
}

TEST_F (TableOscillator, InterpolatesLinearlyAndWrapsFromLastSampleToFirst)
{
    // With four samples, phase p reads index 4p. For example 0.3125 gives 1.25, so 1 + 0.25 * (0 -
    // 1) = 0.75, and 0.96875 gives 3.875, which reads between the last sample and the first: -1 +
    // 0.875 * (0 - (-1)) = -0.125.
    use ({ 0.0f, 1.0f, 0.0f, -1.0f });

    struct Case { double phase; float expected; };
    for (auto c : { Case { 0.0, 0.0f }, Case { 0.125, 0.5f }, Case { 0.25, 1.0f }, Case { 0.3125, 0.75f },
                    Case { 0.375, 0.5f }, Case { 0.75, -1.0f }, Case { 0.875, -0.5f }, Case { 0.96875, -0.125f } })
        EXPECT_FLOAT_EQ (readAt (c.phase), c.expected) << "phase " << c.phase;
}

TEST_F (TableOscillator, UnipolarMapsTheTableIntoZeroToOne)
{
    // Unipolar output is (t + 1) / 2: -0.6 becomes 0.2, 1 becomes 1 and -1 (index 2, phase 0.5)
    // becomes 0.
    use ({ -0.6f, 1.0f, -1.0f, 0.2f });
    EXPECT_FLOAT_EQ (readAt (0.0), -0.6f);

    osc.bipolar = false;
    EXPECT_FLOAT_EQ (readAt (0.0), 0.2f);      // (t[0] + 1) / 2
    EXPECT_FLOAT_EQ (readAt (0.25), 1.0f);
    EXPECT_FLOAT_EQ (readAt (0.5), 0.0f);
}

TEST_F (TableOscillator, OutputGainRampsOverFiftyMilliseconds)
{
    // A constant table of 1 makes each output sample equal the current gain. The gain falls from 1
    // to 0 over 0.05 * 48000 = 2400 samples, so sample 1199 sits halfway at 0.5 and sample 2399
    // reaches 0.
    use (std::vector<float> (64, 1.0f), 48000.0);
    osc.setOutputGain (0.0f);

    const auto out = render (2401);
    EXPECT_GT (out[2398], 0.0f);
    EXPECT_NEAR (out[1199], 0.5f, 1e-3f);
    EXPECT_EQ (out[2399], 0.0f); // floor (0.05 * 48000) = 2400 steps
    EXPECT_EQ (out[2400], 0.0f);
}

TEST_F (TableOscillator, ShortMissingOrDetachedTablesAreSilent)
{
    // A one-sample table plays as silence, and so does a detached table.
    use ({ 0.9f });
    osc.setFrequency (100.0);
    for (float s : render (16))
        EXPECT_EQ (s, 0.0f);

    osc.setWavetable (nullptr);
    EXPECT_EQ (osc.process(), 0.0f);
}

TEST_F (TableOscillator, AbsurdInputNeverProducesNonFiniteOrOutOfRangeOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The table holds NaN, both infinities and 1e30, and every output must still be finite and
    // within ±1.
    use ({ 0.5f, nan, inf, -inf, 1e30f, -0.5f });

    for (double f : { std::nan (""), HUGE_VAL, -HUGE_VAL, 1e12, -440.0, 44100.0, 0.0 })
    {
        osc.setFrequency (f);
        // With frequency 0 the phase never moves, so the NaN phase has to be corrected, not
        // stepped past; every other case starts from 7.5, outside [0, 1).
        osc.phase = (f == 0.0) ? std::nan ("") : 7.5; // callers may write the phase directly
        for (float s : render (256))
        {
            ASSERT_TRUE (std::isfinite (s)) << f;
            ASSERT_LE (std::abs (s), 1.0f) << f;
        }
        EXPECT_TRUE (osc.phase >= 0.0 && osc.phase < 1.0) << f;
    }

    // Neither rate is usable, so the rate used for increments stays at the 44100 that use() set.
    osc.setSampleRate (0.0);
    osc.setSampleRate (std::nan (""));
    EXPECT_EQ (osc.rateForIncrement, 44100.0);
}

TEST_F (TableOscillator, SlowLfoRateHoldsAtHighSampleRates)
{
    // 0.02 Hz at 192 kHz: an increment a float phase near 1 could not represent.
    use (testsupport::sineCycle (256), 192000.0);
    // The increment is about 1.04e-7 per sample, under two steps of float spacing just below 1
    // (about 6e-8). After two seconds the phase must reach 0.9 + 2 * 0.02 = 0.94.
    osc.setFrequency (0.02);
    osc.setPhase (0.9);
    const int n = 192000 * 2;
    for (int i = 0; i < n; ++i)
        osc.process();
    EXPECT_NEAR (osc.phase, 0.9 + 0.04, 1e-6);
}

//==============================================================================
namespace
{
// MIDI note to Hz with note 69 at 440 Hz; note 96 is about 2093 Hz.
double midiHz (double note) { return 440.0 * std::exp2 ((note - 69.0) / 12.0); }

// Builds one cycle by summing harmonics 1 to harmonics with the given amplitudes, then scales it
// so its largest magnitude is 0.9.
std::vector<float> cycleOf (int length, const std::function<double (int)>& amplitude, int harmonics)
{
    std::vector<float> t ((size_t) length);
    for (int k = 0; k < length; ++k)
    {
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += amplitude (h) * std::sin (2.0 * M_PI * h * k / length);
        t[(size_t) k] = (float) v;
    }
    // The element with the largest magnitude may be negative, hence the abs when dividing.
    const float peak = *std::max_element (t.begin(), t.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    for (auto& v : t)
        v = 0.9f * v / std::abs (peak);
    return t;
}

/** Power away from the note's harmonics against the power on them, in dB (windowed spectrum). */
double aliasingDb (const std::vector<float>& x, double frequency, double sampleRate)
{
    const int n = (int) x.size();
    std::vector<double> re ((size_t) n), im ((size_t) n, 0.0);
    for (int k = 0; k < n; ++k)
    {
        // 4-term Blackman-Harris: side lobes 92 dB down.
        const double p = 2.0 * M_PI * k / n;
        re[(size_t) k] = x[(size_t) k] * (0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p));
    }
    // Transforms in place: re and im hold the spectrum afterwards.
    corvane::fft (n, re.data(), im.data());

    // With 32768 samples at 44100 Hz a bin is about 1.35 Hz wide.
    const double binHz = sampleRate / n;
    double on = 0.0, off = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        const double hz = k * binHz;
        // The nearest multiple of the note's frequency, the harmonic this bin could belong to.
        const double nearest = std::round (hz / frequency) * frequency;
        const double power = re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
        // Six bins on each side cover the window's main lobe around every harmonic, so only power
        // clearly between harmonics counts as aliasing.
        if (std::abs (hz - nearest) > 6.0 * binHz)
            off += power;
        else if (nearest > 0.0) // the bins around DC count for neither
            on += power;
    }
    // Off-harmonic power over on-harmonic power; the test needs it below -60 dB.
    return 10.0 * std::log10 (off / on);
}
} // namespace

/** Bright tables played high: whatever would pass Nyquist is left out, so nothing folds back
    into the audible band, at any pitch up to MIDI 96. */
TEST_F (TableOscillator, BrightTablesDoNotAliasUpToMidi96)
{
    struct Table { const char* name; std::vector<float> cycle; };
    // A saw, a cycle with formant peaks near harmonics 22 and 60 over a 0.05 / h tail up to
    // harmonic 400, and a saw whose length of 600 is not a power of two.
    const Table tables[] = {
        { "saw", testsupport::sawCycle (2048) },
        { "formant", cycleOf (2048, [] (int h) { return std::exp (-std::pow ((h - 22) / 4.0, 2.0))
                                                        + 0.7 * std::exp (-std::pow ((h - 60) / 8.0, 2.0)) + 0.05 / h; }, 400) },
        { "odd-sized saw", testsupport::sawCycle (600) },
    };

    constexpr double rate = 44100.0;
    for (const auto& t : tables)
    {
        use (t.cycle, rate);
        // Fractional notes put harmonics between the ones the integer notes produce.
        for (double note : { 24.0, 36.0, 48.0, 60.0, 72.0, 78.0, 81.5, 84.0, 90.0, 93.3, 96.0 })
        {
            osc.setFrequency (midiHz (note));
            const auto out = render (1 << 15);
            EXPECT_LT (aliasingDb (out, midiHz (note), rate), -60.0) << t.name << " at MIDI " << note;
        }
    }
}

/** Notes with room below Nyquist for every harmonic of the table, and an LFO (a modulation
    source, not band-limited) at any rate, read the table itself. */
TEST_F (TableOscillator, NotesWithAllHarmonicsWellBelowNyquistAndLfosReadTheTableItself)
{
    struct Case { const char* what; std::vector<float> cycle; double note; bool bandLimited; };
    // Twelve harmonics at 1/h: even at MIDI 84 (about 1047 Hz) the top harmonic sits near 12.6
    // kHz, well under the 22.05 kHz Nyquist.
    const auto gentle = cycleOf (2048, [] (int h) { return 1.0 / h; }, 12);
    // The square has odd harmonics up to 999 at MIDI 100 (about 2637 Hz), far past Nyquist, but
    // bandLimited is false, so the raw table must still be read.
    const Case cases[] = {
        { "low note", gentle, 24.0, true }, { "middle note", gentle, 60.0, true }, { "high note", gentle, 84.0, true },
        { "square LFO at a fast rate", cycleOf (2048, [] (int h) { return h % 2 ? 1.0 / h : 0.0; }, 1000), 100.0, false },
    };

    for (const auto& c : cases)
    {
        const auto& cycle = c.cycle;
        use (cycle, 44100.0);
        osc.bandLimited = c.bandLimited;
        const double note = c.note;
        osc.setFrequency (midiHz (note));
        osc.setPhase (0.0);
        // Mirrors the oscillator in doubles: advance by its increment first, wrap, then
        // interpolate linearly between index i and (i + 1) % 2048.
        double phase = 0.0;
        for (int k = 0; k < 4000; ++k)
        {
            phase += osc.increment;
            if (phase >= 1.0)
                phase -= 1.0;
            const double x = phase * 2048.0;
            // Rounding can make x reach 2048 exactly; the min keeps i on the last sample.
            const int i = std::min ((int) x, 2047);
            const double expected = cycle[(size_t) i] + ((double) cycle[(size_t) ((i + 1) % 2048)] - cycle[(size_t) i]) * (x - i);
            ASSERT_NEAR (osc.process(), expected, 1.0e-6) << c.what << ", sample " << k;
        }
    }
}

//==============================================================================
TEST (ShapeLFOs, OneCycleInEighths)
{
    corvane::SineLFO sine;
    corvane::TriangleLFO triangle;
    corvane::SquareLFO square;
    corvane::SawLFO saw;
    // The expected sine values are -sin(2πp), so the sine falls first.
    const float r = std::sqrt (0.5f);

    struct Case { const char* name; corvane::Oscillator* osc; std::vector<float> expected; float tolerance; };
    // Samples at phases 1/8 ... 8/8 (the phase advances before each output).
    const Case cases[] = {
        { "sine", &sine, { -r, -1, -r, 0, r, 1, r, 0 }, 2e-3f },
        { "triangle", &triangle, { 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0 }, 1e-6f },
        { "square", &square, { 1, 1, 1, 1, -1, -1, -1, 1 }, 0.0f },
        { "saw", &saw, { 0.75f, 0.5f, 0.25f, 0, -0.25f, -0.5f, -0.75f, 1 }, 1e-6f },
    };

    for (const auto& c : cases)
    {
        // At 1000 Hz and 8000 Hz the increment is 1/8, so eight outputs cover one cycle at phases
        // 1/8 to 8/8.
        c.osc->setSampleRate (8000.0);
        c.osc->setFrequency (1000.0);
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR (c.osc->process(), c.expected[k], c.tolerance) << c.name << " step " << k;
    }
}

TEST (ShapeLFOs, SineStartsAtZeroAndFallsFirst)
{
    corvane::SineLFO sine;
    sine.setSampleRate (48000.0);
    sine.setFrequency (1.0);
    // At 1 Hz and 48 kHz, the first output is at phase 1/48000, about -1.3e-4, so it lies just
    // below zero.
    const float first = sine.process();
    EXPECT_LT (first, 0.0f);
    EXPECT_GT (first, -1e-3f);
}

TEST (MultiLFO, RunsTheSineAtItsRateInBothProcessingForms)
{
    corvane::MultiLFO lfo;
    lfo.setSampleRate (48000.0);
    lfo.setFrequency (2.0);

    std::vector<float> perSample (96000), block (96000);
    for (auto& s : perSample)
        s = lfo.process();
    EXPECT_NEAR (measureFrequency (perSample, 48000.0), 2.0, 1e-3);

    // Resetting the sine's phase makes the block run start where the per-sample run did, so the
    // two must match bit for bit.
    lfo.sineShape.setPhase (0.0);
    lfo.process (block.data(), (int) block.size());
    EXPECT_EQ (block, perSample);
}

TEST (MultiLFO, EveryShapeFollowsSampleRateAndFrequency)
{
    corvane::MultiLFO lfo;
    lfo.setSampleRate (96000.0);
    lfo.setFrequency (3.0);
    // Three cycles per second over 96000 samples, one second of the saw.
    lfo.setShape (corvane::MultiLFO::Shape::saw);

    std::vector<float> out (96000);
    lfo.process (out.data(), (int) out.size());
    for (auto& s : out)
        s = -s; // falling saw: its rising edges are the cycle starts
    EXPECT_NEAR (measureFrequency (out, 96000.0), 3.0, 1e-3);

    // The shapes that are not selected must have their increments updated as well: 3 / 96000 =
    // 3.125e-5.
    for (corvane::Oscillator* o : { (corvane::Oscillator*) &lfo.sineShape, (corvane::Oscillator*) &lfo.triangleShape,
                                    (corvane::Oscillator*) &lfo.squareShape })
        EXPECT_DOUBLE_EQ (o->increment, 3.0 / 96000.0);
}

TEST (OscillatorPhase, JumpingAheadLandsExactlyWhereSteppingDoes)
{
    // Rounding inside a binade is what the jump relies on; the awkward cases are increments half a
    // grid step off (ties round to even, so the step depends on the phase), increments too small
    // to move a large phase, the largest increments, and ranges that are not [0, 1) at all.
    const double tieInUpperHalf = 2001.0 * std::ldexp (1.0, -54);
    struct Case { const char* name; double increment; double start; };
    const Case cases[] = {
        { "slow chorus at 48 kHz", 0.14 / 48000.0, 0.0 },
        { "fast LFO at 22.05 kHz", 7.3 / 22050.0, 0.731 },
        { "slow LFO at 192 kHz", 0.01 / 192000.0, 0.999999 },
        { "tie in [0.5, 1)", tieInUpperHalf, 0.5 },
        { "tie, starting low", tieInUpperHalf, std::ldexp (1.0, -30) },
        { "below half a step of a large phase", 1.0e-17, 0.75 },
        { "exactly half a step of a large phase", std::ldexp (1.0, -54), 0.5 + std::ldexp (1.0, -53) },
        { "half a cycle", 0.5, 0.25 },
        { "nearly a cycle", 0.9999999, 0.3 },
        { "standing still", 0.0, 0.4 },
        { "from a subnormal phase", 3.0e-9, 4.9e-324 },
        { "backwards", -0.001, 0.2 },
        { "phase outside [0, 1)", 0.01, 3.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // phaseAfter must give exactly the double that many nextPhase calls give, from zero steps
        // up to 250000.
        for (int steps : { 0, 1, 7, 128, 4096, 250000 })
        {
            double stepped = c.start;
            for (int i = 0; i < steps; ++i)
                stepped = corvane::Oscillator::nextPhase (stepped, c.increment);
            EXPECT_EQ (corvane::Oscillator::phaseAfter (c.start, c.increment, steps), stepped) << steps << " steps";
        }

        // Block after block, as a resting effect moves its LFOs on: the jumper keeps the stretch
        // it found, and must notice a new rate or a phase set from outside.
        double stepped = c.start, jumped = c.start, kept = c.start;
        // One jumper is kept for all 3000 blocks, as a resting effect keeps it between blocks.
        corvane::Oscillator::PhaseJumper jumper;
        for (int block = 0; block < 3000; ++block)
        {
            // Block lengths run from 1 to 512; for example block 0 has 1 sample and block 1 has
            // 38.
            const int n = 1 + (block * 37) % 512;
            // From block 2000 the increment halves, which the jumper must notice.
            const double increment = block < 2000 ? c.increment : 0.5 * c.increment;
            // At block 2500 all three phases are set back from outside, which the jumper must also
            // notice.
            if (block == 2500)
                stepped = jumped = kept = c.start;
            for (int i = 0; i < n; ++i)
                stepped = corvane::Oscillator::nextPhase (stepped, increment);
            jumped = corvane::Oscillator::phaseAfter (jumped, increment, n);
            kept = jumper.advance (kept, increment, n);
            ASSERT_EQ (jumped, stepped) << "block " << block;
            ASSERT_EQ (kept, stepped) << "block " << block;
        }

        // Every phase of a run, as the chorus fills its sweeps: each must be the stepped one.
        std::vector<double> phases (4096);
        double each = c.start, filled = c.start;
        for (int n : { 1, 4096, 7, 4096, 4096, 300 })
        {
            // Fills phases[0..n) with the phase after each step and returns the last one, so the
            // next run continues from it.
            filled = corvane::Oscillator::stepPhases (filled, c.increment, phases.data(), n);
            for (int i = 0; i < n; ++i)
            {
                each = corvane::Oscillator::nextPhase (each, c.increment);
                ASSERT_EQ (phases[(size_t) i], each) << "phase " << i << " of " << n;
            }
            ASSERT_EQ (filled, each);
        }
    }
}
