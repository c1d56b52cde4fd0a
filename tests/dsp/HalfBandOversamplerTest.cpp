#include "corvane_lib/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

// The limiter's own oversampler must give exactly what JUCE's does for the same settings, on
// loud, quiet (denormal-range) and silent stretches and any block length.
TEST (HalfBandOversampler, MatchesJuceOversamplingBitForBit)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling reference (2, 1, Oversampling::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing (4096);
    corvane::HalfBandOversampler fast;
    EXPECT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

    juce::Random random (77);
    juce::AudioBuffer<float> input (2, 4096), expectedUp (2, 8192), up (2, 8192), output (2, 4096);
    const int lengths[] = { 1, 2, 31, 128, 4096, 7, 513 };
    for (int round = 0; round < 60; ++round)
    {
        if (round == 30)
        {
            reference.reset();
            fast.reset();
        }
        const int n = lengths[round % 7];
        const float level = round % 5 == 3 ? 0.0f : (round % 5 == 4 ? 1.0e-9f : 1.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                input.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));

        juce::dsp::AudioBlock<float> block (input.getArrayOfWritePointers(), 2, (size_t) n);
        auto refUp = reference.processSamplesUp (block);
        fast.processUp (input.getArrayOfReadPointers(), up.getArrayOfWritePointers(), n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2 * n; ++i)
                ASSERT_EQ (up.getSample (c, i), refUp.getSample (c, i)) << "round " << round << " up " << i;

        // Something happens between the two halves, as in the limiter.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2 * n; ++i)
            {
                const float v = 0.7f * up.getSample (c, i);
                refUp.setSample (c, i, v);
                up.setSample (c, i, v);
            }

        float* const out[] = { output.getWritePointer (0), output.getWritePointer (1) };
        fast.processDown (up.getArrayOfReadPointers(), out, n);
        reference.processSamplesDown (block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "round " << round << " down " << i;
    }
}
