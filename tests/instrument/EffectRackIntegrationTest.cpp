/*
 * Tests the StudioEffectRack that a processor owns, driven through the processor's parameters and
 * modulation state. Tests set parameters by ranged value, run generated stereo blocks through
 * rack().process, and compare the outputs or the effects' fields. The cases are the default
 * effects and order, switch parameters, destination indices and values, order-dependent sound, the
 * popup menu's row allocation, and modulation that follows an effect when the rack is reordered.
 * ConstantLfoOnOverdrive builds a fixed matrix that tests attach with setModulationMatrix and
 * detach again.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrix.h"

using testsupport::ProcessorTest;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Sets the parameter through normalise only. Nothing checks that the ranged value landed exactly,
// so callers should pick values the range can represent.
void setRanged (corvane::PluginState& state, const juce::String& id, float value)
{
    auto& p = state.getParameter (id);
    p.setValue (p.normalise (value));
}

// Fills the left channel with a 110 Hz sine at 48 kHz and the right with half of it, processes
// both in place in one call and returns them. Comparing the pair therefore covers both channels.
std::pair<std::vector<float>, std::vector<float>> runRack (StudioEffectRack& rack, float amplitude, int length = 2048)
{
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * 110.0 * i / 48000.0);
        right[(size_t) i] = 0.5f * left[(size_t) i];
    }
    rack.process (left.data(), right.data(), length);
    return { left, right };
}

/** LFO 1 held at 0.5 and routed to "Overdrive" (destination 14) through the state's matrix. */
struct ConstantLfoOnOverdrive
{
    // Points matrix source 3 at the constant 0.5 buffer and writes row 8 from source 3 to
    // destination 14. The destination buffers are computed once here for 256 samples, the block
    // length the tests process, and they are never refreshed.
    explicit ConstantLfoOnOverdrive (corvane::PluginState& state)
        : matrix (*state.getModulationState())
    {
        matrix.setSourceTable (sources.data());
        state.getModulationState()->setRow (8, 3, 14, "LFO 1", "Overdrive");
        matrix.clearActiveDestinations (0, 256);
        matrix.updateDestinationBuffers (256, 0);
    }

    corvane::ModulationMatrix matrix;
    std::vector<float> lfo = std::vector<float> (corvane::ModulationMatrix::maxBlockSize, 0.5f);
    // Of the five source slots, only index 3 is set, and it is the one row 8 names.
    std::array<const float*, 5> sources { nullptr, nullptr, nullptr, lfo.data(), nullptr };
};

class EffectRackInProcessor : public ProcessorTest
{
protected:
    StudioEffectRack& rack() { return *processor->effectRack; }
};
} // namespace

TEST_F (EffectRackInProcessor, FreshInstrumentRunsOnlyTheTransparentAmp)
{
    const std::pair<juce::String, bool> expected[] = {
        { AMP, true }, { COMPRESSOR, false }, { EQUALIZER, false }, { CHORUS, false }, { LOWPASSHIGHPASS, false },
    };
    // Storage order is fixed: amp, compressor, equaliser, chorus, low/high. The loop compares
    // names and enabled flags by index.
    ASSERT_EQ (rack().getNumEffects(), 5);
    for (int s = 0; s < 5; ++s)
    {
        EXPECT_EQ (rack().getEffect (s)->name, expected[s].first) << "storage index " << s;
        EXPECT_EQ (rack().getEffect (s)->enabled.load(), expected[s].second) << expected[s].first;
    }
    EXPECT_EQ (rack().order, state().getEffectOrder (GLOBAL_EFFECT_ORDER));
    EXPECT_EQ (processor->getParameters().size(), 112);

    // A fixed seed keeps the noise repeatable, and the default amp is expected to return both
    // channels bit-for-bit unchanged.
    juce::Random random (3);
    std::vector<float> left (1024), right (1024);
    for (auto& v : left) v = random.nextFloat() * 2.0f - 1.0f;
    for (auto& v : right) v = random.nextFloat() * 2.0f - 1.0f;
    auto l = left, r = right;
    rack().process (l.data(), r.data(), 1024);
    EXPECT_EQ (l, left);
    EXPECT_EQ (r, right);
}

TEST_F (EffectRackInProcessor, SwitchParametersEnableEffectsByName)
{
    const std::pair<juce::String, juce::String> switches[] = {
        { AMP_ON, AMP }, { EQ_ON, EQUALIZER }, { COMP_ON, COMPRESSOR }, { CHORUS_ON, CHORUS }, { LOWPASSHIGHPASS_ON, LOWPASSHIGHPASS },
    };
    for (auto& [id, name] : switches)
    {
        setRanged (state(), id, 1.0f);
        EXPECT_TRUE (rack().getEffect (name)->enabled.load()) << id;
        setRanged (state(), id, 0.0f);
        EXPECT_FALSE (rack().getEffect (name)->enabled.load()) << id;
    }

    // Each of the three filters, switched on alone, now changes the sound.
    const auto dry = runRack (rack(), 0.8f);
    setRanged (state(), "EQ-gain1", 1.0f);
    state().getParameter (HIGHPASS_CUTOFF).setValue (0.5f); // about 140 Hz
    for (auto& [id, name] : switches)
    {
        if (name == AMP || name == COMPRESSOR)
            continue;
        setRanged (state(), id, 1.0f);
        EXPECT_NE (runRack (rack(), 0.8f), dry) << name;
        setRanged (state(), id, 0.0f);
    }
}

TEST_F (EffectRackInProcessor, ParametersReachTheEffectsWithTheirDestinations)
{
    EXPECT_EQ (rack().amp->overdrive.destination, 14);
    EXPECT_EQ (rack().amp->waveshaper.destination, 15);
    EXPECT_EQ (rack().compressor->inputGainDestination, 16);
    EXPECT_EQ (rack().compressor->thresholdDestination, 17);
    EXPECT_EQ (rack().compressor->makeupDestination, 18);
    EXPECT_EQ (rack().compressor->attackDestination, 19);
    EXPECT_EQ (rack().compressor->releaseDestination, 20);
    EXPECT_EQ (rack().compressor->ratioDestination, 129);

    setRanged (state(), OVERDRIVE_AMT, 3.0f);
    setRanged (state(), DISTORTION_AMT, 2.5f);
    setRanged (state(), COMP_THRESHOLD, -12.0f);
    EXPECT_FLOAT_EQ (rack().amp->overdrive.getAmount(), 3.0f);
    EXPECT_FLOAT_EQ (rack().amp->waveshaper.getAmount(), 2.5f);
    EXPECT_NEAR (rack().compressor->getThresholdDecibels(), -12.0f, 1.0e-4);
    // The ratio is never set here, so 10 is the value the compressor reports by default.
    EXPECT_FLOAT_EQ (rack().compressor->getRatio(), 10.0f);

    // A matrix row to "Overdrive" drives the amp through the effect's destination.
    setRanged (state(), DISTORTION_AMT, 1.0f);
    setRanged (state(), OVERDRIVE_AMT, 1.0f);
    // Overdrive is at 1 and the LFO adds 0.5 scaled by 4, which gives a drive of 3. A constant 0.2
    // input should settle at tanh(0.6), about 0.537.
    ConstantLfoOnOverdrive lfo (state());
    rack().setModulationMatrix (&lfo.matrix);

    float l[256], r[256];
    std::fill (l, l + 256, 0.2f);
    std::fill (r, r + 256, 0.2f);
    rack().process (l, r, 256);
    EXPECT_NEAR (l[255], std::tanh (0.2f * 3.0f), 1.0e-6) << "drive 1 + 4 × 0.5";
    rack().setModulationMatrix (nullptr);
}

TEST_F (EffectRackInProcessor, ReorderingChangesTheSoundWhereOrderMatters)
{
    // Heavy drive into a compressor with make-up differs from compressing first and driving after.
    setRanged (state(), COMP_ON, 1.0f);
    setRanged (state(), OVERDRIVE_AMT, 4.0f);
    setRanged (state(), COMP_THRESHOLD, -30.0f);
    setRanged (state(), COMP_ATTACK, 0.0f);
    setRanged (state(), COMP_MAKEUP, 12.0f);
    rack().setSampleRate (48000.0);

    auto* order = state().getEffectOrder (GLOBAL_EFFECT_ORDER);
    const auto ampFirst = runRack (rack(), 0.9f).first;
    // Resetting the compressor lets the second run start from the same compressor state as the
    // first. A difference then comes from the order alone, not from gain reduction left over.
    rack().compressor->reset();
    // Moving the compressor one place earlier gives the string checked next.
    order->swapUp (1); // compressor, amp, …
    ASSERT_EQ (order->toString(), "1,0,2,3,4");
    const auto compressorFirst = runRack (rack(), 0.9f).first;

    double difference = 0.0;
    // Only the second half of each 2048-sample run is compared.
    for (size_t i = 1024; i < ampFirst.size(); ++i)
        difference = std::max (difference, (double) std::abs (ampFirst[i] - compressorFirst[i]));
    EXPECT_GT (difference, 0.1);
}

TEST_F (EffectRackInProcessor, MenuFillsTheFourRowsOfASourceAndNoMore)
{
    auto& cutoff = state().getParameter (FILTER_CUTOFF);
    auto& matrix = *state().getModulationState();
    const int source = 2; // "Mod Env 2" owns rows 4 to 7

    // Each attempt counts the rows that already name the cutoff. Add-items start after 3 + 2 per
    // row, so the result is firstAdd + source − 1. With no rows that is 3 + 1 = 4, and after one
    // row it is 5 + 1 = 6. The fifth attempt finds the source's four rows full.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const int rowsNaming = cutoff.getModulationRows().size();
        const int firstAdd = 3 + 2 * rowsNaming;
        cutoff.handlePopupMenuResult (firstAdd + source - 1);
    }

    // Rows 4 to 7 must hold source 2 and the cutoff, and every other row must stay empty with
    // destination 0 and source 0.
    for (int row = 0; row < corvane::ModulationMatrixState::numRows; ++row)
    {
        const bool owned = row >= 4 && row < 8;
        EXPECT_EQ (matrix.getRow (row).destIndex, owned ? cutoff.destinationIndex : 0) << "row " << row;
        EXPECT_EQ (matrix.getRow (row).sourceIndex, owned ? source : 0) << "row " << row;
    }
}

TEST_F (EffectRackInProcessor, ModulationStaysWithItsEffectWhenTheRackIsReordered)
{
    ConstantLfoOnOverdrive lfo (state());

    auto* order = state().getEffectOrder (GLOBAL_EFFECT_ORDER);
    // Four calls take the amp from first to last, so the argument names the effect, not a position
    // in the order.
    for (int i = 0; i < 4; ++i)
        order->swapDown (0);
    ASSERT_EQ (order->toString(), "1,2,3,4,0") << "the amp now runs last";

    // The matrix is attached only for this one block and detached afterwards, so each render sees
    // only the matrix it was given.
    auto render = [this] (corvane::ModulationMatrix* m)
    {
        rack().setModulationMatrix (m);
        std::vector<float> l (256, 0.2f), r (256, 0.2f);
        rack().process (l.data(), r.data(), 256);
        rack().setModulationMatrix (nullptr);
        return l;
    };

    EXPECT_NEAR (render (&lfo.matrix).back(), std::tanh (0.2f * 3.0f), 1.0e-6) << "the amp keeps its modulation in its new place";

    // With only the compressor running, the overdrive's modulation must not reach it.
    setRanged (state(), AMP_ON, 0.0f);
    setRanged (state(), COMP_ON, 1.0f);
    rack().compressor->reset();
    const auto unmodulated = render (nullptr);
    rack().compressor->reset();
    EXPECT_EQ (render (&lfo.matrix), unmodulated);
}
