#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrix.h"
#include "dsp/SignalMeasure.h"

using testsupport::ProcessorTest;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Sets a parameter by its value in its unit; frequency parameters follow their log law. */
void setRanged (corvane::PluginState& state, const juce::String& id, float value)
{
    auto& p = state.getParameter (id);
    if (auto* f = dynamic_cast<corvane::FrequencyParameter*> (&p))
        p.setValue ((float) ((std::log10 (value) - f->logMin) / (f->logMax - f->logMin)));
    else
        p.setValue (p.normalise (value));
    ASSERT_NEAR (p.getRangedValue(), value, 1.0e-3f * std::max (1.0f, std::abs (value))) << id;
}

std::vector<float> tone (double frequency, int length, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
    return x;
}

/** A processor whose rack runs one effect, optionally with constant modulation on up to two
    destinations (through the LFO 1 and LFO 2 rows of the matrix). */
class RackEffect : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        nextSource = 3;
        processor->prepareToPlay (rate, block);
        setRanged (state(), AMP_ON, 0.0f);
        matrix = std::make_unique<corvane::ModulationMatrix> (*state().getModulationState());
        matrix->setSourceTable (sources.data());
    }

    void TearDown() override
    {
        processor->effectRack->setModulationMatrix (nullptr);
        matrix.reset();
        ProcessorTest::TearDown();
    }

    void modulate (const juce::String& destinationId, float value)
    {
        auto& p = state().getParameter (destinationId);
        const int row = nextSource == 3 ? 8 : 12;
        std::fill (sourceBuffers[(size_t) nextSource - 3].begin(), sourceBuffers[(size_t) nextSource - 3].end(), value);
        state().getModulationState()->setRow (row, nextSource, p.destinationIndex, nextSource == 3 ? "LFO 1" : "LFO 2",
                                              p.getParameterName());
        ++nextSource;
        processor->effectRack->setModulationMatrix (matrix.get());
    }

    /** A fresh processor with only the chorus on, its mix parameter at 0 (settled, not gliding). */
    void restartWithChorus()
    {
        TearDown();
        SetUp();
        setRanged (state(), CHORUS_ON, 1.0f);
        setRanged (state(), CHORUS_MIX, 0.0f);
        processor->prepareToPlay (rate, block);
    }

    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& in)
    {
        auto l = in, r = in;
        for (size_t start = 0; start < in.size(); start += block)
        {
            const int n = (int) std::min ((size_t) block, in.size() - start);
            matrix->clearActiveDestinations (0, n);
            matrix->updateDestinationBuffers (n, 0);
            processor->effectRack->process (l.data() + start, r.data() + start, n);
        }
        return { l, r };
    }

    std::array<std::vector<float>, 2> sourceBuffers { std::vector<float> (corvane::ModulationMatrix::maxBlockSize),
                                                      std::vector<float> (corvane::ModulationMatrix::maxBlockSize) };
    std::array<const float*, 5> sources { nullptr, nullptr, nullptr, sourceBuffers[0].data(), sourceBuffers[1].data() };
    std::unique_ptr<corvane::ModulationMatrix> matrix;
    int nextSource = 3;
};
} // namespace

TEST_F (RackEffect, ChorusAndLowHighKeepTheirDestinations)
{
    auto& rack = *processor->effectRack;
    const std::pair<int, const juce::String*> expected[] = {
        { rack.chorus->rateDestination, &CHORUS_RATE },
        { rack.chorus->depthDestination, &CHORUS_DEPTH },
        { rack.chorus->mixDestination, &CHORUS_MIX },
        { rack.chorus->crossoverDestination, &CHORUS_LOWPASS },
        { rack.lowHigh->lowpassCutoffDestination, &LOWPASS_CUTOFF },
        { rack.lowHigh->highpassCutoffDestination, &HIGHPASS_CUTOFF },
        { rack.lowHigh->lowpassResonanceDestination, &LOWPASS_RES },
        { rack.lowHigh->highpassResonanceDestination, &HIGHPASS_RES },
    };
    for (auto& [kept, id] : expected)
    {
        EXPECT_EQ (kept, state().getParameter (*id).destinationIndex) << *id;
        EXPECT_GE (kept, 21) << *id;
    }
    EXPECT_EQ (rack.chorus->offsetDestination, 129);
    EXPECT_EQ (rack.chorus->feedbackDestination, 129);

    // Band parameters reach the equaliser in their units.
    setRanged (state(), "EQ-freq2", 0.5f);
    setRanged (state(), "EQ-gain2", 1.0f);
    setRanged (state(), "EQBandwidth2", 2.5f);
    EXPECT_NEAR (rack.equaliser->filters[1].getFrequency(), 632.46, 0.01);
    EXPECT_NEAR (rack.equaliser->filters[1].getGainDb(), 18.0, 1.0e-4);
    EXPECT_NEAR (rack.equaliser->filters[1].getQ(), 2.5, 1.0e-6);
    ASSERT_EQ (rack.equaliser->bandIds.size(), 3);
    EXPECT_EQ (rack.equaliser->bandIds[2].frequency, "EQ-freq3");
    EXPECT_EQ (rack.equaliser->bandIds[2].gain, "EQ-gain3");
    EXPECT_EQ (rack.equaliser->bandIds[2].bandwidth, "EQBandwidth3");
}

TEST_F (RackEffect, ChorusModulationActsWithItsScales)
{
    // Modulating a control from a base sounds like setting it to base + scale × m. The mix is
    // raised by modulation in both runs so that the main chorus is heard.
    struct Case { const juce::String* id; float base; float modulation; float scale; };
    const Case cases[] = {
        { &CHORUS_RATE, 0.01f, 0.5f, 4.0f },  // hertz
        { &CHORUS_DEPTH, 2.0f, 0.25f, 20.0f }, // milliseconds
    };
    const auto in = tone (3000.0, 24000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.id);
        restartWithChorus();
        setRanged (state(), *c.id, c.base);
        const float equivalent = state().getParameter (*c.id).getRangedValue() + c.scale * c.modulation;
        modulate (CHORUS_MIX, 0.5f);
        modulate (*c.id, c.modulation);
        const auto modulated = run (in).first;

        restartWithChorus();
        setRanged (state(), *c.id, equivalent);
        modulate (CHORUS_MIX, 0.5f);
        const auto direct = run (in).first;

        double difference = 0.0, chorused = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            difference = std::max (difference, (double) std::abs (modulated[i] - direct[i]));
            chorused = std::max (chorused, (double) std::abs (direct[i] - in[i]));
        }
        EXPECT_LT (difference, 1.0e-3);
        EXPECT_GT (chorused, 0.05);
    }

    // Mix modulation of 0.25 and 0.5 gives half and all of the main chorus's wet signal (the
    // fixed units follow only the parameter, here 0, so they stay dry).
    restartWithChorus();
    modulate (CHORUS_MIX, 0.25f);
    const auto quarter = run (in).first;
    restartWithChorus();
    modulate (CHORUS_MIX, 0.5f);
    const auto half = run (in).first;
    double wetEnergy = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_NEAR (half[i] - in[i], 2.0f * (quarter[i] - in[i]), 1.0e-4f) << i;
        wetEnergy += (double) (half[i] - in[i]) * (half[i] - in[i]);
    }
    EXPECT_GT (wetEnergy, 10.0);
}

TEST_F (RackEffect, MainChorusSweepsItsTapInMillisecondsAtTheRateInHertz)
{
    // With the fixed units dry (mix parameter 0) and the main chorus opened by modulation, the
    // difference between the sides of a left-only input is 0.52 × the swept tap alone. Impulses
    // every 15 ms show where the tap is: G + 1 ms with G = (0.5 sin (2π r t − π) + 0.5) · depth.
    constexpr double sweepHz = 2.0, depthMs = 10.0;
    restartWithChorus();
    setRanged (state(), CHORUS_RATE, (float) sweepHz);
    setRanged (state(), CHORUS_DEPTH, (float) depthMs);
    const double r = state().getParameter (CHORUS_RATE).getRangedValue();
    const double depth = state().getParameter (CHORUS_DEPTH).getRangedValue();
    ASSERT_NEAR (r, sweepHz, 1.0e-3);
    modulate (CHORUS_MIX, 0.5f);

    constexpr int spacing = 720, first = 1000;
    std::vector<float> l (48000, 0.0f), r0 (48000, 0.0f);
    for (int n = first; n < 48000 - spacing; n += spacing)
        l[(size_t) n] = 1.0f;
    auto outL = l, outR = r0;
    for (size_t start = 0; start < l.size(); start += block)
    {
        const int n = (int) std::min ((size_t) block, l.size() - start);
        matrix->clearActiveDestinations (0, n);
        matrix->updateDestinationBuffers (n, 0);
        processor->effectRack->process (outL.data() + start, outR.data() + start, n);
    }

    double shortest = 1.0e9, longest = 0.0;
    for (int n = first; n < 48000 - spacing; n += spacing)
    {
        std::vector<double> tap;
        for (int i = n; i < n + spacing; ++i)
            tap.push_back ((double) outL[(size_t) i] - outR[(size_t) i] - l[(size_t) i]);
        const auto peak = (int) (std::max_element (tap.begin() + 1, tap.end() - 1) - tap.begin());
        double weight = 0.0, moment = 0.0;
        for (int i = peak - 1; i <= peak + 1; ++i)
            if (tap[(size_t) i] > 0.0)
            {
                weight += tap[(size_t) i];
                moment += tap[(size_t) i] * i;
            }
        const double measured = moment / weight;
        const double at = n + measured;
        const double sweep = 0.5 * std::sin (2.0 * pi * r * (at + 1.0) / rate - pi) + 0.5;
        EXPECT_NEAR (measured, (sweep * depth + 1.0) * rate / 1000.0, 0.5) << "impulse at " << n;

        // 0.52 of the impulse, stretched or squeezed by the moving tap (Doppler).
        const double slope = 0.5 * depth * rate / 1000.0 * std::cos (2.0 * pi * r * (at + 1.0) / rate - pi) * 2.0 * pi * r / rate;
        EXPECT_NEAR (weight, 0.52 / (1.0 - slope), 0.04) << "impulse at " << n;
        shortest = std::min (shortest, measured);
        longest = std::max (longest, measured);
    }
    EXPECT_NEAR (shortest, rate / 1000.0, 2.0) << "1 ms at the top of the sweep";
    EXPECT_NEAR (longest - shortest, depth * rate / 1000.0, 0.03 * depth * rate / 1000.0);
}

TEST_F (RackEffect, CrossoverModulationMovesTheDryBand)
{
    // Coefficient + m: at −1 the one-pole follows its input exactly, so everything counts as low
    // band and passes dry despite a full mix.
    setRanged (state(), CHORUS_ON, 1.0f);
    setRanged (state(), CHORUS_MIX, 0.5f);
    modulate (CHORUS_LOWPASS, -1.0f);
    const auto in = tone (3000.0, 8192);
    const auto out = run (in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out.first[i], in[i], 1.0e-5f) << i;
}

TEST_F (RackEffect, LowHighModulationActsWithItsScales)
{
    // Cutoff modulation m adds the pitch of note 135·m above that of note 0; resonance adds m.
    const float lowMod = 0.5f;
    const float lowEquivalent = 20.0f + 440.0f * std::exp2 (11.25f * lowMod - 5.75f) - 440.0f * std::exp2 (-5.75f);
    EXPECT_NEAR (lowEquivalent, 415.3f, 0.5f);

    struct Case { const juce::String* cutoffId; float cutoffBase; float equivalentCutoff; const juce::String* resId; float resEquivalent; };
    const Case cases[] = {
        { &LOWPASS_CUTOFF, 20.0f, lowEquivalent, &LOWPASS_RES, 0.5f / 0.99f },
        { &HIGHPASS_CUTOFF, 1.0f, 1.0f + lowEquivalent - 20.0f, &HIGHPASS_RES, 0.5f / 0.99f },
    };

    const auto in = tone (500.0, 24000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.cutoffId);
        setRanged (state(), LOWPASSHIGHPASS_ON, 1.0f);
        setRanged (state(), *c.cutoffId, c.equivalentCutoff);
        setRanged (state(), *c.resId, c.resEquivalent);
        processor->effectRack->lowHigh->setSampleRate (rate); // start settled at these values
        const auto direct = run (in).first;

        TearDown();
        SetUp();
        setRanged (state(), LOWPASSHIGHPASS_ON, 1.0f);
        setRanged (state(), *c.cutoffId, c.cutoffBase);
        processor->effectRack->lowHigh->setSampleRate (rate);
        modulate (*c.cutoffId, lowMod);
        modulate (*c.resId, 0.5f);
        const auto modulated = run (in).first;

        // After the ladders' 50 ms glide from the unmodulated values both runs agree.
        for (size_t i = 9600; i < in.size(); ++i)
            ASSERT_NEAR (modulated[i], direct[i], 2.0e-3f) << i;

        TearDown();
        SetUp();
    }
}

TEST_F (RackEffect, PresetLoadClearsFilterMemoriesAndEndsGlides)
{
    auto& rack = *processor->effectRack;
    setRanged (state(), EQ_ON, 1.0f);
    setRanged (state(), LOWPASSHIGHPASS_ON, 1.0f);
    setRanged (state(), "EQ-gain1", 1.0f);
    setRanged (state(), LOWPASS_RES, 0.9f);
    run (tone (80.0, 4096, 0.8f));
    ASSERT_NE (rack.equaliser->filters[0].s1Left, 0.0);

    // A new cutoff starts its 50 ms glide; the preset load must not leave it half-way.
    setRanged (state(), LOWPASS_CUTOFF, 100.0f);
    run (std::vector<float> (block, 0.0f));

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto& f : rack.equaliser->filters)
        EXPECT_TRUE (f.s1Left == 0.0 && f.s2Left == 0.0 && f.s1Right == 0.0 && f.s2Right == 0.0);

    // Silence in gives silence out at once: no ringing from before the load.
    const auto quiet = run (std::vector<float> (block, 0.0f)).first;
    for (float v : quiet)
        ASSERT_EQ (v, 0.0f);

    // The cutoff is already at 100 Hz: 2 kHz is attenuated from the first milliseconds.
    const auto after = run (tone (2000.0, 960)).first;
    const std::vector<float> early (after.begin() + 240, after.end());
    EXPECT_LT (testsupport::toneAmplitude (early, 2000.0, rate), 0.3 * 0.01);
}

TEST_F (RackEffect, LongHostBlocksRunThroughEveryEffect)
{
    for (auto* id : { &EQ_ON, &COMP_ON, &CHORUS_ON, &LOWPASSHIGHPASS_ON, &AMP_ON })
        setRanged (state(), *id, 1.0f);
    setRanged (state(), "EQ-gain1", 1.0f);
    setRanged (state(), CHORUS_LOWPASS, 150.0f);

    // Straight through the rack (past the 4096-sample modulation buffers) and through the host's
    // entry point, at the lowest and highest rates.
    processor->effectRack->setModulationMatrix (matrix.get());
    std::vector<float> l (10000), r (10000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.5f * (float) std::sin (i * 0.05);
    processor->effectRack->process (l.data(), r.data(), (int) l.size());
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;

    for (double hostRate : { 22050.0, 192000.0 })
    {
        processor->prepareToPlay (hostRate, 12000);
        juce::AudioBuffer<float> buffer (2, 12000);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
