/*
 * Drives the master envelope's editor with mouse events sent straight to its display, checking the
 * envelope stages, the knobs and the bound Master parameters against each other. Each test builds
 * the editor from the state's master envelope and binds its attack, decay, sustain and release
 * knobs as the main window does; teardown unbinds every parameter before the editor goes. Edits
 * reach the stages at once, while parameter values and changes from other threads show only after
 * the message loop is pumped.
 */
#include "ComponentDriving.h"
#include "ModEnvComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "support/ProcessorFixture.h"

#include <thread>

namespace
{
using corvane::MultiStageEnvelopeComponent;
using testsupport::MouseDriver;

/** The master envelope's editor at the size it has in its tab, knobs bound as the window binds them. */
class EnvelopeEditorTest : public testsupport::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        stages = state().getEnvelope (MASTER_ENV_STATE);
        editor = std::make_unique<MultiStageEnvelopeComponent> (*stages);
        editor->setSize (840, 273);
        bindEnvelopeKnobs (state(), *editor, { MASTER_ATTACK, MASTER_DECAY, MASTER_SUSTAIN, MASTER_RELEASE });
    }

    void TearDown() override
    {
        // As the main window does when it closes.
        for (auto* p : state().getParameters())
            p->unBind();
        // Unbinding comes first, so no parameter is left bound to the knobs destroyed on this
        // line.
        editor.reset();
        ProcessorTest::TearDown();
    }

    corvane::MultiStageEnvelopeDisplay& display() { return editor->getDisplay(); }
    /** A position inside point i's circle. */
    juce::Point<float> onPoint (int i) { return display().referencePosition (i) + juce::Point<float> (4.0f, 4.0f); }

    corvane::EnvelopeStages* stages = nullptr;
    std::unique_ptr<MultiStageEnvelopeComponent> editor;
};

TEST_F (EnvelopeEditorTest, SustainPointDraggedToTheTopReachesLevelOneAndTheSustainParameter)
{
    stages->setAmplitude (2, 0.5f);
    MouseDriver mouse (display());

    // Far above the display the sustain level clamps to 1, and the sustain knob follows within the
    // same call.
    mouse.drag (onPoint (2), onPoint (2).withY (-200.0f));
    EXPECT_FLOAT_EQ (stages->amps[2], 1.0f);
    EXPECT_DOUBLE_EQ (editor->getKnob (MultiStageEnvelopeComponent::sustain).getValue(), 1.0);

    testsupport::pumpMessages (50);
    EXPECT_FLOAT_EQ (state().getParameter (MASTER_SUSTAIN).getRangedValue(), 1.0f);
    EXPECT_EQ (state().getParameter (MASTER_SUSTAIN).getParameterName(), "Master Sustain");

    mouse.drag (onPoint (2), onPoint (2).withY ((float) display().getHeight() + 300.0f));
    EXPECT_FLOAT_EQ (stages->amps[2], 0.0f);
    testsupport::pumpMessages (50);
    EXPECT_FLOAT_EQ (state().getParameter (MASTER_SUSTAIN).getRangedValue(), 0.0f);
}

TEST_F (EnvelopeEditorTest, DraggingKeepsTheFixedLevelsAndNeverMovesAPointBeforeItsPredecessor)
{
    const float peak = stages->amps[1], end = stages->amps[3];
    MouseDriver mouse (display());

    // The attack peak pulled left of the start lands on it (duration 0) and keeps its level.
    mouse.drag (onPoint (1), onPoint (1) + juce::Point<float> (-400.0f, 80.0f));
    // A point pulled past its predecessor stops on it, giving a stage time of exactly 0 rather
    // than a negative one.
    EXPECT_FLOAT_EQ (stages->times[1], 0.0f);
    EXPECT_FLOAT_EQ (stages->amps[1], peak);

    // The end point moves in time only.
    mouse.drag (onPoint (3), onPoint (3) + juce::Point<float> (60.0f, -80.0f));
    // The end point ignores the 80 px vertical part of the drag, while the 60 px to the right
    // lengthens its stage.
    EXPECT_FLOAT_EQ (stages->amps[3], end);
    EXPECT_GT (stages->times[3], 0.01f);
}

TEST_F (EnvelopeEditorTest, TimeLabelShowsTheDraggedDurationUntilRelease)
{
    const struct { float seconds; const char* text; } cases[] = {
        { 0.25f, "250 ms" }, { 0.0f, "0 ms" }, { 1.0f, "1.00 sec" }, { 1.5f, "1.50 sec" },
    };
    // The cases show formatTime using whole milliseconds below a second and seconds with two
    // decimals from 1 upward.
    for (auto c : cases)
        EXPECT_EQ (corvane::MultiStageEnvelopeDisplay::formatTime (c.seconds), c.text) << c.seconds;

    MouseDriver mouse (display());
    const auto start = onPoint (3);
    // One unit is a quarter of the width; dropping point 3 a quarter unit right of point 2 should
    // give a release of about 0.25, so the test expects one unit to stand for one second.
    const float unit = 0.25f * (float) display().getWidth();
    mouse.press (start);
    mouse.dragTo (display().referencePosition (2) + juce::Point<float> (0.25f * unit, 4.0f));
    EXPECT_TRUE (display().getTimeLabel().isVisible());
    EXPECT_EQ (display().getTimeLabel().getText(), corvane::MultiStageEnvelopeDisplay::formatTime (stages->times[3]));
    EXPECT_NEAR (stages->times[3], 0.25f, 0.01f);
    mouse.release (start);
    EXPECT_FALSE (display().getTimeLabel().isVisible());
}

TEST_F (EnvelopeEditorTest, KnobsAndCurveStayInStepBothWays)
{
    auto& attack = editor->getKnob (MultiStageEnvelopeComponent::attack);
    attack.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (stages->times[1], 0.4f);
    EXPECT_NEAR (attack.getValue(), 0.4, 1e-6);

    auto& release = editor->getKnob (MultiStageEnvelopeComponent::release);
    MouseDriver mouse (display());
    mouse.drag (onPoint (3), onPoint (3) + juce::Point<float> (50.0f, 0.0f));
    EXPECT_DOUBLE_EQ (release.getValue(), (double) stages->times[3]);
    testsupport::pumpMessages (50);
    EXPECT_NEAR (state().getParameter (MASTER_RELEASE).getRangedValue(), stages->times[3], 1e-3);
}

TEST_F (EnvelopeEditorTest, ChangesFromOtherThreadsReachTheKnobsOnlyThroughTheMessageThread)
{
    auto& decay = editor->getKnob (MultiStageEnvelopeComponent::decay);
    // setTime runs on a plain thread that finishes before the check, so a knob still at its old
    // value shows the update was posted rather than applied on that thread.
    std::thread host ([this] { stages->setTime (2, 0.7f); });
    host.join();

    EXPECT_NE (decay.getValue(), 0.7);
    testsupport::pumpMessages (50);
    EXPECT_DOUBLE_EQ (decay.getValue(), (double) 0.7f);
}

TEST_F (EnvelopeEditorTest, BendingBetweenEqualLevelsStaysFiniteAndWithinRange)
{
    // Points 1 and 2 of the default shape share level 1.
    ASSERT_FLOAT_EQ (stages->amps[1], stages->amps[2]);
    stages->setTime (2, 1.0f);
    MouseDriver mouse (display());

    // Halfway between points 1 and 2 lies inside segment 1, so dragging there vertically bends
    // that segment's curve.
    const float middle = 0.5f * (display().centre (1).x + display().centre (2).x);
    ASSERT_EQ (display().segmentAt (middle), 1);
    // Large drags both ways test clamping to the 0 to 1 curve range and the small one a near-zero
    // change, all while the segment's ends sit at the same level.
    for (float dy : { -500.0f, 500.0f, 3.0f })
    {
        mouse.drag ({ middle, display().centre (1).y + 30.0f }, { middle, display().centre (1).y + 30.0f + dy });
        EXPECT_TRUE (std::isfinite (stages->curves[1])) << dy;
        EXPECT_GE (stages->curves[1], 0.0f);
        EXPECT_LE (stages->curves[1], 1.0f);
    }
}

TEST_F (EnvelopeEditorTest, PlayMarkerFollowsTheEnvelopeWithin150Milliseconds)
{
    // The play position is written straight into the stages, and 150 ms of pumping gives the
    // display time to catch up.
    stages->currentStage = 1;
    stages->stagePosition = 0.5f;
    testsupport::pumpMessages (150);
    EXPECT_EQ (display().getPlayingStage(), 1);
    // For position 0.5 in stage 1, the expected distance is 2 plus half of one quarter-width unit.
    EXPECT_FLOAT_EQ (display().getPlayheadDistance(), 2.0f + 0.25f * (float) display().getWidth() * 0.5f);

    stages->stagePosition = -1.0f;
    testsupport::pumpMessages (150);
    EXPECT_EQ (display().getPlayingStage(), -1);
}

TEST_F (EnvelopeEditorTest, ShortStageSetDisablesTheKnobsItLacksInsteadOfAddingPoints)
{
    juce::XmlElement saved (MASTER_ENV_STATE);
    saved.setAttribute ("times", "0,0.1,0.3");
    saved.setAttribute ("amps", "0,1,0.5");
    saved.setAttribute ("curveTypes", "0,0,0");
    saved.setAttribute ("curves", "0.5,0.5,0.5");
    stages->readFromXml (saved);

    MultiStageEnvelopeComponent shortEditor (*stages);
    shortEditor.setSize (500, 270);
    EXPECT_TRUE (shortEditor.getKnob (MultiStageEnvelopeComponent::decay).isEnabled());
    // With three points, the release knob has no stage to drive and is disabled, while decay still
    // has one.
    EXPECT_FALSE (shortEditor.getKnob (MultiStageEnvelopeComponent::release).isEnabled());

    shortEditor.getKnob (MultiStageEnvelopeComponent::release).setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (stages->times.size(), 3);

    MouseDriver mouse (shortEditor.getDisplay());
    // Dragging the last point far right must not add a point either, and the editor must still
    // paint.
    mouse.drag (shortEditor.getDisplay().referencePosition (2) + juce::Point<float> (4.0f, 4.0f), { 400.0f, 10.0f });
    EXPECT_EQ (stages->getNumPoints(), 3);
    EXPECT_FALSE (testsupport::snapshot (shortEditor).isNull());
}

TEST_F (EnvelopeEditorTest, OddShapesAndSizesPaintAndDragWithoutNonFiniteValues)
{
    const struct { int width, height; float longTime; int curveType; } cases[] = {
        { 0, 0, 0.2f, 0 },          // a tab laid out before it has a size
        { 500, 10, 0.2f, 1 },       // shorter than a point
        { 500, 270, 1.0e7f, 2 },    // a stage far longer than the view
        { 500, 270, 0.5f, 3 },
        { 500, 270, 0.5f, 99 },     // a curve type from a newer or broken preset
    };

    for (auto c : cases)
    {
        // Each case sets stage 3's time and point 2's curve type, resizes, paints into an
        // offscreen image and drags twice; stages are not reset between cases, so their changes
        // accumulate.
        stages->setTime (3, c.longTime);
        stages->curveTypes.set (2, c.curveType);
        display().setSize (c.width, c.height);
        juce::Image image (juce::Image::ARGB, 600, 300, true);
        juce::Graphics g (image);
        display().paint (g);

        MouseDriver mouse (display());
        mouse.drag ({ 3.0f, 3.0f }, { 250.0f, 400.0f });
        mouse.drag ({ 150.0f, 100.0f }, { 150.0f, -400.0f });
        for (int i = 0; i < stages->getNumPoints(); ++i)
        {
            EXPECT_TRUE (std::isfinite (stages->times[i]) && std::isfinite (stages->amps[i])) << c.width << " " << i;
            EXPECT_TRUE (std::isfinite (stages->curves[i])) << c.width << " " << i;
        }
    }
}

TEST (EnvelopeCurves, StairsAndEndpointsFollowTheCurveType)
{
    using D = corvane::MultiStageEnvelopeDisplay;
    // Curve 0 on stairs is clamped to 0.999: 24 steps.
    int steps = 0;
    // The value at t = 0 is the baseline; each later pixel counts a step whenever the stair value
    // changes.
    float last = D::curveY (1, 0.0f, 0.0f, 0.0f, 100.0f);
    for (int px = 1; px < 1000; ++px)
    {
        const float y = D::curveY (1, 0.0f, (float) px / 1000.0f, 0.0f, 100.0f);
        steps += y != last;
        last = y;
    }
    EXPECT_EQ (steps, 23); // 24 levels: 23 rises inside the segment, the last one at its end

    // Type 0 with curve 0.5 maps t = 0.3 linearly onto 0 to 100, giving 30.
    EXPECT_NEAR (D::curveY (0, 0.5f, 0.3f, 0.0f, 100.0f), 30.0f, 1e-3f); // the middle curve is straight
    // Start and end are both 10, so the segment has zero height, and it must still give finite
    // values for every type, curve and t.
    for (int type : { 0, 1, 2, 3 })
        for (float curve : { 0.0f, 0.5f, 1.0f })
            for (float t : { 0.0f, 0.5f, 0.999f })
                EXPECT_TRUE (std::isfinite (D::curveY (type, curve, t, 10.0f, 10.0f))) << type << " " << curve << " " << t;
}

} // namespace
