/*
 * Tests for a tempo-synced modulation envelope, the editable stage set it plays, and a
 * seconds-based ADSR. EnvelopeRig ties one stage set and one tempo object to an envelope, applies
 * host tempo and sample rate, and drives playback through the envelope's start and release request
 * flags and one process() call per sample. The envelope tests convert stage times in bars into
 * sample counts and check curve bending, polarity, loops, sustain holds, restarts and damaged
 * input. They also check that block rendering and skipping leave exactly the state that
 * sample-by-sample processing does. The EnvelopeStages tests cover edits, listener order and the
 * XML round trip, and the ADSR tests count samples per state.
 */
#include "corvane_lib/dsp/ADSR.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/dsp/ModulationEnvelope.h"
#include "corvane_lib/processor/BPMAndTimeSignature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using corvane::EnvelopeStages;
using corvane::ModulationEnvelope;

namespace
{
/** A stage set played by an envelope at a given tempo and rate. */
struct EnvelopeRig
{
    // Members are built in declaration order (tempo, stages, envelope), so the envelope is handed
    // addresses of a tempo and a stage set that already exist; tempo and rate are applied only
    // after construction.
    explicit EnvelopeRig (int type, double bpm = 120.0, int beatsPerBar = 4, double rate = 44100.0)
        : stages ("mEnv", type), envelope (&stages, &tempo)
    {
        // Stage times are fractions of a bar, so these values fix every stage length in samples:
        // at 120 bpm with 4 beats a bar lasts 2 s, which is 88200 samples at 44.1 kHz.
        tempo.updateFromHost (bpm, beatsPerBar, 4);
        envelope.setSampleRate (rate);
    }

    // These only raise flags; the envelope acts on them inside its next process() call, so a
    // request made between samples lands on the following sample.
    void start() { envelope.startRequested = true; }
    void release() { envelope.releaseRequested = true; }

    /** Runs until the envelope reports finished; returns the samples taken, or -1 after limit. */
    int samplesUntilFinished (int limit)
    {
        // Counting from 1 means the returned count includes the finishing sample itself.
        for (int i = 1; i <= limit; ++i)
        {
            envelope.process();
            if (envelope.finished)
                return i;
        }
        return -1;
    }

    /** Runs until the output first reaches level; returns the samples taken, or -1 after limit. */
    int samplesUntilLevel (float level, int limit)
    {
        // Returns the index of the first sample at or above level, so an 882-sample ramp to 1.0
        // reports 883.
        for (int i = 1; i <= limit; ++i)
            if (envelope.process() >= level)
                return i;
        return -1;
    }

    // Keep this member above stages and envelope; the envelope is constructed with its address.
    corvane::BPMAndTimeSignature tempo;
    EnvelopeStages stages;
    ModulationEnvelope envelope;
};

/** Four points with point 2 reached in zero time. */
void makeStepShape (EnvelopeStages& s)
{
    // All four parallel lists are cleared together so that addStage rebuilds them in step from the
    // first point.
    s.times.clearQuick(); s.amps.clearQuick(); s.curves.clearQuick(); s.curveTypes.clearQuick();
    s.addStage (0.0f, 0.0f);
    s.addStage (0.01f, 1.0f);
    // A zero time makes the move from 1.0 to 0.5 a jump instead of a ramp.
    s.addStage (0.0f, 0.5f);
    s.addStage (0.01f, 0.5f);
    // Loop points of -1 and the cleared flags let the shape play straight through to its last
    // point.
    s.loopStart = s.loopEnd = -1;
    s.loopOn = s.holdAtSustain = s.releaseJumpsToSustain = false;
}
} // namespace

// One bar at 120 bpm in 4/4 and 44.1 kHz is 88200 samples: type 1 attacks and releases in 0.01 bar.
TEST (ModulationEnvelope, MasterShapeAttacksHoldsAndReleasesInBars)
{
    // Type 1 is an 882-sample attack (0.01 bar), a 17640-sample plateau (0.2 bar) and an
    // 882-sample release, held at stage 2 when sustain is on.
    EnvelopeRig rig (1);
    rig.start();

    EXPECT_EQ (rig.samplesUntilLevel (1.0f, 100000), 883); // 882 samples of attack, then the level
    // 100000 samples is far longer than the 17640-sample plateau, so a steady 1.0 here proves the
    // shape is held at its sustain stage and does not run on.
    for (int i = 0; i < 100000; ++i)
        ASSERT_FLOAT_EQ (rig.envelope.process(), 1.0f) << "sample " << i << " while held";
    EXPECT_FALSE (rig.envelope.finished);
    EXPECT_EQ (rig.stages.currentStage.load(), 2);

    // The 0.01-bar release lasts 882 samples: the first 881 must fall without finishing and the
    // 882nd finishes.
    rig.release();
    float previous = 1.0f;
    for (int i = 1; i < 882; ++i)
    {
        const auto v = rig.envelope.process();
        ASSERT_LE (v, previous) << "release must fall steadily";
        previous = v;
        ASSERT_FALSE (rig.envelope.finished) << "finished early at release sample " << i;
    }
    rig.envelope.process();
    EXPECT_TRUE (rig.envelope.finished);
    // After finishing, the output stays at the final level and the shared stage index reads -1.
    EXPECT_EQ (rig.envelope.process(), 0.0f) << "a finished envelope rests on its last level";
    EXPECT_EQ (rig.stages.currentStage.load(), -1);
}

TEST (ModulationEnvelope, StageLengthsFollowTempoMetreAndRate)
{
    struct Case { double bpm; int beatsPerBar; double rate; int attackSamples; };
    // attackSamples is 0.01 of a bar, and a bar is beats x 60 / bpm x rate samples; for example 4
    // x 0.5 x 48000 = 96000 gives 960, and 22050 Hz halves 88200 to 44100, giving 441.
    const Case cases[] = {
        { 120.0, 4, 44100.0, 882 },
        { 240.0, 4, 44100.0, 441 },   // double tempo, half the length
        { 60.0, 4, 44100.0, 1764 },
        { 120.0, 3, 44100.0, 662 },   // a 3/4 bar is 66150 samples; 661.5 rounds up
        { 120.0, 4, 48000.0, 960 },
        { 120.0, 4, 192000.0, 3840 },
        { 120.0, 4, 22050.0, 441 },
    };

    for (const auto& c : cases)
    {
        EnvelopeRig rig (1, c.bpm, c.beatsPerBar, c.rate);
        rig.start();
        // One is subtracted because the sample that reaches the level is counted as well.
        EXPECT_EQ (rig.samplesUntilLevel (1.0f, 1000000) - 1, c.attackSamples)
            << c.bpm << " bpm, " << c.beatsPerBar << " beats, " << c.rate << " Hz";
    }
}

TEST (ModulationEnvelope, CurveBendsTheStage)
{
    // Type 3 falls from 1 to 0 over 0.1 bar = 8820 samples; measure how far it got at half time.
    struct Case { float curve; float coveredAtHalf; };
    // A curve of 0.5 is a straight line; 0.2 has already covered 0.8 of the fall at half time, and
    // 0.8 has covered only 0.2.
    const Case cases[] = { { 0.5f, 0.5f }, { 0.2f, 0.8f }, { 0.8f, 0.2f } };

    for (const auto& c : cases)
    {
        EnvelopeRig rig (3);
        rig.stages.setCurve (0, c.curve);
        rig.start();
        float level = 0.0f;
        // The first call returns the start level, so 4411 calls leave 4410 samples of movement,
        // exactly half of the 8820-sample stage.
        for (int i = 0; i <= 4410; ++i)
            level = rig.envelope.process();
        EXPECT_NEAR (1.0f - level, c.coveredAtHalf, 1.0e-3f) << "curve " << c.curve;
    }
}

TEST (ModulationEnvelope, PolarityMapsLevels)
{
    struct Case { int polarity; float atZero; float atOne; };
    // Polarity 0 keeps 0..1, 1 shifts the range to -1..0, and 2 stretches it to -1..1.
    const Case cases[] = { { 0, 0.0f, 1.0f }, { 1, -1.0f, 0.0f }, { 2, -1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        EnvelopeRig rig (1);
        rig.stages.polarity = c.polarity;
        rig.start();
        // The first sample after start is the shape's first point, level 0, passed through the
        // polarity mapping.
        EXPECT_FLOAT_EQ (rig.envelope.process(), c.atZero) << "polarity " << c.polarity;
        // 20000 samples end the attack and leave type 1 held at level 1, so the next output is the
        // mapped full level.
        for (int i = 0; i < 20000; ++i)
            rig.envelope.process();
        EXPECT_FLOAT_EQ (rig.envelope.process(), c.atOne) << "polarity " << c.polarity;
    }
}

TEST (ModulationEnvelope, ReleaseWithoutJumpIsIgnoredAndShapeRunsToItsEnd)
{
    EnvelopeRig rig (1);
    // With neither jumping nor holding, a release request has no effect and the shape simply plays
    // out.
    rig.stages.releaseJumpsToSustain = false;
    rig.stages.holdAtSustain = false;
    rig.start();

    for (int i = 0; i < 100; ++i)
        rig.envelope.process();
    rig.release();

    // 882 attack + 17640 plateau + 882 release, of which 100 are gone.
    EXPECT_EQ (rig.samplesUntilFinished (100000), 882 + 17640 + 882 - 100);
    EXPECT_FALSE (rig.envelope.releaseRequested) << "a stale release must not hit the next note";
}

TEST (ModulationEnvelope, LoopsBetweenLoopPointsUntilReleased)
{
    EnvelopeRig rig (1);
    auto& s = rig.stages;
    // The shape is a rise, a fall and a flat stage, each 0.01 bar; looping points 0 to 2 repeats
    // the rise and fall.
    s.times.clearQuick(); s.amps.clearQuick(); s.curves.clearQuick(); s.curveTypes.clearQuick();
    s.addStage (0.0f, 0.0f);
    s.addStage (0.01f, 1.0f);
    s.addStage (0.01f, 0.0f);
    s.addStage (0.01f, 0.0f);
    s.loopStart = 0;
    s.loopEnd = 2;
    s.loopOn = true;
    s.holdAtSustain = false;
    rig.start();

    // One loop pass is the rise plus the fall, 1764 samples.
    constexpr int period = 2 * 882;
    std::vector<float> out;
    for (int i = 0; i < 5 * period; ++i)
        out.push_back (rig.envelope.process());

    EXPECT_FALSE (rig.envelope.finished);
    for (int i = 0; i < 3 * period; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], out[(size_t) (i + period)]) << "sample " << i;
    // Index 882 is the 883rd sample, the peak of the rise; index 1764 is the end of the fall.
    EXPECT_FLOAT_EQ (out[882], 1.0f);
    EXPECT_FLOAT_EQ (out[period], 0.0f);

    // Only the flat stage from point 2 to point 3 remains, so 882 samples finish it.
    rig.release(); // jumps to the loop end and plays the last stage
    EXPECT_EQ (rig.samplesUntilFinished (10000), 882);
}

TEST (ModulationEnvelope, ZeroLengthStageIsAStepNotARamp)
{
    EnvelopeRig rig (1);
    makeStepShape (rig.stages);
    rig.start();

    // After the 882 attack samples the next output lands straight on 0.5, the zero-time stage
    // taking no sample of its own.
    for (int i = 0; i < 882; ++i)
        rig.envelope.process();
    EXPECT_FLOAT_EQ (rig.envelope.process(), 0.5f) << "the zero-time point is reached at once";
    EXPECT_EQ (rig.envelope.stage, 2);
    // The final 0.01-bar stage then ends 881 samples later.
    EXPECT_EQ (rig.samplesUntilFinished (10000), 881);
}

TEST (ModulationEnvelope, DefaultFivePointShapeSkipsItsZeroTimePoint)
{
    // Type 0 is a five-point shape whose point 2 has zero time, so the sustain point, stage 3, is
    // reached after 882 + 17640 samples.
    EnvelopeRig rig (0);
    rig.start();
    // Attack 882, the zero-time point costs nothing, then 0.2 bar to the sustain point.
    for (int i = 0; i < 882 + 17640; ++i)
        rig.envelope.process();
    EXPECT_EQ (rig.envelope.stage, 3);
    rig.envelope.process();
    // The shared currentStage is read one sample after the envelope's own stage field.
    EXPECT_EQ (rig.stages.currentStage.load(), 3);
    rig.release();
    // From the sustain point, the remaining 0.01-bar release takes 882 samples.
    EXPECT_EQ (rig.samplesUntilFinished (10000), 882);
}

TEST (ModulationEnvelope, RestartCanContinueFromTheCurrentLevel)
{
    // When startFromStageLevel is true, a restart goes back to the first point's level 0; when
    // false, it continues from the held level 1.
    for (const bool fromStageLevel : { true, false })
    {
        EnvelopeRig rig (1);
        rig.stages.startFromStageLevel = fromStageLevel;
        rig.start();
        for (int i = 0; i < 20000; ++i)
            rig.envelope.process();

        rig.start();
        EXPECT_FLOAT_EQ (rig.envelope.process(), fromStageLevel ? 0.0f : 1.0f);
    }
}

TEST (ModulationEnvelope, SustainOnLastPointHoldsUntilReleased)
{
    EnvelopeRig rig (1);
    makeStepShape (rig.stages);
    // The sustain moves to the last point, now at 0.7, and holdAtSustain keeps the shape there, so
    // it never finishes within 50000 samples.
    rig.stages.setAmplitude (3, 0.7f);
    rig.stages.loopEnd = 3;
    rig.stages.holdAtSustain = rig.stages.releaseJumpsToSustain = true;
    rig.start();

    EXPECT_EQ (rig.samplesUntilFinished (50000), -1);
    EXPECT_FLOAT_EQ (rig.envelope.process(), 0.7f);
    rig.release();
    // Releasing on the last point leaves nothing to play, so one sample finishes the envelope.
    rig.envelope.process();
    EXPECT_TRUE (rig.envelope.finished);
}

TEST (ModulationEnvelope, DamagedStageSetNeverProducesNonFiniteOutput)
{
    // The tempo is left as constructed; no host values are applied before the damaged sets are
    // played.
    corvane::BPMAndTimeSignature tempo;

    struct Case { const char* times; const char* amps; const char* curves; int loopStart, loopEnd; };
    // The cases are empty lists, a single point, NaN, infinite and negative values, all-zero
    // times, lists of different lengths, out-of-range loop points, a loop start after its end, and
    // a huge time with a negative loop start.
    const Case cases[] = {
        { "", "", "", 0, 0 },
        { "0", "1", "", 0, 0 },
        { "0,nan,inf,-3", "nan,2,-1,0.5", "nan,-4,9", 1, 2 },
        { "0,0,0,0", "0,1,0,1", "0.5", 0, 3 },
        { "0,0.01,0.01", "0,1", "0.5,0.5,0.5,0.5,0.5,0.5", 7, 99 },
        { "0,0.01,0.01,0.01", "0,1,0,1", "0.5", 3, 1 },
        { "0,1e30,0.01", "0,1,0", "0.5", -5, -1 },
    };

    for (const auto& c : cases)
    {
        EnvelopeStages stages ("mEnv", 1);
        juce::XmlElement e ("mEnv");
        e.setAttribute ("times", c.times);
        e.setAttribute ("amps", c.amps);
        e.setAttribute ("curves", c.curves);
        e.setAttribute ("LoopStart", c.loopStart);
        e.setAttribute ("LoopEnd", c.loopEnd);
        e.setAttribute ("SustainOn", 1);
        stages.readFromXml (e);

        ModulationEnvelope env (&stages, &tempo);
        env.setSampleRate (44100.0);
        env.startRequested = true;
        for (int i = 0; i < 20000; ++i)
        {
            // Halfway through, a release is requested, so every damaged set also passes through
            // the release path.
            if (i == 10000)
                env.releaseRequested = true;
            const auto v = env.process();
            ASSERT_TRUE (std::isfinite (v)) << c.times << " / " << c.amps << " at " << i;
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << c.times << " / " << c.amps << " at " << i;
        }
    }
}

TEST (EnvelopeStages, SetOperationsOverwriteAppendAndNotify)
{
    // Each recorder logs "tag:name" into one shared array, so the log shows the order in which
    // listeners are called as well as what they are told.
    struct Recorder : EnvelopeStages::Listener
    {
        Recorder (juce::StringArray& log, const char* id) : calls (log), tag (id) {}
        void stateChanged (juce::String& name) override { calls.add (tag + ":" + name); }
        juce::StringArray& calls;
        juce::String tag;
    };

    juce::String id ("pEnv");
    EnvelopeStages stages (id, 3);
    juce::StringArray calls;
    Recorder first (calls, "first"), second (calls, "second");
    stages.addListener (&first);
    stages.addListener (&second);

    // Type 3 starts with two curve entries.
    ASSERT_EQ (stages.curves.size(), 2);
    // An index far past the end appends at the next free slot (index 2) rather than at index 5.
    stages.setCurve (5, 0.3f);
    EXPECT_EQ (stages.curves.size(), 3) << "an index past the end appends one entry";
    EXPECT_FLOAT_EQ (stages.curves[2], 0.3f);

    stages.setTime (1, 0.25f);
    // A negative index leaves the amplitudes untouched but still notifies, as the expected log
    // shows.
    stages.setAmplitude (-1, 0.9f);
    EXPECT_FLOAT_EQ (stages.times[1], 0.25f);
    EXPECT_EQ (stages.amps, juce::Array<float> ({ 1.0f, 0.0f }));

    // Three edits, each told to the last-registered listener first, the negative index too.
    EXPECT_EQ (calls, juce::StringArray ({ "second:pEnv", "first:pEnv", "second:pEnv", "first:pEnv",
                                           "second:pEnv", "first:pEnv" }));

    // The lists never grow past the reserved storage the audio thread relies on.
    for (int i = 0; i < 200; ++i)
        stages.addStage (0.01f, 0.5f);
    // addStage stops adding at maxPoints however many calls are made.
    EXPECT_EQ (stages.getNumPoints(), EnvelopeStages::maxPoints);

    // The recorders are declared after the stage set and so are destroyed before it; removing them
    // here means the stage set never keeps pointers to destroyed listeners.
    stages.removeListener (&first);
    stages.removeListener (&second);
}

TEST (EnvelopeStages, XmlRoundTripKeepsEveryStoredField)
{
    // Type 1's default times are edited so that the stored lists differ from any default.
    EnvelopeStages original ("mEnv", 1);
    original.loopStart = 1;
    original.loopEnd = 2;
    original.loopOn = true;
    original.polarity = 2;
    original.mode = 1;
    original.grid = 4;
    original.trigger = 0;
    original.source = 3;
    original.presetName = "Punchy";
    original.setCurve (1, 0.37f);
    original.setTime (2, 0.125f);
    original.curveTypes.set (2, 7);

    juce::XmlElement root ("PluginState");
    original.writeToXml (root);
    // writeToXml adds a child named after the stage set's id under the given parent.
    auto* e = root.getChildByName ("mEnv");
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (e->getStringAttribute ("times"), "0,0.01,0.125,0.01");
    EXPECT_EQ (e->getStringAttribute ("curveTypes"), "0,0,7,0");
    EXPECT_EQ (e->getStringAttribute ("SustainOn"), "1");
    // Both the attribute names and their order are fixed, and the count check rules out extra
    // attributes.
    const juce::StringArray order { "LoopStart", "LoopEnd", "SustainOn", "Polarity", "Mode", "Grid", "Trigger",
                                    "PresetName", "times", "amps", "curveTypes", "curves", "Source" };
    ASSERT_EQ (e->getNumAttributes(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);

    // The copy starts as type 3, so each field that matches must have been overwritten by
    // readFromXml.
    EnvelopeStages copy ("mEnv", 3);
    copy.readFromXml (*e);
    EXPECT_EQ (copy.times, original.times);
    EXPECT_EQ (copy.amps, original.amps);
    EXPECT_EQ (copy.curves, original.curves);
    EXPECT_EQ (copy.curveTypes, original.curveTypes);
    EXPECT_EQ (copy.loopStart, 1);
    EXPECT_EQ (copy.loopEnd, 2);
    EXPECT_TRUE (copy.loopOn);
    EXPECT_EQ (copy.polarity, 2);
    EXPECT_EQ (copy.mode, 1);
    EXPECT_EQ (copy.grid, 4);
    EXPECT_EQ (copy.trigger, 0);
    EXPECT_EQ (copy.source, 3);
    EXPECT_EQ (copy.presetName, "Punchy");

    // Missing attributes: integers 0, SustainOn false, lists empty, preset name kept.
    juce::XmlElement bare ("mEnv");
    // Reading an element with no attributes resets the integers to 0, SustainOn to false and the
    // lists to empty, but the preset name is kept.
    copy.readFromXml (bare);
    EXPECT_EQ (copy.loopEnd, 0);
    EXPECT_EQ (copy.polarity, 0);
    EXPECT_FALSE (copy.loopOn);
    EXPECT_TRUE (copy.times.isEmpty());
    EXPECT_EQ (copy.presetName, "Punchy");
}

//==============================================================================
TEST (ADSR, StagesTakeTheirTimeInSamples)
{
    // ADSR times are given in seconds and turned into sample counts at the current rate.
    corvane::ADSR adsr;
    adsr.setSampleRate (44100.0);
    adsr.setAttack (0.01f);  // 441 samples
    adsr.setHold (0.005f);   // 220.5 samples
    adsr.setDecay (0.02f);
    adsr.setSustain (0.5f);
    // The release rate is set so that a fall from full level takes 2205 samples; starting from the
    // 0.5 sustain it needs about half that, hence the bounds checked below.
    adsr.setRelease (0.05f); // 2205 samples from full level
    adsr.noteOn();

    // Counts process() calls while the state stays s; the 1000000 cap stops a stuck state from
    // hanging the test.
    auto samplesInState = [&adsr] (int s)
    {
        int n = 0;
        while (adsr.state == s && n < 1000000)
        {
            const auto v = adsr.process();
            EXPECT_TRUE (std::isfinite (v));
            ++n;
        }
        return n;
    };

    EXPECT_NEAR (samplesInState (corvane::ADSR::attack), 441, 1);
    EXPECT_FLOAT_EQ (adsr.output, 1.0f);
    EXPECT_NEAR (samplesInState (corvane::ADSR::hold), 221, 1);
    // A 0.02 s decay is 882 samples at most.
    EXPECT_LE (samplesInState (corvane::ADSR::decay), 882);
    EXPECT_FLOAT_EQ (adsr.output, 0.5f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (adsr.process(), 0.5f);

    adsr.noteOff();
    const auto releaseSamples = samplesInState (corvane::ADSR::release);
    EXPECT_GT (releaseSamples, 1000);
    EXPECT_LE (releaseSamples, 2206);
    EXPECT_EQ (adsr.state, corvane::ADSR::idle);
    EXPECT_EQ (adsr.output, 0.0f);
}

TEST (ADSR, ReportsStageChangesAndFollowsTheSampleRate)
{
    corvane::ADSR adsr;
    adsr.setAttack (0.01f);
    adsr.setHold (0.001f);
    // Setting the rate after the times still gives 0.01 s x 96000 = 960 attack samples, because
    // the times are kept in seconds.
    adsr.setSampleRate (96000.0); // times are kept in seconds
    adsr.noteOn();

    int changes = 0, n = 0;
    while (adsr.state == corvane::ADSR::attack)
    {
        adsr.process();
        changes += adsr.stageChanged ? 1 : 0;
        ++n;
    }
    EXPECT_NEAR (n, 960, 1);
    // stageChanged is expected on the first attack sample and on the sample that leaves the
    // attack.
    EXPECT_EQ (changes, 2) << "into the attack and out of it, nothing in between";
    // The 0.001 s hold lasts 96 samples, so this sample is still inside it and reports no change.
    adsr.process();
    EXPECT_FALSE (adsr.stageChanged);
}

TEST (ModulationEnvelope, ReleaseAfterTheShapeEndedDoesNotReplayTheRelease)
{
    // The step shape plays to its end because holdAtSustain stays false, although a release stage
    // exists after loop end 1.
    EnvelopeRig rig (1);
    makeStepShape (rig.stages);
    rig.stages.releaseJumpsToSustain = true;
    rig.stages.loopEnd = 1; // a release stage exists, but the shape runs out before the key is up
    rig.start();

    ASSERT_GT (rig.samplesUntilFinished (10000), 0);
    rig.release();
    // A late release must not move the finished envelope away from its final 0.5.
    for (int i = 0; i < 2000; ++i)
        ASSERT_FLOAT_EQ (rig.envelope.process(), 0.5f) << "no blip at note-off, sample " << i;
    EXPECT_TRUE (rig.envelope.finished);
}

// The voice renders envelopes a block at a time and only advances those no matrix row reads;
// both must leave exactly what sample-by-sample processing gives, through every kind of stage
// change (zero-length stages, loops, sustain holds, release jumps, finishing, polarity).
TEST (ModulationEnvelope, BlockRenderingAndSkippingMatchSampleBySample)
{
    struct Case
    {
        const char* name;
        int type;
        bool loop;
        int polarity;
        bool stepShape;
    };
    const Case cases[] = {
        { "attack-hold-release", 1, false, 0, false },
        { "one-shot", 2, false, 1, false },
        { "falling slide", 3, false, 2, false },
        { "five points looping", 4, true, 2, false },
        { "zero-length stage", 1, false, 0, true },
    };
    // Sizes of 1, 3 and odd lengths place block edges at many different offsets within the stages.
    const int blockSizes[] = { 1, 7, 64, 129, 500, 3 };

    for (const auto& c : cases)
    {
        // At 137 bpm a bar is about 77255.47 samples, so stage boundaries fall between samples.
        EnvelopeRig reference (c.type, 137.0), blocks (c.type, 137.0);
        for (auto* rig : { &reference, &blocks })
        {
            if (c.stepShape)
                makeStepShape (rig->stages);
            rig->stages.loopOn = c.loop;
            if (c.loop)
            {
                rig->stages.loopStart = 1;
                rig->stages.loopEnd = 3;
            }
            rig->stages.polarity = c.polarity;
            rig->start();
        }

        std::vector<float> out (512);
        int position = 0;
        for (int chunk = 0; chunk < 300; ++chunk)
        {
            if (chunk == 150)
                for (auto* rig : { &reference, &blocks })
                    rig->release();

            const int n = blockSizes[chunk % 6];
            // Every fifth chunk from the third on is skipped without output; the skip must still
            // advance all state.
            const bool skipping = chunk % 5 == 2;
            std::vector<float> expected ((size_t) n);
            for (auto& v : expected)
                v = reference.envelope.process();

            if (skipping)
                blocks.envelope.skip (n);
            else
                ASSERT_EQ (blocks.envelope.renderBlock (out.data(), n), n);

            // The comparison is exact, not approximate: block output has to equal per-sample
            // output bit for bit.
            for (int i = 0; i < n && ! skipping; ++i)
                ASSERT_EQ (out[(size_t) i], expected[(size_t) i]) << c.name << ", sample " << position + i;
            const auto& a = reference.envelope;
            const auto& b = blocks.envelope;
            // The internal counters and the shared stage fields must agree after every chunk,
            // skipped or not.
            ASSERT_EQ (a.output, b.output) << c.name << " after sample " << position + n;
            ASSERT_EQ (a.stage, b.stage) << c.name;
            ASSERT_EQ (a.sampleInStage, b.sampleInStage) << c.name;
            ASSERT_EQ (a.counter, b.counter) << c.name;
            ASSERT_EQ (a.finished, b.finished) << c.name;
            ASSERT_EQ (reference.stages.stagePosition.load(), blocks.stages.stagePosition.load()) << c.name;
            ASSERT_EQ (reference.stages.currentStage.load(), blocks.stages.currentStage.load()) << c.name;
            position += n;
        }
    }
}

// Without the hold's bookkeeping (the voice's blocks), a settled hold still gives every sample,
// and the level a restart begins from, exactly as process() does, even when the held level is
// edited during the hold.
TEST (ModulationEnvelope, HoldWithoutBookkeepingKeepsEverySampleAndTheRestartLevel)
{
    struct Case
    {
        const char* name;
        int sustainPoint;
        int polarity;
    };
    const Case cases[] = {
        { "sustain inside the shape", 2, 0 },
        { "sustain on the last point", 3, 0 },
        { "bipolar", 2, 2 },
    };
    const int blockSizes[] = { 1, 7, 64, 129, 500, 3 };

    for (const auto& c : cases)
    {
        // At 600 bpm a bar is 17640 samples, so the attack and plateau end early and most chunks
        // fall in the sustain hold.
        EnvelopeRig reference (1, 600.0), blocks (1, 600.0);
        for (auto* rig : { &reference, &blocks })
        {
            // Setting both loop points to one point makes it the sustain point that is held.
            rig->stages.loopStart = rig->stages.loopEnd = c.sustainPoint;
            rig->stages.polarity = c.polarity;
            // Restarts begin from the level the envelope holds, as the voice's notes do.
            rig->stages.startFromStageLevel = false;
            rig->start();
        }

        std::vector<float> out (512);
        for (int chunk = 0; chunk < 300; ++chunk)
        {
            for (auto* rig : { &reference, &blocks })
            {
                // Edited just before skipped chunks (every fourth from the second on).
                if (chunk == 101 || chunk == 201)
                    rig->stages.setAmplitude (c.sustainPoint, chunk == 101 ? 0.4f : 0.7f);
                if (chunk == 120)
                    rig->start();
                if (chunk == 250)
                    rig->release();
            }

            const int n = blockSizes[chunk % 6];
            std::vector<float> expected ((size_t) n);
            for (auto& v : expected)
                v = reference.envelope.process();

            // Every fourth chunk from chunk 1 on is skipped, which includes chunks 101 and 201,
            // right after the level edits.
            const bool skipping = chunk % 4 == 1;
            if (skipping)
                blocks.envelope.skipUnread (n);
            else
                ASSERT_EQ (blocks.envelope.renderBlock (out.data(), n, false, false), n);

            for (int i = 0; i < n && ! skipping; ++i)
                ASSERT_EQ (out[(size_t) i], expected[(size_t) i]) << c.name << ", chunk " << chunk << ", sample " << i;
            ASSERT_EQ (reference.envelope.output, blocks.envelope.output) << c.name << ", chunk " << chunk;
            ASSERT_EQ (reference.envelope.stage, blocks.envelope.stage) << c.name << ", chunk " << chunk;
            ASSERT_EQ (reference.envelope.finished, blocks.envelope.finished) << c.name << ", chunk " << chunk;
        }
        // The release at chunk 250 must end before chunk 300.
        EXPECT_TRUE (reference.envelope.finished) << c.name << ": the release never ended";
    }
}

// The master envelope stops the voice on the sample that finishes it.
TEST (ModulationEnvelope, BlockRenderingStopsOnTheFinishingSample)
{
    EnvelopeRig reference (1), blocks (1);
    for (auto* rig : { &reference, &blocks })
    {
        rig->start();
        // Each rig plays 10000 samples, so the release starts from the held level.
        for (int i = 0; i < 10000; ++i)
            rig->envelope.process();
        rig->release();
    }
    // The reference gives the exact sample count to finish, and the loop below must land on that
    // count.
    const int finishing = reference.samplesUntilFinished (1 << 22);
    ASSERT_GT (finishing, 100);

    std::vector<float> out (4096);
    int rendered = 0;
    while (rendered < finishing + 4096)
    {
        // Passing true makes renderBlock return early, on the sample that finishes the envelope.
        const int n = blocks.envelope.renderBlock (out.data(), 4096, true);
        rendered += n;
        if (blocks.envelope.finished)
            break;
        // Every block that does not finish must be full length.
        ASSERT_EQ (n, 4096);
    }
    EXPECT_EQ (rendered, finishing);
}
