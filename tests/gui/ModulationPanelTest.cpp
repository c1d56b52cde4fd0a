/*
 * Tests each source's DestinationsComponent, and the envelope and LFO tabs, bound straight to a
 * processor state without an editor window. The fixture binds one panel per source exactly as the
 * main window does. Each test then either drives the panel's handles, enable buttons and amount
 * knobs and reads the matrix rows, or writes the rows and parameters and reads the controls back.
 * Changes that reach a control through the message loop or from another thread only show after
 * messages are pumped, so those checks pump first.
 */
#include "ComponentDriving.h"
#include "LFOComponent.h"
#include "ModEnvComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "support/ProcessorFixture.h"

#include <thread>

namespace
{
class ModulationPanelTest : public testsupport::ProcessorTest
{
protected:
    corvane::ModulationMatrixState& matrix() { return *state().getModulationState(); }

    /** The panel of one source, bound as the main window binds it. */
    std::unique_ptr<DestinationsComponent> panelFor (int source)
    {
        auto panel = std::make_unique<DestinationsComponent>();
        panel->setSize (294, 273);
        // firstRowOfSource gives 4 · (source − 1), as the tests trace: source 1 gives row 0,
        // source 3 gives row 8, source 4 gives row 12.
        panel->bindToState (&state(), corvane::ModulationMatrixState::firstRowOfSource (source), source, &dragListener);
        return panel;
    }

    int destinationIndex (const juce::String& name) { return matrix().destinationNames.indexOf (name); }

    // A field, so it outlives every panel a test creates and passes it as drag listener.
    juce::Component dragListener;
};

TEST_F (ModulationPanelTest, EachSourceShowsItsOwnRowsAndCarriesDragHandleProperties)
{
    ASSERT_GT (matrix().destinationNames.size(), 3);
    const auto target = matrix().destinationNames[3];

    for (int source = 1; source <= 4; ++source)
    {
        const int first = corvane::ModulationMatrixState::firstRowOfSource (source);
        matrix().setRow (first + 1, source, 3, matrix().sourceNames[source], target);

        auto panel = panelFor (source);
        for (int k = 0; k < DestinationsComponent::numLines; ++k)
        {
            auto& handle = panel->getDestinationButton (k);
            EXPECT_EQ ((int) handle.getProperties()["Row"], first + k) << source;
            EXPECT_EQ (handle.getProperties()["Source"].toString(), matrix().sourceNames[source]) << source;
            EXPECT_EQ (handle.getButtonText(), k == 1 ? target : juce::String ("---")) << source << " line " << k;
            // Amount parameters are named "r<row + 1>Am". For example, row 0 gives "r1Am" and row
            // 13 gives "r14Am".
            EXPECT_EQ (panel->getAmountKnob (k).getName(), state().getParameter ("r" + juce::String (first + k + 1) + "Am").getParameterName());
        }
    }
}

TEST_F (ModulationPanelTest, MenuChoicesRouteOrClearTheRowAndDismissalChangesNothing)
{
    auto panel = panelFor (3); // LFO 1: rows 8 to 11
    const auto target = matrix().destinationNames[2];

    // Menu item ids run one above destinationNames indices, so item 3 is index 2. Result 0 means
    // the menu was dismissed.
    panel->destinationMenuFinished (1, 3); // item 3 is destination name 2
    auto& row = matrix().getRow (9);
    EXPECT_TRUE (row.enabled);
    EXPECT_EQ (row.destName, target);
    EXPECT_EQ (row.sourceIndex, 3);
    EXPECT_EQ (panel->getDestinationButton (1).getButtonText(), target);

    // A row switched off stays off when its menu is dismissed.
    panel->getEnableButton (1).setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (row.enabled);
    panel->destinationMenuFinished (1, 0);
    EXPECT_FALSE (row.enabled);
    EXPECT_EQ (row.destName, target);

    // Item 1 is index 0, "---", which clears the row: source 0, switched off.
    panel->destinationMenuFinished (1, 1); // "---"
    EXPECT_FALSE (row.enabled);
    EXPECT_EQ (row.sourceIndex, 0);
    EXPECT_EQ (row.destName, "---");
    EXPECT_EQ (panel->getDestinationButton (1).getButtonText(), "---");
}

TEST_F (ModulationPanelTest, OnOffButtonSwitchesOnlyItsRow)
{
    auto panel = panelFor (2); // rows 4 to 7
    for (int row : { 4, 5 })
        matrix().setRow (row, 2, 1, matrix().sourceNames[2], matrix().destinationNames[1]);

    panel->getEnableButton (0).triggerClick();
    // The click's effects reach the matrix through the message loop, so messages are pumped before
    // checking.
    testsupport::pumpMessages (20);
    EXPECT_FALSE (matrix().getRow (4).enabled);
    EXPECT_TRUE (matrix().getRow (5).enabled);
    EXPECT_EQ (matrix().getRow (4).destName, matrix().destinationNames[1]);

    // Switched elsewhere (a knob's right-click menu), the switch follows.
    matrix().setRowEnabled (5, false);
    // The row was switched through the state alone, and the button followed without any pumping.
    EXPECT_FALSE (panel->getEnableButton (1).getToggleState());
}

TEST_F (ModulationPanelTest, AmountKnobWritesThroughItsParameterAndFollowsAutomation)
{
    auto panel = panelFor (4); // rows 12 to 15
    auto& knob = panel->getAmountKnob (2);
    auto& parameter = state().getParameter (ROW15_AMOUNT);

    // Synchronous notification writes the parameter and row 14 at once. The knob's -1 arrives as
    // the ranged value -1.
    knob.setValue (-1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter.getRangedValue(), -1.0f);
    EXPECT_FLOAT_EQ (matrix().getRow (14).modAmt, -1.0f);

    // Host automation moves the row whether or not the knob is touched, and the knob follows.
    parameter.setValueNotifyingHost (parameter.normalise (0.25f));
    EXPECT_FLOAT_EQ (matrix().getRow (14).modAmt, 0.25f);
    testsupport::pumpMessages (50);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
}

TEST_F (ModulationPanelTest, RowsRewrittenOnAnotherThreadRefreshOnTheMessageThread)
{
    auto panel = panelFor (1);
    const auto target = matrix().destinationNames[4];

    // join guarantees the write has finished. The handle still shows "---" until the message
    // thread handles the change.
    std::thread host ([&] { matrix().setRow (2, 1, 4, matrix().sourceNames[1], target); });
    host.join();
    EXPECT_EQ (panel->getDestinationButton (2).getButtonText(), "---");

    testsupport::pumpMessages (50);
    EXPECT_EQ (panel->getDestinationButton (2).getButtonText(), target);
}

TEST_F (ModulationPanelTest, TabsBindTheirOwnParametersAndRows)
{
    ModEnvComponent modEnv (*state().getEnvelope (MOD_ENV2));
    modEnv.setSize (840, 273);
    // Mod envelope 2 as source 2 with rows from 4.
    modEnv.bindToState (&state(), 1, 4, 2, nullptr);
    EXPECT_EQ (modEnv.getEnvelope().getKnob (0).getName(), state().getParameter (MOD2_ATTACK).getParameterName());
    EXPECT_EQ (modEnv.getDestinations().getFirstRow(), 4);

    LFOComponent lfo (*state().getWavetable (LFO2_WAVETABLE), "LFO 2");
    lfo.setSize (840, 273);
    lfo.bindToState (&state(), 1, 12, 4, nullptr);
    EXPECT_EQ (lfo.getSpeedKnob().getName(), state().getParameter (LFO2_SPEED).getParameterName());
    EXPECT_EQ (lfo.getSmoothKnob().getName(), state().getParameter (LFO2_SMOOTH).getParameterName());
    EXPECT_EQ (lfo.getDestinations().getFirstRow(), 12);
    // Without hover the edit button stays hidden, and LFO tabs preview the smoothing.
    EXPECT_FALSE (lfo.getWaveSelector().getEditButton().isVisible());
    EXPECT_TRUE (lfo.getWaveSelector().previewSmoothing);

    // The drawn cycle follows the LFO's parameters, however they are changed.
    auto& phase = state().getParameter (LFO2_PHASE);
    auto& bipolar = state().getParameter (LFO2_BIPOLAR);
    auto& smooth = state().getParameter (LFO2_SMOOTH);
    phase.setValueNotifyingHost (phase.normalise (0.5f));
    bipolar.setValueNotifyingHost (1.0f);
    smooth.setValueNotifyingHost (smooth.normalise (0.5f));
    // The preview takes ranged values, so a normalised 0.5 phase and smoothing read back as 0.5
    // after pumping.
    testsupport::pumpMessages (50);
    EXPECT_NEAR (lfo.getWaveSelector().previewPhase, 0.5f, 1e-3f);
    EXPECT_TRUE (lfo.getWaveSelector().bipolar);
    EXPECT_NEAR (lfo.getWaveSelector().smoothingCoefficient, 0.5f, 1e-3f);
    EXPECT_FALSE (testsupport::snapshot (lfo).isNull());
}

} // namespace
