/*
 * Drives the step player through the Player harness, which feeds timed key presses and releases
 * block by block and records each output event at its absolute sample time. The tests fix where
 * steps and gate ends fall whatever the block size, how rate and sample rate set the step length,
 * and how the row and held key give the note. They also cover the arpeggio orders, retriggered
 * against free-running phrases, host-synchronised positions, and note-ons and note-offs staying
 * balanced. The last tests check the humanise velocity band, that a locked pattern does not stall
 * playback, and that shortening the step count keeps playback in range.
 */
#include "SequencerHarness.h"

#include <set>
#include <thread>

using namespace seqtest;

namespace
{
/** One cell in each of the 16 columns, row 24 - column: the note played is root + column, so
    every note names the step it came from. */
void fillColumnsWithTheirOwnNote (corvane::SequencerSteps& pattern, float length = 0.5f)
{
    // The note is root + 24 - row, so row 24 - c plays root + c. With root 48, column 5 plays 53.
    for (int c = 0; c < 16; ++c)
        pattern.addStep (c, 24 - c, length, false);
}
} // namespace

TEST (StepSequencer, StepsLandOnTheSameSamplesWhateverTheBlockSize)
{
    for (int blockSize : { 1, 64, 100, 512, 4096, 20000 })
    {
        Player p;
        // Columns 0 and 8 of the 16 steps are set, so the note recurs 8 steps apart. The pattern
        // wraps to column 0 at 16L, which the run's end at 100 + 16L + 1 just catches.
        p.pattern.addStep (0, 24, 0.5f, false);
        p.pattern.addStep (8, 24, 0.5f, false);
        const juce::int64 L = p.stepLength();
        ASSERT_EQ (L, 5512);

        // The key at 100 starts the phrase, so every step boundary is 100 plus a multiple of L.
        // Block sizes from 1 sample up to more than a whole step must give identical events.
        const auto events = p.run ({ press (100, 48) }, 100 + 16 * L + 1, blockSize);

        const std::vector<Event> expected {
            { 100, Event::on, 48, 100 },          { 100 + 2618, Event::off, 48, 0 },
            { 100 + 8 * L, Event::on, 48, 100 },  { 100 + 8 * L + 2618, Event::off, 48, 0 },
            { 100 + 16 * L, Event::on, 48, 100 },
        };
        EXPECT_EQ (events, expected) << "block size " << blockSize;
    }
}

TEST (StepSequencer, StepLengthFollowsRateAndKeepsItsDurationAcrossSampleRates)
{
    struct Case { double rate, sampleRate; int expected; };
    // The step is sampleRate / (4 × rate), truncated and at least one sample. So 44100 / 8 =
    // 5512.5 gives 5512, 48000 / 32 = 1500, and 192000 / 4e9 truncates to 0 and is raised to 1.
    for (auto c : { Case { 2.0, 44100.0, 5512 }, Case { 2.0, 96000.0, 12000 }, Case { 8.0, 48000.0, 1500 },
                    Case { 0.5, 22050.0, 11025 }, Case { 1.0e9, 192000.0, 1 } })
    {
        Player p;
        p.player.setSampleRate (c.sampleRate);
        p.player.setStepRate (c.rate);
        EXPECT_EQ (p.player.getSamplesPerStep(), c.expected) << c.rate << " Hz at " << c.sampleRate;
    }

    Player p;
    p.player.setSampleRate (96000.0);
    // Rate 2 from the constructor is still in force, so only the sample rate has changed.
    EXPECT_EQ (p.player.getSamplesPerStep(), 12000) << "a new sample rate keeps the step's duration";

    // A zero, negative, NaN or infinite rate leaves the last valid step length in place.
    for (double bad : { 0.0, -3.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        p.player.setStepRate (bad);
        EXPECT_EQ (p.player.getSamplesPerStep(), 12000) << "rate " << bad << " is ignored";
    }
}

TEST (StepSequencer, RowAndRootGiveTheNoteAndOutOfRangeNotesAreSilent)
{
    struct Case { int root, row, expected; };   // expected -1: silent
    // The note is root + 24 - row: root 60 with row 12 gives 72, and with row 30 gives 54. Results
    // of 0 (root 1, row 25) or above 127 (root 110, row 0 gives 134) are expected silent, as are
    // rows far outside the grid.
    for (auto c : { Case { 60, 24, 60 }, Case { 60, 12, 72 }, Case { 60, 0, 84 }, Case { 60, 30, 54 },
                    Case { 100, 0, 124 }, Case { 110, 0, -1 }, Case { 1, 24, 1 }, Case { 1, 25, -1 },
                    Case { 10, 100000, -1 }, Case { 10, -100000, -1 } })
    {
        Player p;
        p.pattern.addStep (0, c.row, 0.5f, false);
        const auto ons = only (p.run ({ press (0, c.root) }, 10, 512), Event::on);
        if (c.expected < 0)
            EXPECT_TRUE (ons.empty()) << "root " << c.root << " row " << c.row;
        else
            EXPECT_EQ (notes (ons), std::vector<int> { c.expected }) << "root " << c.root << " row " << c.row;
    }
}

TEST (StepSequencer, EachArpeggioModeWalksTheHeldKeysInItsOrder)
{
    struct Case { int mode; std::vector<int> keys; std::vector<int> expected; };
    const std::vector<Case> cases {
        { 0, { 64, 60, 67 }, { 64, 60, 67, 64, 60, 67 } },
        { 1, { 64, 60, 67 }, { 64, 60, 67, 64, 60, 67 } },
        { 2, { 64, 60, 67 }, { 60, 64, 67, 60, 64, 67 } },
        { 3, { 64, 60, 67 }, { 67, 64, 60, 67, 64, 60 } },
        { 4, { 64, 60, 67 }, { 60, 64, 67, 67, 64, 60 } },
        { 5, { 64, 60, 67 }, { 67, 64, 60, 60, 64, 67 } },
        { 1, { 60, 64, 60 }, { 60, 64, 60, 60, 64, 60 } },   // a key pressed twice is held twice
        { 2, { 64, 60, 60 }, { 60, 60, 64, 60, 60, 64 } },
    };

    for (auto& c : cases)
    {
        Player p;
        for (int col = 0; col < 16; ++col)
            p.pattern.addStep (col, 24, 0.5f, false);
        p.player.arpMode = c.mode;

        std::vector<Input> inputs;
        juce::uint8 velocity = 100;
        for (auto key : c.keys)
        {
            inputs.push_back (press (0, key, velocity));
            // Only the first key uses velocity 100; the later keys at 30 must not change the
            // phrase's velocity.
            velocity = 30;
        }

        // Running to 5L + 1 covers the steps at 0, L, ..., 5L, which gives six note-ons.
        const auto ons = only (p.run (inputs, 5 * p.stepLength() + 1, 512), Event::on);
        EXPECT_EQ (notes (ons), c.expected) << "mode " << c.mode;
        for (auto& e : ons)
            EXPECT_EQ (e.velocity, 100) << "the phrase keeps its first key's velocity";
    }
}

TEST (StepSequencer, RetriggerRestartsEachPhraseAndFreeRunningCarriesOn)
{
    for (int blockSize : { 1, 512, 4096 })
    {
        Player p;
        fillColumnsWithTheirOwnNote (p.pattern);
        const juce::int64 L = p.stepLength();
        // The key is up from 2L + 10 to 5L + 200, across the silent boundaries at 3L, 4L and 5L,
        // and is then pressed again off the step grid.
        const std::vector<Input> playing { press (0, 48), release (2 * L + 10, 48), press (5 * L + 200, 48) };

        const auto restarted = only (p.run (playing, 6 * L + 300, blockSize), Event::on);
        // With retrigger, the second press restarts at column 0 (note 48), and its next step
        // follows L later at 6L + 200.
        EXPECT_EQ (notes (restarted), (std::vector<int> { 48, 49, 50, 48, 49 })) << "block size " << blockSize;
        EXPECT_EQ (times (restarted), (std::vector<juce::int64> { 0, L, 2 * L, 5 * L + 200, 6 * L + 200 }));

        Player q;
        q.player.retrigger = false;
        fillColumnsWithTheirOwnNote (q.pattern);
        const auto carried = only (q.run (playing, 6 * L + 300, blockSize), Event::on);
        // Silent boundaries at 3L, 4L and 5L move the pattern on while no key is down.
        EXPECT_EQ (notes (carried), (std::vector<int> { 48, 49, 50, 54, 55 })) << "block size " << blockSize;
        // In both modes the second press plays at once and sets the timing of later steps; only
        // the column differs, since 54 is column 6.
        EXPECT_EQ (times (carried), (std::vector<juce::int64> { 0, L, 2 * L, 5 * L + 200, 6 * L + 200 }));
    }
}

TEST (StepSequencer, HostSynchronisedStepsFollowTheSongPosition)
{
    const juce::int64 L = 5512;
    struct Case { juce::int64 songPosition; std::vector<int> columns; std::vector<juce::int64> at; };
    // The first step plays the column the song position falls in, floor(position / L) mod 16, and
    // later steps fall on the song's multiples of L. From 3L + 1000, for example, column 3 plays
    // at once and column 4 at L - 1000.
    const std::vector<Case> cases {
        { 3 * L + 1000, { 3, 4, 5 }, { 0, L - 1000, 2 * L - 1000 } },
        { 15 * L + 10, { 15, 0, 1 }, { 0, L - 10, 2 * L - 10 } },   // wraps at 16 steps
        { 32 * L, { 0, 1, 2 }, { 0, L, 2 * L } },
        { -500, { 0, 1, 2 }, { 0, L + 500, 2 * L + 500 } },          // the pre-roll holds step 0
    };

    for (auto& c : cases)
        for (int blockSize : { 1, 333, 4096 })
        {
            Player p;
            p.player.retrigger = false;
            fillColumnsWithTheirOwnNote (p.pattern);
            // The harness advances timeInSamples only while isPlaying is set.
            p.position.isPlaying = true;
            p.position.timeInSamples = c.songPosition;

            const auto ons = only (p.run ({ press (0, 48) }, 2 * L + 600, blockSize), Event::on);
            std::vector<int> columns;
            for (auto n : notes (ons))
                columns.push_back (n - 48);
            EXPECT_EQ (columns, c.columns) << "song position " << c.songPosition << ", blocks of " << blockSize;
            EXPECT_EQ (times (ons), c.at);
        }
}

TEST (StepSequencer, GateIsAFractionOfTheStep)
{
    struct Case { float length; juce::int64 duration; };
    // The off comes length × 5236 samples after the on, truncated. So 0.25 gives 1309, and 2.0
    // gives 10472, longer than the 5512-sample step. A length of 0 ends the note on the sample
    // where it starts.
    for (auto c : { Case { 0.5f, 2618 }, Case { 1.0f, 5236 }, Case { 0.25f, 1309 }, Case { 2.0f, 10472 }, Case { 0.0f, 0 } })
    {
        Player p;
        p.pattern.addStep (0, 24, c.length, false);
        const auto events = p.run ({ press (0, 48) }, 3 * p.stepLength(), 256);
        // Expect exactly one on and one off: the only cell is in column 0, and the run ends at 3L,
        // before column 0 comes round again.
        ASSERT_EQ (events.size(), 2u) << "length " << c.length;
        EXPECT_EQ (events[0], (Event { 0, Event::on, 48, 100 }));
        EXPECT_EQ (events[1], (Event { c.duration, Event::off, 48, 0 })) << "length " << c.length;
    }
}

TEST (StepSequencer, ReleasingTheLastKeyEndsEveryNoteThere)
{
    Player p;
    p.pattern.addStep (0, 24, 1.0f, false);
    p.pattern.addStep (0, 12, 1.0f, false);
    p.pattern.addStep (0, 0, 0.1f, false);   // ends by itself at 523, before the release
    // Key 55 is pressed and released while 48 is still held, so 48 remains the last key, and its
    // release at 1000 is what ends the notes.
    const auto events = p.run ({ press (0, 48), press (300, 55), release (400, 55), release (1000, 48) },
                               3 * p.stepLength(), 512);

    // Rows 24, 12 and 0 with key 48 give notes 48, 60 and 72 on the same sample. The release's
    // note-offs carry velocity 100 and are followed by all-notes-off, unlike the gate-end off for
    // 72, which has velocity 0.
    const std::vector<Event> expected {
        { 0, Event::on, 48, 100 }, { 0, Event::on, 60, 100 }, { 0, Event::on, 72, 100 },
        { 523, Event::off, 72, 0 },
        { 1000, Event::off, 48, 100 }, { 1000, Event::off, 60, 100 }, { 1000, Event::allOff, 0, 0 },
    };
    EXPECT_EQ (events, expected) << "a second key and its release change nothing; nothing plays after";
}

TEST (StepSequencer, ARepeatedNoteWithALongGateEndsBeforeItStartsAgain)
{
    Player p;
    // Two consecutive cells on the same note have gates of 1.5 × 5236 = 7854 samples, longer than
    // the 5512-sample step.
    p.pattern.addStep (0, 24, 1.5f, false);
    p.pattern.addStep (1, 24, 1.5f, false);
    const juce::int64 L = p.stepLength();
    const auto events = p.run ({ press (0, 48) }, 3 * L, 700);

    // The first note is cut at L, just before the second starts on the same sample, rather than
    // running to 7854. The second runs its full gate to L + 7854 because column 2 is empty.
    const std::vector<Event> expected {
        { 0, Event::on, 48, 100 }, { L, Event::off, 48, 0 }, { L, Event::on, 48, 100 },
        { L + 7854, Event::off, 48, 0 },
    };
    EXPECT_EQ (events, expected);
}

TEST (StepSequencer, NoNoteIsLeftHangingUnderRandomPlaying)
{
    for (int seed : { 1, 2, 3, 4 })
    {
        juce::Random random (seed);
        Player p;
        // The four seeds cover every mix of retrigger and host transport, with arp modes 1 to 4.
        p.player.retrigger = (seed % 2) == 0;
        p.position.isPlaying = seed > 2;
        p.player.arpMode = seed;
        for (int i = 0; i < 40; ++i)
            p.pattern.addStep (random.nextInt (16), random.nextInt (25), random.nextFloat() * 3.0f, false);
        // At 20 Hz a step is 44100 / 80 = 551 samples.
        p.player.setStepRate (20.0);   // short steps: many boundaries per block

        std::vector<Input> inputs;
        bool down[3] = {};
        juce::int64 t = 0;
        for (int i = 0; i < 300; ++i)
        {
            t += random.nextInt (3000);
            const auto k = random.nextInt (3);
            // Keys 40 to 42 are toggled at random gaps of up to 3000 samples, and each key
            // alternates between press and release.
            inputs.push_back (down[k] ? release (t, 40 + k) : press (t, 40 + k));
            down[k] = ! down[k];
        }
        // Any key still down is released, so the check can demand that nothing is left sounding.
        for (int k = 0; k < 3; ++k)
            if (down[k])
                inputs.push_back (release (t + 1, 40 + k));

        std::vector<Event> events;
        const auto end = t + 100000;
        while (p.now < end)
        {
            std::vector<Input> pending;
            for (auto& in : inputs)
                if (in.time >= p.now)
                    pending.push_back (in);
            // The block size passed is larger than any span, so each call is a single block of 1
            // to 5000 samples. Inputs before now were filtered out above, so none is fed twice.
            auto block = p.run (pending, juce::jmin (end, p.now + 1 + random.nextInt (5000)), 1 << 30);
            events.insert (events.end(), block.begin(), block.end());
        }

        EXPECT_EQ (checkNotesBalanced (events), "") << "seed " << seed;
        // Events must also come out in time order across block boundaries.
        for (size_t i = 1; i < events.size(); ++i)
            ASSERT_LE (events[i - 1].time, events[i].time) << "seed " << seed << " event " << i;
    }
}

TEST (StepSequencer, OtherMessagesPassAndUnheldKeysChangeNothing)
{
    Player p;
    p.pattern.addStep (0, 24, 0.5f, false);
    // No key is down, so the pitch wheel and controller pass at their own times, and releasing 61,
    // which was never pressed, produces nothing.
    const auto events = p.run ({ { 77, juce::MidiMessage::pitchWheel (1, 9000) },
                                 { 300, juce::MidiMessage::controllerEvent (1, 1, 64) },
                                 release (400, 61) },
                               1000, 256);

    const std::vector<Event> expected { { 77, Event::other, 0, 0 }, { 300, Event::other, 0, 0 } };
    EXPECT_EQ (events, expected);
}

TEST (StepSequencer, HumaniseVariesVelocitiesWithinTheTopFifth)
{
    for (bool humanise : { false, true })
    {
        Player p;
        fillColumnsWithTheirOwnNote (p.pattern);
        p.player.humanise = humanise;
        // The key's velocity of 127 is the top of the band that every note-on must stay within.
        const auto ons = only (p.run ({ press (0, 40, 127) }, 16 * p.stepLength(), 512), Event::on);
        ASSERT_EQ (ons.size(), 16u);

        std::set<int> velocities;
        for (auto& e : ons)
        {
            // The top fifth of 127 starts at 127 × 4 / 5 = 101.6, so 102 is the lowest whole
            // velocity allowed.
            EXPECT_GE (e.velocity, 102);
            EXPECT_LE (e.velocity, 127);
            velocities.insert (e.velocity);
        }
        // Without humanise all 16 velocities are equal; with it, at least two must differ.
        EXPECT_EQ (velocities.size() > 1, humanise);
    }
}

TEST (StepSequencer, APatternBeingEditedNeverBlocksPlayback)
{
    Player p;
    p.pattern.addStep (0, 24, 0.1f, false);
    const juce::int64 L = p.stepLength();
    // A 10-sample run plays column 0 while the pattern still holds only that one cell.
    auto events = p.run ({ press (0, 48) }, 10, 512);
    ASSERT_EQ (notes (only (events, Event::on)), std::vector<int> { 48 });

    // Both new cells are on row 12, so with key 48 they play 48 + 24 - 12 = 60.
    p.pattern.addStep (1, 12, 0.1f, false);
    p.pattern.addStep (2, 12, 0.1f, false);

    juce::WaitableEvent locked, done;
    // The editor thread holds the pattern's lock until it is told to finish, or for at most 5
    // seconds.
    std::thread editor ([&]
    {
        const juce::ScopedLock hold (p.pattern.lock);
        locked.signal();
        done.wait (5000);
    });
    locked.wait();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // This run crosses the boundary at L, where column 1 now has a cell. The player must neither
    // wait for the lock nor play that cell.
    events = p.run ({}, L + 10, 512);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "the player waited for the editor";
    EXPECT_TRUE (only (events, Event::on).empty()) << "while busy, the copy from before the edit plays";

    done.signal();
    editor.join();
    // The boundary at 2L plays column 2 from the updated pattern; column 1 was passed while the
    // lock was held.
    events = p.run ({}, 2 * L + 10, 512);
    EXPECT_EQ (notes (only (events, Event::on)), std::vector<int> { 60 }) << "the edit arrives once the lock is free";
}

TEST (StepSequencer, ShorteningTheSequenceKeepsTheStepInRange)
{
    Player p;
    fillColumnsWithTheirOwnNote (p.pattern);
    const juce::int64 L = p.stepLength();
    // The run stops 10 samples before the boundary at 13L, with the step counter at 13.
    p.run ({ press (0, 48) }, 13 * L - 10, 512);
    ASSERT_EQ (p.player.getCurrentStep(), 13);

    p.player.setStepCount (4);
    // The boundaries at 13L through 20L give eight note-ons, each now from columns 0 to 3.
    const auto ons = only (p.run ({}, 21 * L, 512), Event::on);
    ASSERT_EQ (ons.size(), 8u);
    for (auto& e : ons)
        EXPECT_LT (e.note - 48, 4);
}
