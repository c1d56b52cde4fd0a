/*
 * Drives a ThumpvaultAudioProcessor through a Player that queues notes, wheel moves and parameter
 * changes and then renders the output. Each test measures that output (frequency, tone amplitude,
 * peaks, rising zero crossings) to check the sub's tuning and fat octave, glide, pitch slide, the
 * legato envelope, sample restarts and their crossfade, side-chain ducking, direct outs, pitch
 * bend, voice freeing and envelope stage writes. Tests with several cases build a fresh processor
 * per case; the others use the fixture's own. Times are turned into sample indices with player.at,
 * and the rendered buffer is cut to windows with slice.
 */
#include "dsp/SignalMeasure.h"
#include "support/ProcessorFixture.h"
#include "support/VoicePlayer.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/EnvelopeStages.h"

using namespace voicetest;

namespace
{
class Voice : public testsupport::ProcessorTest
{
protected:
    // A new processor for each loop case, so parameters and voice state set by one case never
    // reach the next.
    std::unique_ptr<ThumpvaultAudioProcessor> freshProcessor() { return std::make_unique<ThumpvaultAudioProcessor>(); }

    // Writes the function into a file in the content folder and loads it at once. ASSERT_TRUE
    // inside a void helper returns only from the helper, so a failed load marks the test failed
    // but the caller carries on.
    void loadSample (ThumpvaultAudioProcessor& p, double seconds, const std::function<float (double)>& f)
    {
        ASSERT_TRUE (p.wave.loadFileNow (writeSample (contentFolder, "test", seconds, f)));
    }
};
} // namespace

//==============================================================================
TEST_F (Voice, SubSitsOnThePlayedNoteAtEveryRateAndFatAddsTheOctaveBelow)
{
    Player player (*processor);
    player.set (MASTER_GAIN, -12.0f);
    double t = 0.0;

    // One processor, re-prepared between notes: a rate change keeps it in tune.
    for (double rate : { 48000.0, 22050.0, 192000.0, 44100.0 })
        for (int note : { 28, 36, 48, 60 })
        {
            // Re-preparing at each rate, then rewinding the position and clearing the events,
            // replays the same note-on at 0 s and note-off at 0.5 s on the same processor.
            player.prepare (rate);
            player.position = 0;
            player.events.clear();
            player.note (0.0, note);
            player.note (0.5, note, false);
            player.set (SUB_FAT, 0.0f);
            const auto thin = player.renderUntil (0.6);
            // Measures from 0.1 to 0.45 s, clear of the onset and of the note-off at 0.5 s.
            const auto window = slice (thin, (size_t) player.at (0.1), (size_t) player.at (0.45));
            EXPECT_NEAR (testsupport::measureFrequency (window, rate), noteHz (note), noteHz (note) * 5.0e-4)
                << "note " << note << " at " << rate;

            // Only the position is rewound: the queued note events stay and play again, now with
            // SUB_FAT at 1.
            player.position = 0;
            player.set (SUB_FAT, 1.0f);
            const auto fat = slice (player.renderUntil (0.6), (size_t) player.at (0.1), (size_t) player.at (0.45));

            // Cuts to a whole number of cycles of the octave below. Because the played note is
            // exactly twice that frequency, both tones see complete periods. For a lower tone of f
            // Hz, this keeps floor(0.3·f) cycles, which is floor(0.3·f)·rate/f samples.
            const auto whole = slice (fat, 0, (size_t) (std::floor (0.3 * noteHz (note - 12)) * rate / noteHz (note - 12)));
            const auto low = testsupport::toneAmplitude (whole, noteHz (note - 12), rate);
            const auto high = testsupport::toneAmplitude (whole, noteHz (note), rate);
            // Equal amplitudes at the two pitches, and the upper one unchanged from the thin
            // render, show that fat adds the octave below at full level rather than sharing the
            // level between the two.
            EXPECT_NEAR (low / high, 1.0, 0.02) << "two equal sines, not rescaled";
            EXPECT_NEAR (high, testsupport::toneAmplitude (window, noteHz (note), rate), 0.01 * high);
            EXPECT_GT (peak (fat), 1.7f * peak (window)) << "the octave adds to the peak";
            t += 1.0;
        }
}

TEST_F (Voice, LegatoGlideTakesThePortamentoTimeAndFreshNotesNeverGlide)
{
    struct Case { float portamento; bool legato; double expectedGlide; };
    // Two glide times, a zero portamento, and a case that releases the first key so that the
    // second note is fresh and must not glide.
    for (auto c : { Case { 0.1f, true, 0.1 }, { 0.3f, true, 0.3 }, { 0.0f, true, 0.0 }, { 0.3f, false, 0.0 } })
    {
        auto p = freshProcessor();
        Player player (*p);
        player.set (PORTAMENTO, c.portamento);
        player.note (0.0, 36);
        if (! c.legato)
            player.note (0.3, 36, false); // the 20 ms release is over long before the next key
        player.note (0.5, 48);
        const auto out = player.renderUntil (1.2);

        // The glide ends where the periods settle at the new note's.
        const auto crossings = risingCrossings (out, player.rate);
        const double target = 1.0 / noteHz (48);
        double settled = -1.0;
        for (size_t i = 1; i < crossings.size(); ++i)
            if (crossings[i] > 0.5 && settled < 0.0 && std::abs ((crossings[i] - crossings[i - 1]) / target - 1.0) < 0.004)
                settled = crossings[i - 1];
        ASSERT_GT (settled, 0.0) << "portamento " << c.portamento;
        // A crossing falls only once per period (under 8 ms here).
        EXPECT_NEAR (settled - 0.5, c.expectedGlide, 0.016) << "portamento " << c.portamento << " legato " << c.legato;
    }
}

TEST_F (Voice, PitchSlideStartsAtTheNoteAndArrivesAtTheDepthInTheSlideTime)
{
    struct Case { float octaves, time; };
    for (auto c : { Case { -1.0f, 0.1f }, { 1.0f, 0.25f }, { 0.0f, 0.5f } })
    {
        auto p = freshProcessor();
        Player player (*p);
        player.set (PITCH_SLIDE_OCTAVE, c.octaves);
        player.set (PITCH_SLIDE_TIME, c.time);
        player.note (0.0, 48);
        const auto out = player.renderUntil (c.time + 0.3);

        const auto crossings = risingCrossings (out, player.rate);
        ASSERT_GT (crossings.size(), 4u);
        // The first whole period must lie within four semitones of the played note. An upward
        // slide is allowed eight semitones more above, because its first period is already
        // climbing.
        const double firstHz = 1.0 / (crossings[1] - crossings[0]);
        // For example, depth -1 ends on note 36 and depth 1 on note 60.
        const double endNote = 48 + 12 * c.octaves;
        EXPECT_GT (firstHz, noteHz (48 - 4)) << "the slide starts at the played pitch";
        EXPECT_LT (firstHz, noteHz (48 + 4 + (c.octaves > 0 ? 8 : 0)));

        // arrived is the end of the first period within 1% of the end pitch. With no depth, that
        // is the first period of all.
        double arrived = -1.0;
        for (size_t i = 1; i < crossings.size(); ++i)
        {
            const double hz = 1.0 / (crossings[i] - crossings[i - 1]);
            if (arrived < 0.0 && std::abs (hz / noteHz (endNote) - 1.0) < 0.01)
                arrived = crossings[i];
        }
        // The tail starts 50 ms after the slide time, where the pitch must hold at the depth.
        const auto tail = slice (out, (size_t) player.at (c.time + 0.05), out.size());
        EXPECT_NEAR (testsupport::measureFrequency (tail, player.rate), noteHz (endNote), noteHz (endNote) * 1.0e-3);
        if (c.octaves != 0.0f)
            EXPECT_NEAR (arrived, c.time, 0.2 * c.time + 0.01) << "depth " << c.octaves;
        else
            EXPECT_LT (arrived, 0.02) << "no depth, no movement";
    }
}

TEST_F (Voice, LegatoEnvelopeContinuesFromItsLevelAndFreshNotesStartFromSilence)
{
    Player player (*processor);
    player.set (MASTER_ATTACK, 0.25f);  // a half-second attack at 120 bpm
    player.set (PORTAMENTO, 0.0f);
    player.note (0.0, 36);
    // Pressed while note 36 is still held, so this is a legato note.
    player.note (0.25, 43);
    player.note (0.6, 36, false);
    player.note (0.6, 43, false);
    player.note (1.0, 36);
    const auto out = player.renderUntil (1.1);

    const float before = peak (slice (out, (size_t) player.at (0.22), (size_t) player.at (0.25)));
    const float after = peak (slice (out, (size_t) player.at (0.25), (size_t) player.at (0.27)));
    EXPECT_GT (before, 0.02f);
    EXPECT_GT (after, 0.95f * before) << "the legato note does not restart the envelope from zero";

    // Silence from 0.9 to 1.0 s shows both released notes have finished, so the key at 1.0 s is a
    // fresh note.
    EXPECT_EQ (peak (slice (out, (size_t) player.at (0.9), (size_t) player.at (1.0))), 0.0f);
    EXPECT_LT (peak (slice (out, (size_t) player.at (1.0), (size_t) player.at (1.005))), 0.05f * before)
        << "a fresh note attacks from silence";
}

TEST_F (Voice, LegatoRestartsTheSampleOnlyWhenAsked)
{
    for (bool retrig : { false, true })
    {
        auto p = freshProcessor();
        loadSample (*p, 0.1, [] (double t) { return (float) (0.5 * std::sin (2.0 * pi * 1000.0 * t)); });
        Player player (*p);
        // With the sub off, only the sample layer sounds. The 0.1 s sample has played out well
        // before the legato key at 0.3 s, so any sound after 0.3 s comes from a restart.
        player.set (SUB_ON, 0.0f);
        player.set (TRANSIENT_PORTA_RETRIG, retrig ? 1.0f : 0.0f);
        player.note (0.0, 60);
        player.note (0.3, 64);
        const auto out = player.renderUntil (0.45);
        EXPECT_GT (peak (out, 0, (size_t) player.at (0.1)), 0.03f);
        const float legatoPeak = peak (out, (size_t) player.at (0.3), (size_t) player.at (0.4));
        if (retrig)
            EXPECT_GT (legatoPeak, 0.03f);
        else
            EXPECT_EQ (legatoPeak, 0.0f);
    }
}

TEST_F (Voice, RestartWhileSoundingCrossfadesOverFiftyMillisecondsWithoutAClick)
{
    auto render = [this] (bool restartWhileSounding)
    {
        auto p = freshProcessor();
        loadSample (*p, 1.0, [] (double t) { return (float) (0.5 * std::sin (2.0 * pi * 200.0 * t)); });
        Player player (*p);
        player.set (SUB_ON, 0.0f);
        // Pitch following is off, so the sample plays at its own rate. The one-second release
        // keeps the first read sounding when the key returns at 0.25 s.
        player.set (TRANSIENT_FOLLOW_PITCH, 0.0f);
        player.set (MASTER_RELEASE, 0.5f); // one second at 120 bpm
        if (restartWhileSounding)
        {
            player.note (0.0, 60);
            player.note (0.2, 60, false);
        }
        player.note (0.25, 60);
        return player.renderUntil (0.5);
    };

    const auto crossfaded = render (true);
    const auto clean = render (false);
    // Sample 12000. The fade is 2400 samples, which is 50 ms at 48 kHz.
    const int start = (int) std::llround (0.25 * 48000.0);
    const int fade = 2400;

    // A sine of amplitude A at f Hz changes by at most 2πf/rate·A per sample. The clean render's
    // peak after the fade gives A, so at 200 Hz the largest step is about 0.0262·A.
    const double steadyStep = 2.0 * pi * 200.0 / 48000.0 * peak (slice (clean, (size_t) start + 2400, clean.size()));
    float maxStep = 0.0f;
    for (int i = start - 100; i < start + fade + 100; ++i)
        maxStep = std::max (maxStep, std::abs (crossfaded[(size_t) i] - crossfaded[(size_t) i - 1]));
    // Each of the two overlapping sines contributes at most one steady step, so a click would
    // exceed 2.1 of them.
    EXPECT_LT (maxStep, 2.1 * steadyStep) << "two sines overlapping, no jump";

    float duringFade = 0.0f, afterFade = 0.0f;
    for (int i = start + 100; i < start + fade - 100; ++i)
        duringFade = std::max (duringFade, std::abs (crossfaded[(size_t) i] - clean[(size_t) i]));
    // The master envelope restarted from its release level, so its decay starts a hair higher
    // than on the clean start; over a few cycles that is one gain factor.
    const int from = start + fade + 2, to = from + 960;
    // The least-squares gain of the crossfaded render against the clean one, taken over 960
    // samples: four 200 Hz cycles just after the fade.
    double ab = 0.0, bb = 0.0;
    for (int i = from; i < to; ++i)
        ab += (double) crossfaded[(size_t) i] * clean[(size_t) i], bb += (double) clean[(size_t) i] * clean[(size_t) i];
    const double gain = ab / bb;
    EXPECT_NEAR (gain, 1.0, 0.005);
    for (int i = from; i < to; ++i)
        afterFade = std::max (afterFade, (float) std::abs (crossfaded[(size_t) i] - gain * clean[(size_t) i]));
    EXPECT_GT (duringFade, 0.003f) << "the old read is still heard during the fade";
    EXPECT_LT (afterFade, 1.0e-5f) << "after 50 ms only the new read plays";
}

TEST_F (Voice, SideChainDucksTheSubWhileTheSampleIsLoud)
{
    for (bool duck : { false, true })
    {
        auto p = freshProcessor();
        // The sample is a loud 2 kHz tone for its first 150 ms and silent after that, so only the
        // early sub is ducked.
        loadSample (*p, 1.0, [] (double t) { return t < 0.15 ? (float) (0.9 * std::sin (2.0 * pi * 2000.0 * t)) : 0.0f; });
        Player player (*p);
        player.set (TRANSIENT_FOLLOW_PITCH, 0.0f);
        player.set (SIDECHAIN_ON, duck ? 1.0f : 0.0f);
        player.set (SIDECHAIN_THRESHOLD, -24.0f);
        player.set (SIDECHAIN_RELEASE, 50.0f);
        player.note (0.0, 36);
        const auto out = player.renderUntil (1.0);

        const double hz = noteHz (36);
        // The sub's tone amplitude over a whole number of its cycles, starting at a given time.
        auto subLevel = [&] (double from, double cycles)
        { return testsupport::toneAmplitude (slice (out, (size_t) player.at (from), (size_t) player.at (from + cycles / hz)), hz, player.rate); };
        const double during = subLevel (0.03, 7.0);
        // Measured at 0.6 s, long after the sample has gone quiet and the side-chain has released.
        const double after = subLevel (0.6, 14.0);
        if (duck)
            EXPECT_LT (during, 0.5 * after);
        else
            EXPECT_NEAR (during / after, 1.0, 0.05);
    }
}

TEST_F (Voice, DirectOutsSkipTheRackButPassTheMasterGain)
{
    struct Case { const juce::String* directOut; bool sampleLayer; };
    for (auto c : { Case { &SUB_DIRECT_OUT, false }, Case { &TRANSIENT_DIRECT_OUT, true } })
    {
        // Renders one layer alone with heavy overdrive in the rack. Comparing rack off, rack on,
        // and rack on with the direct out shows what the rack does to that layer.
        auto render = [&] (bool rackOn, bool direct)
        {
            auto p = freshProcessor();
            loadSample (*p, 1.0, [] (double t) { return (float) (0.5 * std::sin (2.0 * pi * 100.0 * t)); });
            Player player (*p);
            player.set (MASTER_GAIN, -6.0f);
            player.set (SUB_ON, c.sampleLayer ? 0.0f : 1.0f);
            player.set (TRANSIENT_ON, c.sampleLayer ? 1.0f : 0.0f);
            player.set (TRANSIENT_FOLLOW_PITCH, 0.0f);
            player.set (AMP_ON, rackOn ? 1.0f : 0.0f);
            player.set (OVERDRIVE_AMT, 4.0f);
            player.set (*c.directOut, direct ? 1.0f : 0.0f);
            player.note (0.0, 36);
            // Keeps 0.1 to 0.5 s at 48 kHz.
            return slice (player.renderUntil (0.5), 4800, 24000);
        };

        const auto dry = render (false, false);
        const auto throughRack = render (true, false);
        const auto direct = render (true, true);
        SCOPED_TRACE (*c.directOut);
        float changed = 0.0f;
        for (size_t i = 0; i < dry.size(); ++i)
            changed = std::max (changed, std::abs (throughRack[i] - dry[i]));
        EXPECT_GT (changed, 0.05f) << "the rack's drive reshapes the layer";
        float diff = 0.0f;
        for (size_t i = 0; i < dry.size(); ++i)
            diff = std::max (diff, std::abs (direct[i] - dry[i]));
        EXPECT_LT (diff, 1.0e-6f) << "the direct out is untouched by the rack";
        // For example, the sub peaks at 1.0 × 0.7071 × 0.5 ≈ 0.354. The 0.5-amplitude sample peaks
        // at half that.
        EXPECT_NEAR (peak (dry), (c.sampleLayer ? 0.5f : 1.0f) * 0.7071f * 0.5f, 0.01f) << "-3 dB layer gain, -6 dB master gain";
    }
}

TEST_F (Voice, PitchWheelEndsBendByTheFullRange)
{
    struct Case { int range, wheel; double semitones; };
    // Wheel 0 bends down by the full range, 16383 bends up by it, and 8192 is the centre with no
    // bend.
    for (auto c : { Case { 12, 0, -12.0 }, { 12, 16383, 12.0 }, { 12, 8192, 0.0 }, { 2, 0, -2.0 }, { 48, 16383, 48.0 } })
    {
        auto p = freshProcessor();
        Player player (*p);
        player.set (PITCH_BEND_RANGE, (float) c.range);
        player.wheel (0.0, c.wheel); // moved while silent: the note starts bent, without a ramp
        player.note (0.001, 45);
        const auto out = player.renderUntil (0.3);
        const auto window = slice (out, (size_t) player.at (0.002), out.size());
        EXPECT_NEAR (testsupport::measureFrequency (window, player.rate), noteHz (45 + c.semitones),
                     noteHz (45 + c.semitones) * 5.0e-4)
            << "range " << c.range << " wheel " << c.wheel;
    }
}

TEST_F (Voice, FallsSilentAndFreesItselfOnceTheMasterEnvelopeHasFinished)
{
    Player player (*processor);
    player.note (0.0, 40);
    player.note (0.2, 40, false);
    const auto out = player.renderUntil (0.4);
    EXPECT_GT (peak (slice (out, 0, (size_t) player.at (0.2))), 0.1f);
    // Release: 0.01 bar at 120 bpm = 20 ms.
    EXPECT_EQ (peak (slice (out, (size_t) player.at (0.23), out.size())), 0.0f);
    // Once its envelope has finished, the only voice no longer counts as active.
    EXPECT_FALSE (processor->synth.getVoice (0)->isActive());
}

TEST_F (Voice, EnvelopeKnobsWriteTheirStageSetsExceptAtConstructionAndDuringStateLoads)
{
    auto* master = state().getEnvelope (MASTER_ENV_STATE);
    auto* mod2 = state().getEnvelope (MOD_ENV2);
    // In these stage sets, times[1], times[2] and times[3] hold attack, decay and release, and
    // amps[2] holds sustain.
    EXPECT_FLOAT_EQ (master->times[1], 0.01f) << "construction keeps the stage set's own shape";

    Player player (*processor);
    player.set (MASTER_ATTACK, 0.3f);
    player.set (MASTER_DECAY, 0.7f);
    player.set (MASTER_SUSTAIN, 0.4f);
    player.set (MASTER_RELEASE, 0.9f);
    player.set (MOD2_RELEASE, 1.5f);
    EXPECT_NEAR (master->times[1], 0.3f, 1.0e-4f);
    EXPECT_NEAR (master->times[2], 0.7f, 1.0e-4f);
    EXPECT_NEAR (master->amps[2], 0.4f, 1.0e-4f);
    EXPECT_NEAR (master->times[3], 0.9f, 1.0e-4f);
    EXPECT_NEAR (mod2->times[3], 1.5f, 1.0e-4f);

    master->setTime (1, 0.05f); // drawn in the editor: the knob's parameter still says 0.3
    // The save holds the drawn 0.05 while the knob's parameter still reads 0.3. The knob is then
    // moved and the state loaded back, and the parameter's restored value must not overwrite the
    // restored stage.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    player.set (MASTER_ATTACK, 0.8f);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (master->times[1], 0.05f) << "a state load restores the stage set exactly";

    player.set (MASTER_ATTACK, 0.2f);
    EXPECT_NEAR (master->times[1], 0.2f, 1.0e-4f) << "and the knob follows the host again afterwards";
}
