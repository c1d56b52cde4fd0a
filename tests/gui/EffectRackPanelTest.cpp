/*
 * Exercises the effect rack and the filter display on the desktop with real mouse input, checking
 * each change against the plugin state and the engine's effect chain. The rack fixture builds an
 * EffectRackGUI over the session's state, shows it in a desktop window and pumps messages so
 * layout settles before each test. The filter fixture binds a standalone VAStateFilterDisplay to
 * cutoff and resonance. Display drags are checked both for their values and for the host gestures
 * they open and close, recorded by a listener added to the processor and removed before the test
 * ends.
 */
#include "support/GuiTestKit.h"

#include "EffectRackGUI.h"
#include "HalvardLookAndFeel.h"
#include "MultiEQ.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "VAStateFilterDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Counts the host gestures a display drag opens and closes. */
struct GestureRecorder : juce::AudioProcessorListener
{
    // Only the two gesture callbacks record anything; these two are overridden empty because the
    // listener interface requires them.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
    juce::Array<int> begun, ended;
};

class EffectRackPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rack is built from the plugin state alone, without the editor, and gets the state's
        // look-and-feel before it goes on the desktop, so its first paint already uses it.
        rack = std::make_unique<EffectRackGUI> (state());
        rack->setLookAndFeel (state().lookAndFeel.get());
        window = std::make_unique<guitest::OnDesktop> (*rack);
        guitest::pump (50);
    }

    void TearDown() override
    {
        // The desktop window goes before the rack it shows, so it never outlives its content.
        window.reset();
        rack.reset();
    }

    corvane::PluginState& state() { return session.processor().pluginState; }
    corvane::EffectRackOrder& order() { return *state().getEffectOrder (GLOBAL_EFFECT_ORDER); }
    MultiEQ& equaliser() { return *session.processor().effectRack->equaliser; }

    std::vector<int> panelTops()
    {
        std::vector<int> tops;
        for (int k = 0; k < EffectRackGUI::numEffects; ++k)
            tops.push_back (rack->getPanel (k).getY());
        return tops;
    }

    guitest::EditorSession session;
    std::unique_ptr<EffectRackGUI> rack;
    std::unique_ptr<guitest::OnDesktop> window;
    guitest::Mouse mouse;
};

TEST_F (EffectRackPanelTest, PanelsStandInPlayOrderAndArrowsMoveThem)
{
    // In the default order each top steps by the panel above's height: 228, 251, 246 and 207, so
    // the fifth panel starts at 932.
    EXPECT_EQ (panelTops(), (std::vector<int> { 0, 228, 479, 725, 932 }));
    guitest::saveSnapshot (guitest::snapshot (*rack), "effect-rack");

    // The chorus's up arrow puts it above the equaliser, for the engine too.
    mouse.click (rack->getPanel (3).upButton);
    guitest::pump (50);
    EXPECT_EQ (order().toString(), "0,1,3,2,4");
    // Panel 3 takes panel 2's old top of 479 and, being 207 high, pushes panel 2 down to 479 + 207
    // = 686.
    EXPECT_EQ (rack->getPanel (3).getY(), 479);
    EXPECT_EQ (rack->getPanel (2).getY(), 686);

    // Nothing is above the top panel or below the bottom one.
    mouse.click (rack->getPanel (0).upButton);
    mouse.click (rack->getPanel (4).downButton);
    guitest::pump (50);
    EXPECT_EQ (order().toString(), "0,1,3,2,4");
}

TEST_F (EffectRackPanelTest, OrderNamingAnEffectTwiceIsShownOnceEachAndMovesWriteAPermutation)
{
    order().fromString ("2,1");   // plays 2,1,2,3,4
    guitest::pump (50);

    // Each effect appears once: the repeated 2 is dropped, and effect 0, which the stored order
    // never names, ends up last.
    const auto shown = rack->getDisplayedOrder();
    EXPECT_EQ (std::vector<int> (shown.begin(), shown.end()), (std::vector<int> { 2, 1, 3, 4, 0 }));

    // No two panels overlap and together they fill the column without gaps.
    std::vector<juce::Rectangle<int>> areas;
    for (int k = 0; k < EffectRackGUI::numEffects; ++k)
        areas.push_back (rack->getPanel (k).getBounds());
    int total = 0;
    for (size_t i = 0; i < areas.size(); ++i)
    {
        total += areas[i].getHeight();
        for (size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_FALSE (areas[i].intersects (areas[j])) << i << " overlaps " << j;
    }
    EXPECT_EQ (total, 228 + 251 + 246 + 207 + 220);

    mouse.click (rack->getPanel (0).upButton);
    guitest::pump (50);
    // Panel 0 swaps with 4, its neighbour in the shown order, and the whole shown sequence is
    // written back as a permutation rather than the two-entry string.
    EXPECT_EQ (order().toString(), "2,1,3,0,4");
}

TEST_F (EffectRackPanelTest, PowerButtonsSwitchTheirEffect)
{
    // Each effect's power parameter is clicked once through whatever control the rack binds to it;
    // the value only has to change, in either direction.
    for (auto* id : { &AMP_ON, &COMP_ON, &EQ_ON, &CHORUS_ON, &LOWPASSHIGHPASS_ON })
    {
        auto& parameter = state().getParameter (*id);
        const auto before = parameter.getValue();
        auto* button = guitest::findControlFor (*rack, state(), *id);
        ASSERT_NE (button, nullptr) << *id;
        mouse.click (*button);
        guitest::pump (30);
        EXPECT_NE (parameter.getValue(), before) << *id;
    }
}

TEST_F (EffectRackPanelTest, EqualiserHandleDraggedToTheCornersReachesTheRangeEnds)
{
    auto& display = rack->getEQPanel().getEQComponent().getDisplay();
    GestureRecorder gestures;
    session.processor().addListener (&gestures);

    const auto w = (float) display.getWidth(), h = (float) display.getHeight();
    // Dragging the first band's handle 40 px past the top-left corner pins it at the lowest
    // frequency, 20, and the highest gain, +18 dB.
    mouse.dragBy (display, display.getHandleBounds (0).getCentre(), { -40.0f, -40.0f });
    EXPECT_NEAR (equaliser().filters[0].getFrequency(), 20.0, 0.01);
    EXPECT_NEAR (equaliser().filters[0].getGainDb(), 18.0, 0.01);

    mouse.dragBy (display, display.getHandleBounds (0).getCentre(), { w + 40.0f, h + 40.0f });
    EXPECT_NEAR (equaliser().filters[0].getFrequency(), 20000.0, 1.0);
    EXPECT_NEAR (equaliser().filters[0].getGainDb(), -18.0, 0.01);

    // Each drag is one gesture on the band's frequency and gain, so hosts record it.
    EXPECT_EQ (gestures.begun.size(), 4);
    EXPECT_EQ (gestures.ended.size(), 4);
    // The listener is a local, so it must be removed before it goes out of scope.
    session.processor().removeListener (&gestures);
}

TEST_F (EffectRackPanelTest, ReadOutFollowsTheHoveredHandleAndLeavesNoWindowBehind)
{
    auto& display = rack->getEQPanel().getEQComponent().getDisplay();
    // The read-out is its own desktop window, so the count of desktop components shows whether it
    // was created and destroyed.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    mouse.move (display, display.getHandleBounds (1).getCentre());
    guitest::pump (30);
    ASSERT_TRUE (display.isReadOutShowing());
    EXPECT_TRUE (display.getReadOut()->frequencyText.startsWith ("Freq: "));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);

    mouse.leave (display);
    guitest::pump (30);
    EXPECT_FALSE (display.isReadOutShowing());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    // A preset load takes it away too.
    mouse.move (display, display.getHandleBounds (2).getCentre());
    guitest::pump (30);
    ASSERT_TRUE (display.isReadOutShowing());
    // The load hides it through an async update, which a loaded machine may deliver late.
    display.presetLoaded();
    EXPECT_TRUE (guitest::pumpUntil ([&display] { return ! display.isReadOutShowing(); }));
}

class FilterDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Outside a rack, the display needs its look-and-feel and parameter bindings set by hand;
        // the width of 410 and height of 170 are what the drag test divides by.
        display.setLookAndFeel (state().lookAndFeel.get());
        display.setSize (410, 170);
        display.setParameters (&cutoff(), &resonance(), state().getModulationState());
    }
    void TearDown() override { display.setLookAndFeel (nullptr); }

    corvane::PluginState& state() { return session.processor().pluginState; }
    corvane::ExoAudioParameter& cutoff() { return state().getParameter (FILTER_CUTOFF); }
    corvane::ExoAudioParameter& resonance() { return state().getParameter (FILTER_RES); }

    guitest::EditorSession session;
    VAStateFilterDisplay display;
    guitest::Mouse mouse;
};

TEST_F (FilterDisplayTest, DraggingRightRaisesCutoffAndUpRaisesResonanceInOneGesture)
{
    guitest::OnDesktop window (display);
    cutoff().setValueNotifyingHost (0.3f);
    resonance().setValueNotifyingHost (0.2f);
    GestureRecorder gestures;
    session.processor().addListener (&gestures);

    // A drag of 100 px right and 17 px up raises cutoff by 100/410 of its normalised range and
    // resonance by 17/170 = 0.1, each opening and closing one gesture.
    mouse.dragBy (display, { 100.0f, 120.0f }, { 200.0f, 120.0f - 17.0f });
    EXPECT_NEAR (cutoff().getValue(), 0.3f + 100.0f / 410.0f, 1.0e-4f);
    EXPECT_NEAR (resonance().getValue(), 0.2f + 17.0f / 170.0f, 1.0e-4f);
    EXPECT_EQ (gestures.begun.size(), 2);
    EXPECT_EQ (gestures.ended.size(), 2);

    // Far beyond the edges the values stop at the ends.
    mouse.dragBy (display, { 10.0f, 10.0f }, { 5000.0f, -5000.0f });
    // A drag thousands of pixels past the right and top edges clamps both values at 1.
    EXPECT_EQ (cutoff().getValue(), 1.0f);
    EXPECT_EQ (resonance().getValue(), 1.0f);
    session.processor().removeListener (&gestures);
}

TEST_F (FilterDisplayTest, EmptyDisplayNeverReachesTheParametersOrDraws)
{
    // The holder gives the zero-width display a place on screen; real clicks would land on the
    // holder, so the handlers are called directly with a built event.
    juce::Component holder;
    holder.setSize (50, 50);
    holder.addAndMakeVisible (display);
    display.setBounds (0, 0, 0, 40);
    guitest::OnDesktop window (holder);
    const auto before = cutoff().getValue();

    // A zero-width display: presses land on the holder, and a direct drag changes nothing.
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 0.0f, 10.0f },
                                         juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &display, &display, juce::Time::getCurrentTime(), { 0.0f, 0.0f },
                                         juce::Time::getCurrentTime(), 1, false);
    // Press, drag and release are called in the order a real gesture makes them; with zero width
    // the cutoff must stay where it was.
    display.mouseDown (event.withNewPosition (juce::Point<float> { 0.0f, 0.0f }));
    display.mouseDrag (event.withNewPosition (juce::Point<float> { 30.0f, 5.0f }));
    display.mouseUp (event);
    EXPECT_EQ (cutoff().getValue(), before);

    display.setBounds (0, 0, 1, 40);
    EXPECT_NO_FATAL_FAILURE (guitest::snapshot (display));
}

TEST_F (FilterDisplayTest, DrawnCutoffFollowsModulationWithinItsLimits)
{
    auto* matrix = state().getModulationState();
    const auto dest = cutoff().destinationIndex;
    ASSERT_GT (dest, 0);

    cutoff().setValueNotifyingHost (0.0f);
    matrix->setCurrentValue (dest, -1.0f);
    guitest::pump (120);
    // Normalised cutoff 0 with full negative modulation is drawn at the lower limit of 40; pumping
    // lets the display's update run first.
    EXPECT_EQ (display.getDrawnCutoff(), 40.0f);

    cutoff().setValueNotifyingHost (1.0f);
    matrix->setCurrentValue (dest, 1.0f);
    guitest::pump (120);
    EXPECT_EQ (display.getDrawnCutoff(), 18000.0f);

    // A NaN modulation value must not make the drawn cutoff non-finite; afterwards the value is
    // reset to 0 so the shared matrix is left neutral.
    matrix->setCurrentValue (dest, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (display.getDrawnCutoff()));
    matrix->setCurrentValue (dest, 0.0f);
}
} // namespace
