#include "Amp.h"
#include "corvane_lib/dsp/FastMath.h"
#include "corvane_lib/dsp/ModulationMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (int length, double cycles, float amplitude)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * cycles * i / length);
    return x;
}

double peak (const std::vector<float>& x)
{
    double p = 0.0;
    for (auto v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

/** Runs one signal through both channels of a stage, the right channel inverted. */
template <typename Stage>
std::vector<float> run (Stage& stage, std::vector<float> x)
{
    auto right = x;
    for (auto& v : right)
        v = -v;
    stage.process (x.data(), right.data(), (int) x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (right[i], -x[i]) << "both channels are shaped alike, sample " << i;
    return x;
}

/** Gives a stage a constant modulation value at one destination through a real matrix. */
struct ConstantModulation
{
    explicit ConstantModulation (float value)
    {
        std::fill (source.begin(), source.end(), value);
        table[3] = source.data();
        matrix.setSourceTable (table.data());
        state.setRow (8, 3, 1, "LFO 1", "Drive");
        matrix.clearActiveDestinations (0, corvane::ModulationMatrix::maxBlockSize);
        matrix.updateDestinationBuffers (corvane::ModulationMatrix::maxBlockSize, 0);
    }

    corvane::ModulationMatrixState state { { "---", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2" }, { "---", "Drive" } };
    corvane::ModulationMatrix matrix { state };
    std::vector<float> source = std::vector<float> (corvane::ModulationMatrix::maxBlockSize);
    std::array<const float*, 5> table {};
    static constexpr int destination = 1;
};
} // namespace

TEST (DriveStages, AmpAtLowestAmountsIsSampleExact)
{
    Amp amp;
    amp.setSampleRate (48000.0);
    juce::Random random (7);
    std::vector<float> x (3000);
    for (auto& v : x)
        v = (random.nextFloat() * 2.0f - 1.0f) * 8.0f;
    x[10] = 1.0e30f;

    const auto y = run (amp, x);
    EXPECT_EQ (y, x);
}

TEST (DriveStages, OverdriveRampsToTanhOfTheDrive)
{
    corvane::Overdrive drive;
    drive.setSampleRate (48000.0);
    drive.setAmount (4.0f);

    // A constant input shows the drive sample by sample: it ramps over 30 ms at any rate.
    const auto y = run (drive, std::vector<float> (2000, 0.25f));
    const int rampLength = (int) std::lround (0.03 * 48000.0);
    EXPECT_GT (y[0], std::tanh (0.25f)) << "the first step already drives";
    EXPECT_LT (y[(size_t) rampLength / 2], std::tanh (1.0f) - 0.01f) << "half way up the ramp";
    EXPECT_NEAR (y[(size_t) rampLength - 1], std::tanh (1.0f), 1.0e-6);
    EXPECT_NEAR (y[1999], std::tanh (1.0f), 1.0e-6);

    // Settled: a full-scale sine becomes nearly square, peaking at tanh (4).
    const auto s = run (drive, sine (4800, 10.0, 1.0f));
    EXPECT_NEAR (peak (s), std::tanh (4.0), 1.0e-4);
    EXPECT_GT (rms (s) / peak (s), 0.85) << "a sine's crest ratio is 0.707; a square's 1";
}

TEST (DriveStages, WaveshaperEngagesAboveOneInvertsAndFlattens)
{
    struct Case { float amount; double smallSignalGain; };
    // Per stage k ÷ atan (k) ÷ (1 + 0.32·k): 0.965 at 1, 1.10 at 2, 1.32 at 4; six in a row,
    // inverted by the three even stages.
    const Case cases[] = { { 1.001f, 0.806 }, { 2.0f, 1.786 }, { 4.0f, 5.37 } };
    double previousCrest = 0.0;

    for (auto c : cases)
    {
        corvane::Waveshaper shaper;
        shaper.setSampleRate (44100.0);
        shaper.setAmount (c.amount);
        run (shaper, std::vector<float> (44100 / 10, 0.0f)); // let the drive ramp settle

        const auto tiny = run (shaper, std::vector<float> (16, 1.0e-4f));
        const double gain = -tiny[15] / 1.0e-4;
        EXPECT_NEAR (gain, c.smallSignalGain, 0.005 * c.smallSignalGain) << "amount " << c.amount;

        const auto s = run (shaper, sine (4410, 10.0, 1.0f));
        EXPECT_LE (peak (s), 1.0 + 1.0e-6) << "±1 maps to ±1 through every stage";
        const double crest = rms (s) / peak (s);
        EXPECT_GT (crest, previousCrest) << "more drive flattens more, amount " << c.amount;
        previousCrest = crest;
    }
}

TEST (DriveStages, WaveshaperBypassFollowsTheAmountAtOnce)
{
    corvane::Waveshaper shaper;
    shaper.setAmount (4.0f);
    const std::vector<float> x (8, 0.5f);
    EXPECT_NE (run (shaper, x), x) << "engaged at once while the drive starts ramping from 1";

    shaper.setAmount (1.0f);
    EXPECT_EQ (run (shaper, x), x) << "back at 1 it is bypassed immediately";
}

TEST (DriveStages, ModulationDrivesBothStagesAndExtremesStayFinite)
{
    // +0.5 adds 2 to the overdrive: tanh (3x) with the amount still at 1.
    {
        ConstantModulation mod (0.5f);
        corvane::Overdrive drive;
        drive.destination = ConstantModulation::destination;
        drive.setModulationMatrix (&mod.matrix);
        const auto y = run (drive, std::vector<float> (8, 0.2f));
        EXPECT_NEAR (y[7], std::tanh (0.6f), 1.0e-6);
    }
    // −0.25 or lower pulls the drive to 1 or below: the stage passes the signal.
    {
        ConstantModulation mod (-0.25f);
        corvane::Overdrive drive;
        drive.setAmount (1.0f);
        drive.destination = ConstantModulation::destination;
        drive.setModulationMatrix (&mod.matrix);
        const std::vector<float> x (8, 0.7f);
        EXPECT_EQ (run (drive, x), x);
    }
    // Negative drive, huge and infinite samples: every output is finite.
    // (−1.78125 puts the waveshaper's drive at −3.125, where its stage gain's denominator is 0.)
    for (float m : { -10.0f, -1.78125f, -0.75f, -0.5f, 0.0f, 10.0f })
    {
        ConstantModulation mod (m);
        Amp amp;
        amp.overdrive.setAmount (4.0f);
        amp.waveshaper.setAmount (4.0f);
        amp.overdrive.destination = amp.waveshaper.destination = ConstantModulation::destination;
        amp.setModulationMatrix (&mod.matrix);

        std::vector<float> x { 0.0f, 1.0e-30f, 0.5f, -1.0f, 1.0e30f, -1.0e30f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        for (auto v : run (amp, x))
            EXPECT_TRUE (std::isfinite (v)) << "modulation " << m;
    }
}

TEST (DriveStages, WaveshaperPassesSamplesWhoseDriveIsZero)
{
    // Amount 4 with −1 of modulation: once the drive has ramped to 4, k = 4 + 4 · (−1) = 0.
    ConstantModulation mod (-1.0f);
    corvane::Waveshaper shaper;
    shaper.setAmount (4.0f);
    shaper.destination = ConstantModulation::destination;
    shaper.setModulationMatrix (&mod.matrix);

    const std::vector<float> x (2048, 0.3f);
    const auto y = run (shaper, x);
    EXPECT_EQ (y.back(), 0.3f) << "0 / 0 passes the sample through unchanged";
    EXPECT_NE (y.front(), 0.3f) << "while the drive is still ramping the stage shapes";
}

// The drive stages use fast arctangent and tanh; against the library functions they must stay
// within a few parts in ten million everywhere, including far out and at the extremes.
TEST (DriveStages, FastAtanAndTanhMatchTheLibraryFunctions)
{
    double worstAtan = 0.0, worstTanh = 0.0, worstVectorTanh = 0.0;
    for (double x = -60.0; x <= 60.0; x += 0.000731)
    {
        const auto f = (float) x;
        worstAtan = std::max (worstAtan, std::abs ((double) corvane::fastAtan (f) - std::atan ((double) f)));
        worstTanh = std::max (worstTanh, std::abs ((double) corvane::fastTanh (f) - std::tanh ((double) f)));
        worstVectorTanh = std::max (worstVectorTanh, std::abs ((double) corvane::vectorTanh (f) - std::tanh ((double) f)));
    }
    EXPECT_LT (worstAtan, 2.0e-7);
    EXPECT_LT (worstTanh, 2.0e-7);
    EXPECT_LT (worstVectorTanh, 2.5e-7);

    for (float x : { 0.0f, -0.0f, 1.0e-30f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_NEAR (corvane::fastAtan (x), std::atan (x), 2.0e-7) << x;
        EXPECT_NEAR (corvane::fastTanh (x), std::tanh (x), 2.0e-7) << x;
        EXPECT_NEAR (corvane::vectorTanh (x), std::tanh (x), 2.0e-7) << x;
        EXPECT_EQ (std::signbit (corvane::vectorTanh (x)), std::signbit (x)) << x;
    }
    EXPECT_TRUE (std::isnan (corvane::fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (corvane::vectorTanh (std::numeric_limits<float>::quiet_NaN())));
}

// The six stages against the straightforward double-precision form with the library's atan,
// across the drive range and a ramp: the difference stays far below hearing (−100 dBFS).
TEST (DriveStages, WaveshaperMatchesTheStraightforwardForm)
{
    for (float amount : { 1.5f, 3.0f, 8.0f, 20.0f })
    {
        corvane::Waveshaper shaper;
        shaper.setSampleRate (48000.0);
        shaper.setAmount (amount);
        constexpr int n = 700;
        std::vector<float> left (n), right (n);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 1.2f * std::sin (0.013f * (float) i);
            right[(size_t) i] = 0.3f * std::cos (0.051f * (float) i);
        }
        const auto inLeft = left, inRight = right;
        shaper.process (left.data(), right.data(), n);

        // The drive ramps from 1 to the amount over 30 ms, one step a sample.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> k (1.0f);
        k.reset (48000.0, corvane::Waveshaper::rampSeconds);
        k.setTargetValue (amount);
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double drive = k.getNextValue();
            const double g = 1.0 / std::min (0.32 * drive + 1.0, 8.0), norm = 1.0 / std::atan (drive);
            double l = inLeft[(size_t) i], r = inRight[(size_t) i];
            for (int s = 0; s < 6; ++s)
            {
                const double gs = s % 2 == 0 ? -g : g;
                l = gs * std::atan (drive * l) * norm;
                r = gs * std::atan (drive * r) * norm;
            }
            worst = std::max ({ worst, std::abs (l - left[(size_t) i]), std::abs (r - right[(size_t) i]) });
        }
        EXPECT_LT (worst, 1.0e-5) << "amount " << amount;
    }
}
