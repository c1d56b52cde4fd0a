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
