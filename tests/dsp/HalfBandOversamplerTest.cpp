/*
 * Checks the limiter's 2x half-band oversampler against JUCE's Oversampling set up the same way:
 * two channels, one 2x stage, polyphase IIR half-band filters, maximum quality and integer
 * latency. The first test feeds both the same random stereo blocks, compares the up-sampled output
 * exactly, scales both up-sampled signals the same way, and then compares the down-sampled output.
 * The second test checks that processInOnePass, with an input callback and a four-lane step,
 * equals processUp, the same step and processDown run one after the other. Neither object is
 * rebuilt between rounds, so each round also tests the filter state the previous rounds left.
 */
#include "corvane_lib/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

// The limiter's own oversampler must give exactly what JUCE's does for the same settings, on
// loud, quiet (denormal-range) and silent stretches and any block length.
TEST (HalfBandOversampler, MatchesJuceOversamplingBitForBit)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    // Factor argument 1 means one stage of 2x, so each up-sampled channel holds 2 * n samples.
    Oversampling reference (2, 1, Oversampling::filterHalfBandPolyphaseIIR, true, true);
    // 4096 is the largest block any round uses, so every entry of lengths fits.
    reference.initProcessing (4096);
    corvane::HalfBandOversampler fast;
    EXPECT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

    // A fixed seed makes every run feed the same samples, so a failing round can be reproduced.
    juce::Random random (77);
    juce::AudioBuffer<float> input (2, 4096), expectedUp (2, 8192), up (2, 8192), output (2, 4096);
    // Single samples, odd lengths and the full prepared size; with round % 7, each of the 60
    // rounds takes the next length in turn.
    const int lengths[] = { 1, 2, 31, 128, 4096, 7, 513 };
    for (int round = 0; round < 60; ++round)
    {
        // Resetting both halfway checks that reset leaves the two in matching states, not just
        // their fresh construction.
        if (round == 30)
        {
            reference.reset();
            fast.reset();
        }
        const int n = lengths[round % 7];
        // Round 3 of every five is silent, round 4 is at 1e-9 and the rest are at 1.5, above full
        // scale; for example round 8 is silent and round 9 is at 1e-9.
        const float level = round % 5 == 3 ? 0.0f : (round % 5 == 4 ? 1.0e-9f : 1.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                input.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));

        // The block views input itself, and the reference's processSamplesDown later writes its
        // result into this block.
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
                // The same scaled values go into the reference's own up-sampled buffer (through
                // refUp) and into up, so both down-sampling passes start from identical data.
                const float v = 0.7f * up.getSample (c, i);
                refUp.setSample (c, i, v);
                up.setSample (c, i, v);
            }

        float* const out[] = { output.getWritePointer (0), output.getWritePointer (1) };
        fast.processDown (up.getArrayOfReadPointers(), out, n);
        // The reference's result overwrites input through block, which is why the comparison below
        // reads input rather than a separate buffer.
        reference.processSamplesDown (block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "round " << round << " down " << i;
    }
}

// The limiter runs up-sampling, its own step and down-sampling as one loop over the samples.
// With a step that keeps state across samples and blocks (a one-sample delay and a clip), the
// loop must give bit for bit the three passes one after the other, and leave the filters where
// the passes leave them, across loud, denormal-range and silent blocks.
TEST (HalfBandOversampler, OnePassMatchesTheThreePassesBitForBit)
{
    // Two separate instances, each with its own filter state that persists across all 64 rounds.
    corvane::HalfBandOversampler passes, onePass;
    if (! onePass.canRunInOnePass())
        GTEST_SKIP() << "no one-pass version for this build";

    // A stateful step: each lane is replaced by the previous sample of its channel, clipped to
    // ±0.8 and scaled by 0.9 for the first up-sample or by 1.1 for the second. With previous[0] =
    // 1.0 and lanes[0] = 0.3, lane 0 becomes 0.8 * 0.9 = 0.72 and previous[0] becomes 0.3. If lane
    // 2 then holds 0.1, it becomes 0.3 * 1.1 = 0.33. Any change in sample order shows up in the
    // output.
    struct Step
    {
        float previous[2] {};
        void apply (float* lanes) noexcept
        {
            for (int j = 0; j < 4; j += 2)
                for (int c = 0; c < 2; ++c)
                {
                    const float x = lanes[j + c];
                    lanes[j + c] = juce::jlimit (-0.8f, 0.8f, previous[c]) * (j == 0 ? 0.9f : 1.1f);
                    previous[c] = x;
                }
        }
    } stepOfPasses, stepOfOnePass;

    juce::Random random (78);
    juce::AudioBuffer<float> input (2, 4096), up (2, 8192), expected (2, 4096), output (2, 4096);
    // The zero length checks that an empty call changes neither output nor state.
    const int lengths[] = { 1, 2, 31, 128, 4096, 7, 513, 0 };
    for (int round = 0; round < 64; ++round)
    {
        const int n = lengths[round % 8];
        const float level = round % 5 == 3 ? 0.0f : (round % 5 == 4 ? 1.0e-9f : 1.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                input.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));

        passes.processUp (input.getArrayOfReadPointers(), up.getArrayOfWritePointers(), n);
        for (int i = 0; i < n; ++i)
        {
            // Packs input sample i's two up-sampled frames as left, right, left, right, the lane
            // order Step::apply walks.
            float lanes[] = { up.getSample (0, 2 * i), up.getSample (1, 2 * i), up.getSample (0, 2 * i + 1), up.getSample (1, 2 * i + 1) };
            stepOfPasses.apply (lanes);
            // Unpacks each lane back to its place: j % 2 is the channel and j / 2 picks the first
            // or second up-sample; for example j = 3 goes to channel 1, index 2i + 1.
            for (int j = 0; j < 4; ++j)
                up.setSample (j % 2, 2 * i + j / 2, lanes[j]);
        }
        float* const out[] = { expected.getWritePointer (0), expected.getWritePointer (1) };
        passes.processDown (up.getArrayOfReadPointers(), out, n);

        const float* inLeft = input.getReadPointer (0);
        const float* inRight = input.getReadPointer (1);
        // The first callback supplies input frame i. The second runs a second Step object on the
        // four lanes, so the two paths keep separate but equal state.
        onePass.processInOnePass ([=] (int i, float& l, float& r) { l = inLeft[i]; r = inRight[i]; },
                                  [&] (__m128 x)
                                  {
                                      // _mm_store_ps and _mm_load_ps need 16-byte aligned memory.
                                      alignas (16) float lanes[4];
                                      _mm_store_ps (lanes, x);
                                      stepOfOnePass.apply (lanes);
                                      return _mm_load_ps (lanes);
                                  },
                                  output.getWritePointer (0), output.getWritePointer (1), n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (output.getSample (c, i), expected.getSample (c, i)) << "round " << round << " sample " << i;
    }
}
