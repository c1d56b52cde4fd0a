/*
 * Tests the instrument's modulation and control paths through a Player: LFO 1 on sub gain at free
 * and tempo-synced rates, the oscillator gain floor, the step sequencer, repeatability across a
 * state load, a sync switch arriving in a state update, and velocity. The fixture writes two
 * wavetables into the content folder before it builds its processor. Level modulation is read as
 * one level per period of the held note, and its period is taken from those levels in seconds.
 */
#include "support/ProcessorFixture.h"
#include "support/VoicePlayer.h"

#include "corvane_lib/dsp/ModulationMatrixState.h"

using namespace voicetest;

namespace
{
/** Layers and tables written into the content folder before the instrument starts, as a
    factory installation would have them. */
class VoiceModulation : public testsupport::ProcessorTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and provides the content folder. The tables are written next,
        // and the processor is built only after them.
        testsupport::ProcessorTest::SetUp();
        writeTable (contentFolder, "BASIC SINE.wav", [] (double p) { return (float) std::sin (2.0 * pi * p); });
        writeTable (contentFolder, "808 Blackout.wav", [] (double p) { return (float) (2.0 * p - 1.0); });
        instrument = std::make_unique<ThumpvaultAudioProcessor>();
    }

    void TearDown() override
    {
        // Destroys the processor before the base tear-down runs.
        instrument.reset();
        testsupport::ProcessorTest::TearDown();
    }

    std::unique_ptr<ThumpvaultAudioProcessor> instrument;
};

constexpr int heldNote = 48;

/** How many period levels a second of the held note gives at 48 kHz. */
double levelsPerSecond()
{
    // One level per period, with the period rounded to whole samples. For example, a period of
    // 366.9 samples rounds to 367, which gives 48000 / 367 ≈ 130.79 levels per second.
    return 48000.0 / (double) std::llround (48000.0 / noteHz (heldNote));
}

/** Normalised speed of a free LFO rate in Hz (0.04 Hz to 120 Hz, exponential). */
float lfoSpeedFor (double hz)
{
    // Maps 0.04 Hz to 0 and 120 Hz to 1 on a log scale. For 4 Hz: log10(100) / log10(3000) = 2 /
    // 3.477 ≈ 0.575.
    return (float) ((std::log10 (hz) - std::log10 (0.04)) / (std::log10 (120.0) - std::log10 (0.04)));
}
} // namespace

TEST_F (VoiceModulation, LfoRoutedToSubGainModulatesTheLevelAtItsRate)
{
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    player.setNormalised (LFO1_SPEED, lfoSpeedFor (4.0));
    instrument->pluginState.getModulationState()->setRow (8, 3, 8, "LFO 1", "Sub Gain");

    player.note (0.0, heldNote);
    const auto levels = periodLevels (player.renderUntil (2.0), 48000.0, noteHz (heldNote));
    const auto levelRate = levelsPerSecond();

    const auto [low, high] = std::minmax_element (levels.begin() + 10, levels.end());
    EXPECT_GT (*high / *low, 2.0f) << "sub gain swings from -3 dB to -3 dB + 1";
    // A 4 Hz LFO repeats every 0.25 s.
    EXPECT_NEAR (modulationPeriod ({ levels.begin() + 10, levels.end() }, levelRate), 0.25, 0.01);
}

TEST_F (VoiceModulation, SyncedLfoFollowsTheHostTempo)
{
    // Reports 90 bpm in 4/4 on every call.
    struct FixedTempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }
    } host;

    instrument->setPlayHead (&host);
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    player.set (LFO1_SYNC, 1.0f);
    player.setNormalised (LFO1_SPEED, 0.5f);
    EXPECT_EQ (instrument->pluginState.getParameter (LFO1_SPEED).getCurrentValueAsText(), "1/4");
    instrument->pluginState.getModulationState()->setRow (8, 3, 8, "LFO 1", "Sub Gain");

    player.renderUntil (0.01);
    instrument->pluginState.tempo.timerCallback();  // the message thread publishes the new tempo

    // The note starts only after the tempo has been published, so its LFO runs at 90 bpm from the
    // start.
    player.note (0.02, heldNote);
    const auto levels = periodLevels (slice (player.renderUntil (4.0), 4800, 192000), 48000.0, noteHz (heldNote));
    const auto levelRate = levelsPerSecond();
    EXPECT_NEAR (modulationPeriod (levels, levelRate), 1.0 / 1.5, 0.015) << "a quarter at 90 bpm is 1.5 Hz";
    // The play head is a local object, so the processor must stop pointing at it before the test
    // ends.
    instrument->setPlayHead (nullptr);
}

TEST_F (VoiceModulation, OscillatorGainAtItsFloorIsSilence)
{
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    player.set (SUB_ON, 0.0f);
    player.set (OSC1_ON, 1.0f);

    // At -48 dB the oscillator must give nothing above 1e-6. Raising the gain on the same held
    // note must then bring it in.
    player.set (OSC1_GAIN, -48.0f);
    player.note (0.0, heldNote);
    EXPECT_LT (peak (player.renderUntil (0.3)), 1.0e-6f);

    player.set (OSC1_GAIN, -3.0f);
    EXPECT_GT (peak (player.renderUntil (0.6)), 0.05f) << "the saw table sounds once its gain is up";
}

TEST_F (VoiceModulation, SequencerPlaysItsStepsThroughTheVoice)
{
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    auto& steps = instrument->pluginState.sequencerSteps;
    // An eight-step pattern with notes only at steps 0 and 4, so steps 1 to 3 are silent.
    steps.clearSteps();
    ASSERT_TRUE (steps.addStep (0, 0, 0.5f, false));
    ASSERT_TRUE (steps.addStep (4, 0, 0.5f, false));
    player.set (SEQUENCER_STEPS, 8.0f);
    player.setNormalised (SEQUENCER_SPEED, 0.4f);  // "1/4" steps: 0.125 s at 120 bpm
    player.set (SEQUENCER_ON, 1.0f);

    player.note (0.1, heldNote);
    const auto out = player.renderUntil (0.9);
    const auto at = [] (double s) { return (size_t) std::llround (s * 48000.0); };

    EXPECT_LT (peak (slice (out, 0, at (0.1))), 1.0e-6f) << "nothing before a key is held";
    EXPECT_GT (peak (slice (out, at (0.1), at (0.16))), 0.05f) << "step 0 sounds with the key";
    EXPECT_LT (peak (slice (out, at (0.3), at (0.58))), 1.0e-3f) << "the gate ended; steps 1 to 3 are empty";
    // Step 4 comes 4 × 0.125 = 0.5 s after the key at 0.1 s, which is 0.6 s.
    EXPECT_GT (peak (slice (out, at (0.6), at (0.66))), 0.05f) << "step 4 sounds half a bar later";
}

/** With an LFO (restarted with each note) sweeping the filter, a note sounds the same every time
    it is played: the first after the instrument starts, a later one, and the first after a state
    load. None may glide from where the filter was left before. */
TEST_F (VoiceModulation, TheSameNoteSoundsTheSameEveryTime)
{
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    player.set (SUB_ON, 0.0f);
    player.set (OSC1_ON, 1.0f);
    player.set (MASTER_RELEASE, 0.05f);
    player.setNormalised (FILTER_CUTOFF, 0.3f);
    player.set (LFO1_RETRIG, 1.0f);
    player.setNormalised (LFO1_SPEED, lfoSpeedFor (3.0));
    instrument->pluginState.getModulationState()->setRow (8, 3, instrument->pluginState.getParameter (FILTER_CUTOFF).destinationIndex,
                                                          "LFO 1", "Filter Cutoff");

    // Rewinds and replays identical events on the same instrument, so any state left over from the
    // last note would show up as a difference.
    auto playOnce = [&]
    {
        player.position = 0;
        player.events.clear();
        player.note (0.0, heldNote);
        player.note (0.3, heldNote, false);
        return player.renderUntil (0.6);
    };

    const auto first = playOnce();
    const auto again = playOnce();

    juce::MemoryBlock state;
    instrument->getStateInformation (state);
    // A save and load round trip before the third note.
    instrument->setStateInformation (state.getData(), (int) state.getSize());
    const auto afterLoad = playOnce();

    ASSERT_GT (peak (first), 0.05f);
    float worstAgain = 0.0f, worstAfterLoad = 0.0f;
    for (size_t i = 0; i < first.size(); ++i)
    {
        worstAgain = std::max (worstAgain, std::abs (again[i] - first[i]));
        worstAfterLoad = std::max (worstAfterLoad, std::abs (afterLoad[i] - first[i]));
    }
    EXPECT_LT (worstAgain, 1.0e-6f);
    EXPECT_LT (worstAfterLoad, 1.0e-6f);
}

// A preset stores the speed before the sync switch; whichever arrives last, the voice must run
// at the rate the switch's law gives, at once and without a tempo or speed change to wake it.
TEST_F (VoiceModulation, SyncSwitchHandsTheVoiceTheRateOfTheNewLaw)
{
    Player player (*instrument);
    player.set (TRANSIENT_ON, 0.0f);
    instrument->pluginState.getModulationState()->setRow (8, 3, 8, "LFO 1", "Sub Gain");
    player.setNormalised (LFO1_SPEED, 0.5f);  // 2.19 Hz free, "1/4" (2 Hz at 120 bpm) synced

    // The sync switch arrives through a state update after the speed has been set, so it is the
    // last to land.
    auto document = instrument->pluginState.convertStateToXml();
    document->setAttribute (LFO1_SYNC, 1.0);
    instrument->pluginState.updateStateFromXML (document.get());
    EXPECT_EQ (instrument->pluginState.getParameter (LFO1_SPEED).getCurrentValueAsText(), "1/4");

    player.note (0.0, heldNote);
    const auto levelRate = levelsPerSecond();
    auto levels = periodLevels (slice (player.renderUntil (3.0), 4800, 144000), 48000.0, noteHz (heldNote));
    EXPECT_NEAR (modulationPeriod (levels, levelRate), 0.5, 0.01) << "a quarter at 120 bpm is 2 Hz";

    // Switching sync off by parameter must move the voice at once to the free rate of the same
    // normalised speed.
    player.set (LFO1_SYNC, 0.0f);
    const auto freeHz = instrument->pluginState.getParameter (LFO1_SPEED).getRangedValue();
    EXPECT_NEAR (freeHz, 2.19, 0.01);
    levels = periodLevels (slice (player.renderUntil (6.0), 4800, 144000), 48000.0, noteHz (heldNote));
    EXPECT_NEAR (modulationPeriod (levels, levelRate), 1.0 / freeHz, 0.01) << "back on the free rate";
}

TEST_F (VoiceModulation, VelocitySwitchShapesTheLevelOnlyWhenOn)
{
    // Sets VELOCITY directly and plays one note at the given velocity. Events are cleared before
    // the note-off so the note-on does not play again. A further second of rendering lets the
    // voice finish before the next call reuses the instrument. The level is the peak between 0.1
    // and 0.5 s.
    auto levelAt = [this] (bool velocityOn, juce::uint8 velocity)
    {
        auto& setting = instrument->pluginState.getParameter (VELOCITY);
        setting.setValue (velocityOn ? 1.0f : 0.0f);
        Player player (*instrument);
        player.set (TRANSIENT_ON, 0.0f);
        player.events.push_back ({ 0, juce::MidiMessage::noteOn (1, heldNote, velocity) });
        const auto out = player.renderUntil (0.5);
        player.events.clear();
        player.events.push_back ({ player.position, juce::MidiMessage::noteOff (1, heldNote) });
        player.renderUntil (1.5);
        return peak (slice (out, 4800, 24000));
    };

    EXPECT_NEAR (levelAt (false, 32) / levelAt (false, 127), 1.0f, 1.0e-3f) << "off by default: velocity changes nothing";
    // With velocity on, the level scales with velocity / 127, so 32 gives about 0.252 of full
    // level.
    EXPECT_NEAR (levelAt (true, 32) / levelAt (true, 127), 32.0f / 127.0f, 0.01f);
}
