#include "support/VoicePlayer.h"

#include "TransientPlayback.h"

#include <gtest/gtest.h>

using namespace voicetest;

namespace
{
constexpr double rate = 48000.0;
constexpr int fadeLength = 2400; // 50 ms

/** A sine that is nowhere near a zero crossing at the restart points below. */
float tone (double t) { return (float) (0.5 * std::sin (2.0 * pi * 173.0 * t + 0.3)); }
} // namespace

/** A restart while the sample sounds: the old read keeps moving through its audio as it fades
    out over 50 ms, while the new read fades in from the start of the sample. A read that has
    already played out leaves nothing to fade, so the new one starts at full level. */
TEST (TransientPlayback, RestartCrossfadesTheRunningReadIntoTheNewOne)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("transient", "", false);
    folder.createDirectory();

    struct Case { double sampleSeconds; int restartAt; const char* what; };
    for (auto c : { Case { 1.0, 1234, "old read runs through the fade" },
                    Case { 0.03, 1000, "old read ends inside the fade" },
                    Case { 0.03, 2000, "old read already over" } })
    {
        SCOPED_TRACE (c.what);
        Wave wave;
        ASSERT_TRUE (wave.loadFileNow (writeSample (folder, "tone", c.sampleSeconds, tone, rate)));
        const int length = wave.length;
        auto sample = [&] (int i) { return i < length ? tone (i / rate) : 0.0f; };

        bool retrigger = false;
        TransientPlayback playback;
        playback.currentWave = &wave;
        playback.retriggerFlag = &retrigger;
        playback.prepare (rate);
        playback.noteChanged (60);
        playback.restart();

        // At the root pitch and the file's own rate the read moves one frame per sample.
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < c.restartAt; ++i)
            playback.read (wave.rootNote, left, right);

        retrigger = true;
        const bool oldStillSounding = c.restartAt < length;
        float worst = 0.0f;
        for (int k = 0; k < fadeLength + 200; ++k)
        {
            playback.read (wave.rootNote, left, right);
            float expected = sample (k);
            if (oldStillSounding && k < fadeLength)
            {
                const float in = (float) k / fadeLength;
                expected = sample (c.restartAt + k) * (1.0f - in) + sample (k) * in;
            }
            worst = std::max (worst, std::abs (left - expected));
            ASSERT_EQ (left, right);
        }
        EXPECT_LT (worst, 1.0e-5f);
        EXPECT_FALSE (retrigger) << "the fade has ended";
    }
    folder.deleteRecursively();
}

/** The voice reads a run at a time while the pitch holds, steady or crossfading, and falls back
    to single reads at loop turns, the end, a pitch change and a crossfade's start and end. Run
    reads of any length must give the samples and positions that single reads give, bit for bit. */
TEST (TransientPlayback, RunReadsMatchSingleReadsExactly)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("transient", "", false);
    folder.createDirectory();
    Wave wave;
    ASSERT_TRUE (wave.loadFileNow (writeSample (folder, "tone", 0.1, tone, rate)));
    const int length = wave.length;

    struct Case { bool loop; int loopStart, loopEnd; double pitchOffset; int runLength; const char* what; };
    for (auto c : { Case { false, 0, length, 0.0, 64, "one-shot at the root, to its end" },
                    Case { false, 0, length, 7.31, 37, "one-shot off the root" },
                    Case { true, 500, 1700, -5.2, 128, "loop between markers" },
                    Case { true, 0, length, 12.0, 1, "whole-file loop, runs of one" },
                    Case { false, 0, length, 12.0, 50, "one-shot ended before the restart" } })
    {
        SCOPED_TRACE (c.what);
        wave.loopStart = c.loopStart;
        wave.loopEnd = c.loopEnd;

        bool retriggerA = false, retriggerB = false;
        TransientPlayback single, runs;
        for (auto [p, flag] : { std::pair { &single, &retriggerA }, std::pair { &runs, &retriggerB } })
        {
            p->currentWave = &wave;
            p->retriggerFlag = flag;
            p->loop = c.loop;
            p->prepare (rate);
            p->noteChanged (60);
            p->restart();
        }

        constexpr int total = 9000, pitchChangeAt = 1500, restartAt = 3000;
        std::vector<float> left (total), right (total);
        const auto pitchAt = [&] (int i) { return wave.rootNote + c.pitchOffset + (i >= pitchChangeAt ? 0.5 : 0.0); };
        for (int i = 0; i < total;)
        {
            if (i == restartAt)
                retriggerB = true;
            int run = std::min ({ c.runLength, total - i, i < restartAt ? restartAt - i : total,
                                  i < pitchChangeAt ? pitchChangeAt - i : total });
            int read = runs.readSteady (pitchAt (i), left.data() + i, right.data() + i, run);
            if (read == 0)
                read = runs.readFading (pitchAt (i), left.data() + i, right.data() + i, run);
            if (read > 0)
            {
                i += read;
                continue;
            }
            runs.read (pitchAt (i), left[(size_t) i], right[(size_t) i]);
            ++i;
        }

        int steadyFrames = 0;
        for (int i = 0; i < total; ++i)
        {
            if (i == restartAt)
                retriggerA = true;
            float l = 0.0f, r = 0.0f;
            single.read (pitchAt (i), l, r);
            ASSERT_EQ (l, left[(size_t) i]) << "frame " << i;
            ASSERT_EQ (r, right[(size_t) i]) << "frame " << i;
            steadyFrames += l != 0.0f ? 1 : 0;
        }
        EXPECT_EQ (single.playPosition, runs.playPosition);
        EXPECT_EQ (single.fadeActive, runs.fadeActive);
        EXPECT_EQ (retriggerA, retriggerB);
        EXPECT_GT (steadyFrames, 1000) << "the read went somewhere";
    }
    folder.deleteRecursively();
}
