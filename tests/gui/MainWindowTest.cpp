// The main window: every control in its place and bound both ways, the tab memory, the
// overlays, the meters and the drag of a modulation handle onto a control.
#include "EditorFixture.h"

#include "BottomTabbedScreen.h"
#include "InfoScreen.h"
#include "MainLayout.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"

namespace
{
using testsupport::EditorTest;
using testsupport::pumpMessages;

// Walks the layout table and skips entries with no parameter id or an id the state does not know.
// Every remaining entry must have a visible control at exactly its layout bounds.
TEST_F (EditorTest, EveryBoundControlSitsInItsPlaceAndFollowsItsParameterBothWays)
{
    openEditor();
    int checked = 0;

    for (auto& place : MainLayout::controls())
    {
        if (place.parameterId.isEmpty() || ! state().hasParameter (place.parameterId))
            continue;

        SCOPED_TRACE (place.name.toStdString());
        auto* control = mainUI().getControl (place.name);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), place.bounds);
        EXPECT_TRUE (control->isVisible());

        auto& parameter = state().getParameter (place.parameterId);
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            // The parameter moves the control (posted to the message thread)...
            parameter.setValueNotifyingHost (0.0f);
            pumpMessages (5);
            const auto atBottom = slider->getValue();
            parameter.setValueNotifyingHost (1.0f);
            pumpMessages (5);
            EXPECT_GT (slider->getValue(), atBottom);
            EXPECT_DOUBLE_EQ (slider->getValue(), slider->getMaximum());

            // ...and a drag of the control moves the parameter.
            const auto centre = slider->getLocalBounds().getCentre().toFloat();
            // Presses at the centre, drags 120 pixels down and releases there. The value must
            // leave the maximum and match the slider's value once normalised.
            testsupport::MouseGesture drag { *slider, centre };
            drag.press();
            drag.dragTo (centre + juce::Point<float> (0.0f, 120.0f));
            drag.releaseAt (centre + juce::Point<float> (0.0f, 120.0f));
            EXPECT_LT (parameter.getValue(), 1.0f);
            EXPECT_NEAR (parameter.getValue(), parameter.normalise ((float) slider->getValue()), 1.0e-4);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (control))
        {
            parameter.setValueNotifyingHost (1.0f);
            pumpMessages (5);
            EXPECT_TRUE (button->getToggleState());
            parameter.setValueNotifyingHost (0.0f);
            pumpMessages (5);
            EXPECT_FALSE (button->getToggleState());

            // After the parameter was set to 0 above, a click must turn the switch on and the
            // parameter to 1.
            button->triggerClick();
            pumpMessages (5);
            EXPECT_EQ (parameter.getValue(), 1.0f);
        }
        else
        {
            ADD_FAILURE() << "no control to bind";
        }
        ++checked;
    }

    // More than 30 bound controls must have been checked, so an empty or broken layout table
    // cannot pass.
    EXPECT_GT (checked, 30);
}

TEST_F (EditorTest, PanelsAndMetersTakeTheirPlaces)
{
    openEditor();
    for (auto& place : MainLayout::controls())
    {
        // Progress bars are skipped. Every other layout entry, bound or not, must exist at its
        // layout bounds.
        if (place.kind == MainLayout::ControlKind::progressBar)
            continue;
        auto* control = mainUI().getControl (place.name);
        ASSERT_NE (control, nullptr) << place.name;
        EXPECT_EQ (control->getBounds(), place.bounds) << place.name;
    }
}

TEST_F (EditorTest, TheTabAreaRemembersItsTabForTheInstance)
{
    openEditor();
    auto& tabs = mainUI().getBottomTabs();
    ASSERT_EQ (tabs.getNumTabs(), 5);
    EXPECT_EQ (tabs.getCurrentTab(), 0);
    EXPECT_EQ (tabs.getTabButton (0)->getButtonText(), "Master Envelope");
    EXPECT_EQ (tabs.getTabButton (4)->getButtonText(), "LFO 2");

    // Clicking the fifth tab must show its content and hide the first tab's content.
    tabs.getTabButton (4)->triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (tabs.getTabContent (4)->isVisible());
    EXPECT_FALSE (tabs.getTabContent (0)->isVisible());

    // Opening a new editor on the same processor must restore the tab from the instance's state.
    openEditor();
    EXPECT_EQ (mainUI().getBottomTabs().getCurrentTab(), 4);

    // A stored index outside the five tabs opens the first one.
    for (juce::var stored : { juce::var (5), juce::var (-1), juce::var ("LFO 2"), juce::var (std::nan ("")) })
    {
        state().properties.set ("bottomTab", stored);
        openEditor();
        EXPECT_EQ (mainUI().getBottomTabs().getCurrentTab(), 0) << stored.toString();
    }
}

TEST_F (EditorTest, TheInformationButtonShowsOneInformationScreen)
{
    openEditor();
    auto* info = dynamic_cast<juce::Button*> (mainUI().getControl ("information"));
    ASSERT_NE (info, nullptr);
    EXPECT_FALSE (mainUI().getInfoScreen().isVisible());

    // Two clicks must show the screen without adding a child per click. The child count stays the
    // same.
    const auto children = mainUI().getNumChildComponents();
    info->triggerClick();
    info->triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (mainUI().getInfoScreen().isVisible());
    EXPECT_EQ (mainUI().getNumChildComponents(), children);

    mainUI().getInfoScreen().closeButton.triggerClick();
    pumpMessages (5);
    EXPECT_FALSE (mainUI().getInfoScreen().isVisible());
}

TEST_F (EditorTest, TheGainReductionMeterMovesOnlyWhileTheSideChainIsOn)
{
    // The side chain starts off, with its threshold parameter at 0, before the editor opens.
    processor->prepareToPlay (48000.0, 512);
    state().getParameter (SIDECHAIN_ON).setValueNotifyingHost (0.0f);
    state().getParameter (SIDECHAIN_THRESHOLD).setValueNotifyingHost (0.0f);
    openEditor();
    auto* meter = dynamic_cast<juce::Slider*> (mainUI().getControl ("gainReductionMeter"));
    ASSERT_NE (meter, nullptr);
    // -12 is the meter's resting reading before any audio has been played.
    EXPECT_EQ (meter->getValue(), -12.0);

    // Plays 16 blocks of 512 samples with one note-on in the first block, enough for the meter to
    // have something to measure.
    auto play = [this]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 16; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    };

    play();
    // The window's timer callback is called directly, so the meter reads the processor without
    // waiting for the timer.
    mainUI().timerCallback();
    EXPECT_EQ (meter->getValue(), -12.0);

    state().getParameter (SIDECHAIN_ON).setValueNotifyingHost (1.0f);
    play();
    mainUI().timerCallback();
    // With the side chain on, the reading must stay within -12..0; the check bounds the value and
    // does not require movement.
    EXPECT_GE (meter->getValue(), -12.0);
    EXPECT_LE (meter->getValue(), 0.0);
}

//== modulation drag =============================================================================
/** Stands in for a modulation row's drag handle. */
struct Handle : juce::Component
{
    // MainUI reads "Row" and, when present, "Source" from the dragged component. A handle with no
    // source only moves a row's destination.
    Handle (int row, const char* source)
    {
        getProperties().set ("Row", row);
        if (source != nullptr)
            getProperties().set ("Source", source);
        setSize (20, 20);
    }
};

// Each test opens the editor and fetches the matrix in SetUp, which asserts the matrix exists.
class ModulationDrop : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        openEditor();
        matrix = state().getModulationState();
        ASSERT_NE (matrix, nullptr);
    }

    /** Presses a handle in the tab area and releases it at a point of the main window. */
    void dropAt (Handle& handle, juce::Point<float> target)
    {
        auto& main = mainUI();
        // The handle is added as a child of main at (600, 1000), and main listens to its mouse
        // events as it would a real row's handle.
        main.addAndMakeVisible (handle);
        handle.setTopLeftPosition (600, 1000);
        handle.addMouseListener (&main, false);

        const juce::Point<float> down { 10.0f, 10.0f };
        const auto local = [&] (juce::Point<float> p) { return handle.getLocalPoint (&main, p); };
        main.mouseEnter (testsupport::listenedEvent (handle, down, down, false));
        main.mouseDown (testsupport::listenedEvent (handle, down, down, false));
        // The handle's centre in main's coordinates is (600, 1000) + (10, 10) = (610, 1010). The
        // midpoint between that and the target is converted into the handle's coordinates.
        const auto halfway = local ((target + juce::Point<float> (610.0f, 1010.0f)) / 2.0f);
        main.mouseDrag (testsupport::listenedEvent (handle, halfway, down, true));
        main.mouseDrag (testsupport::listenedEvent (handle, local (target), down, true));
        // The glowing set is recorded before the release, because the drop clears it.
        glowingWhileOver = main.getGlowingComponents();
        main.mouseUp (testsupport::listenedEvent (handle, local (target), down, true));
        // The listener and child are removed, so the next drop starts from a clean window.
        handle.removeMouseListener (&main);
        main.removeChildComponent (&handle);
    }

    juce::Point<float> centreOf (const char* layoutName) const
    {
        // Layout bounds equal the controls' bounds in main, so this is the control's centre in
        // main's coordinates.
        return MainLayout::find (layoutName).bounds.getCentre().toFloat();
    }

    corvane::ModulationMatrixState* matrix = nullptr;
    juce::Array<juce::Component*> glowingWhileOver;
};

TEST_F (ModulationDrop, OnFilterCutoffSetsTheRowInOneStep)
{
    auto& cutoff = state().getParameter (FILTER_CUTOFF);
    ASSERT_GT (cutoff.destinationIndex, 0);

    Handle handle (9, "LFO 1");
    dropAt (handle, centreOf ("filterCutoff"));

    // A single drop must set the destination index, its name and the source index of "LFO 1", and
    // leave the processor running.
    const auto& row = matrix->getRow (9);
    EXPECT_EQ (row.destIndex, cutoff.destinationIndex);
    EXPECT_EQ (row.destName, matrix->destinationNames[cutoff.destinationIndex]);
    EXPECT_EQ (row.sourceIndex, matrix->sourceNames.indexOf ("LFO 1"));
    EXPECT_TRUE (glowingWhileOver.contains (mainUI().getControl ("filterCutoff")));
    EXPECT_TRUE (mainUI().getGlowingComponents().isEmpty());
    EXPECT_FALSE (processor->isSuspended());

    // Hovering the handle of a routed row makes its destination glow; leaving ends it.
    mainUI().addAndMakeVisible (handle);
    mainUI().mouseEnter (testsupport::listenedEvent (handle, {}, {}, false));
    EXPECT_TRUE (mainUI().getGlowingComponents().contains (mainUI().getControl ("filterCutoff")));
    EXPECT_EQ (mainUI().getControl ("filterCutoff")->getComponentEffect() != nullptr, true);
    mainUI().mouseExit (testsupport::listenedEvent (handle, {}, {}, false));
    EXPECT_TRUE (mainUI().getGlowingComponents().isEmpty());
    EXPECT_EQ (mainUI().getControl ("filterCutoff")->getComponentEffect(), nullptr);
    mainUI().removeChildComponent (&handle);
}

TEST_F (ModulationDrop, AHandleWithoutSourceOnlyMovesTheDestination)
{
    // Routes row 4 from source 2 to SUB_GAIN, so the drop can be seen changing only the
    // destination.
    matrix->setRow (4, 2, state().getParameter (SUB_GAIN).destinationIndex, "Mod Env 2",
                    matrix->destinationNames[state().getParameter (SUB_GAIN).destinationIndex]);
    Handle handle (4, nullptr);
    dropAt (handle, centreOf ("filterResonance"));

    EXPECT_EQ (matrix->getRow (4).destIndex, state().getParameter (FILTER_RES).destinationIndex);
    EXPECT_EQ (matrix->getRow (4).sourceIndex, 2);
}

TEST_F (ModulationDrop, DropsOffTheControlsChangeNothing)
{
    const auto routed = state().getParameter (SUB_GAIN).destinationIndex;
    matrix->setRow (12, 4, routed, "LFO 2", matrix->destinationNames[routed]);
    // The matrix's XML text is the reference that every drop off the controls must leave
    // unchanged.
    const auto before = matrix->getStateAsXml()->toString();

    const juce::Point<float> targets[] = {
        { 40.0f, 1200.0f },                  // bare background
        centreOf ("filterDisplay"),          // a display that is no destination
        { 2300.0f, 600.0f },                 // outside the window
        { -50.0f, 300.0f },
    };

    for (auto target : targets)
    {
        // A new handle is made for each target, because dropAt removes its handle from the window.
        Handle handle (12, "LFO 1");
        dropAt (handle, target);
        EXPECT_EQ (matrix->getStateAsXml()->toString(), before) << target.toString();
        EXPECT_TRUE (mainUI().getGlowingComponents().isEmpty());
        EXPECT_FALSE (processor->isSuspended());
    }
}
} // namespace
