/*
 * Tests pin down the default behaviour of the audio component base class. Its buffer form feeds
 * stereo frames through the single-sample form interleaved, left then right, and writes each
 * result back in place. It handles only one or two channels, its default block form silences, and
 * its rate setter ignores unusable rates.
 */
#include "corvane_lib/dsp/AudioComponent.h"

#include <gtest/gtest.h>

namespace
{
/** Overrides only the single-sample form and records the order of the samples it sees. */
struct RecordingFilter : corvane::AudioComponent
{
    using AudioComponent::process;
    // The using-declaration above keeps the inherited buffer and block forms visible beside this
    // override; scaling by ten marks each sample that passed through it.
    float process (float sample) override
    {
        seen.push_back (sample);
        return sample * 10.0f;
    }
    std::vector<float> seen;
};

struct DoesNothing : corvane::AudioComponent {};
} // namespace

TEST (AudioComponent, StereoBufferRunsAsOneInterleavedSequence)
{
    RecordingFilter f;
    juce::AudioBuffer<float> buffer (2, 3);
    for (int i = 0; i < 3; ++i)
    {
        buffer.setSample (0, i, (float) (i + 1));         // 1 2 3
        buffer.setSample (1, i, (float) -(i + 1));        // -1 -2 -3
    }

    f.process (buffer);

    EXPECT_EQ (f.seen, (std::vector<float> { 1, -1, 2, -2, 3, -3 }));
    // Left sample 2 (3) becomes 30 and right sample 0 (−1) becomes −10, so each result lands back
    // in its own channel and frame.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2), 30.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), -10.0f);
}

TEST (AudioComponent, BufferFormHandlesOnlyMonoAndStereo)
{
    RecordingFilter f;
    juce::AudioBuffer<float> mono (1, 4), three (3, 4);
    mono.clear();
    three.clear();
    for (int ch = 0; ch < 3; ++ch)
        three.setSample (ch, 1, 0.5f);

    f.process (mono);
    EXPECT_EQ (f.seen.size(), 4u);

    f.seen.clear();
    // With three channels nothing reaches the override and every 0.5 stays.
    f.process (three);
    EXPECT_TRUE (f.seen.empty());
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_FLOAT_EQ (three.getSample (ch, 1), 0.5f);
}

TEST (AudioComponent, DefaultFormsSilenceABlock)
{
    DoesNothing c;
    std::vector<float> block { 0.3f, -0.7f, 1.0f };
    c.process (block.data(), (int) block.size());
    EXPECT_EQ (block, (std::vector<float> { 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (c.process(), 0.0f);
}

TEST (AudioComponent, PrepareStoresSettingsButRefusesUnusableRates)
{
    DoesNothing c;
    c.prepare (96000.0, 512, 1);
    EXPECT_EQ (c.sampleRate, 96000.0);
    EXPECT_EQ (c.blockSize, 512);
    EXPECT_EQ (c.numChannels, 1);

    // Zero, negative, NaN and infinite rates each leave the rate from prepare in place.
    for (double bad : { 0.0, -48000.0, std::nan (""), HUGE_VAL })
    {
        c.setSampleRate (bad);
        EXPECT_EQ (c.sampleRate, 96000.0) << bad;
    }
}
