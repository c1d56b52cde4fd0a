// The editor used from the keyboard and with the pointer's habits: Tab through every control,
// arrows and the wheel on knobs, shift for fine moves, tooltips with name and value, and the
// outline on the control the keyboard reached.
#include "support/GuiTestKit.h"

#include "EffectRackGUI.h"
#include "MainLayout.h"
#include "MainUI.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/gui/ControlKeys.h"
#include "corvane_lib/gui/Knob.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using guitest::Keyboard;
using guitest::Mouse;

// Opens an editor through the session, finds its MainUI and gives that window the keyboard focus,
// so every test's first key press goes to the main window. SetUp asserts that main exists, and the
// tests dereference it without checking again.
class KeyboardAndPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // pump(200) lets the editor build and lay out its children before MainUI is searched for.
        editor = &session.open();
        guitest::pump (200);
        main = guitest::findChildOfType<MainUI> (*editor);
        ASSERT_NE (main, nullptr);
        // Without this focus the first Tab press would not start the walk from the main window.
        main->grabKeyboardFocus();
    }

    corvane::PluginState& state() { return session.processor().pluginState; }
    corvane::ExoAudioParameter& parameter (const juce::String& id) { return state().getParameter (id); }
    // Finds the component bound to the parameter id, searching only inside the main window.
    juce::Component& control (const juce::String& id) { return *guitest::findControlFor (*main, state(), id); }

    /** Presses Tab until the control has the focus; false when it never comes. */
    bool tabTo (juce::Component& target)
    {
        // The focus is checked before each press, so a target that already has the focus costs no
        // press. The 400-press cap ends the loop when the target is outside the focus cycle, and
        // the test then fails instead of hanging.
        for (int i = 0; i < 400 && juce::Component::getCurrentlyFocusedComponent() != &target; ++i)
            Keyboard::press (*main, juce::KeyPress::tabKey);
        return juce::Component::getCurrentlyFocusedComponent() == &target;
    }

    /** The main window's own child that holds c. */
    juce::Component* placeOf (juce::Component* c)
    {
        // Climbs to the ancestor whose parent is main. For a component outside the main window the
        // climb runs past the top and returns nullptr.
        while (c != nullptr && c->getParentComponent() != main)
            c = c->getParentComponent();
        return c;
    }

    // The session owns the editor; editor and main are raw pointers into it and are valid only
    // while the session lives.
    guitest::EditorSession session;
    juce::AudioProcessorEditor* editor = nullptr;
    MainUI* main = nullptr;
    Mouse mouse;
};

TEST_F (KeyboardAndPointerTest, TabVisitsEveryControlOnceInReadingOrderPanelByPanel)
{
    // visited keeps the order of the walk; seen gives quick membership checks.
    std::vector<juce::Component*> visited;
    std::set<juce::Component*> seen;
    // The walk stops at the first component that comes a second time. The 1000-press cap only
    // guards against a cycle that never repeats.
    for (int i = 0; i < 1000; ++i)
    {
        Keyboard::press (*main, juce::KeyPress::tabKey);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        ASSERT_TRUE (main->isParentOf (focused)) << "the focus stays in the window";
        if (seen.count (focused) > 0)
        {
            // A full cycle repeats only the first control visited. Any other repeat means Tab is
            // looping inside a smaller cycle.
            EXPECT_EQ (focused, visited.front()) << "a control came twice before the walk wrapped round";
            break;
        }
        seen.insert (focused);
        visited.push_back (focused);
    }

    // Every parameter control on show is among them.
    for (auto* p : state().getParameters())
        for (juce::Component* c : { (juce::Component*) p->getSlider(), (juce::Component*) p->getButton() })
            if (c != nullptr && c->isShowing() && main->isParentOf (c))
                EXPECT_EQ (seen.count (c), 1u) << p->getParameterName();
    // Each of these window buttons must be visited exactly once while enabled and never while
    // disabled.
    for (auto* name : { "undo", "redo", "exportBank", "importBank", "information" })
        EXPECT_EQ (seen.count (main->getControl (name)), main->getControl (name)->isEnabled() ? 1u : 0u) << name;

    // Inside a panel of the main window the walk reads rows from the left; panels are not revisited.
    std::vector<juce::Component*> places;
    for (auto* c : visited)
        if (places.empty() || places.back() != placeOf (c))
            places.push_back (placeOf (c));
    EXPECT_EQ (std::set<juce::Component*> (places.begin(), places.end()).size(), places.size());
    // These are iterators into visited, so EXPECT_LT compares positions in the walk. A control
    // that was never visited yields end(), which compares after every other control.
    const auto sampleOn = std::find (visited.begin(), visited.end(), &control (TRANSIENT_ON));
    const auto sampleGain = std::find (visited.begin(), visited.end(), &control (TRANSIENT_GAIN));
    const auto subOn = std::find (visited.begin(), visited.end(), &control (SUB_ON));
    const auto sampleDrive = std::find (visited.begin(), visited.end(), &control (TRANSIENT_DRIVE));
    EXPECT_LT (sampleOn, sampleDrive);
    EXPECT_LT (sampleDrive, sampleGain);
    EXPECT_LT (sampleGain, subOn) << "the sample panel before the sub panel";

    // A rack panel's switch sits a little lower than its arrows but is read first; the rack is
    // walked in the order it shows, also after a move.
    auto* rack = guitest::findChildOfType<EffectRackGUI> (*main);
    // Returns the index of c in the walk, or walk.size() when c is not in it.
    auto position = [] (const std::vector<juce::Component*>& walk, juce::Component& c)
    {
        return std::distance (walk.begin(), std::find (walk.begin(), walk.end(), &c));
    };
    auto& amp = rack->getPanel (0);
    auto& compressor = rack->getPanel (1);
    // The focus order is read directly, so the reordering after the click can be checked without a
    // second Tab walk.
    auto walk = main->getFocusOrder();
    EXPECT_LT (position (walk, amp.powerButton), position (walk, amp.upButton));
    EXPECT_LT (position (walk, amp.upButton), position (walk, amp.downButton));
    EXPECT_LT (position (walk, amp.powerButton), position (walk, compressor.powerButton));
    // Clicking the amp panel's down arrow moves it below the compressor. The focus order must
    // follow, so the compressor's switch now comes first.
    mouse.click (amp.downButton);
    guitest::pump (50);
    walk = main->getFocusOrder();
    EXPECT_GT (position (walk, amp.powerButton), position (walk, compressor.powerButton));

    // Shift+Tab walks back.
    const auto* before = juce::Component::getCurrentlyFocusedComponent();
    Keyboard::press (*main, juce::KeyPress::tabKey);
    // Tab followed by Shift+Tab must land back on the component that had the focus before.
    Keyboard::press (*main, juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), before);
}

TEST_F (KeyboardAndPointerTest, ArrowsStepTheFocusedControlShiftFinerAndTogglesSwitch)
{
    auto& knob = dynamic_cast<juce::Slider&> (control (SUB_GAIN));
    ASSERT_TRUE (tabTo (knob));
    EXPECT_EQ (main->getOutlinedControl(), &knob);

    // Values are compared as proportions of the slider's length, so the expected step is the same
    // for any parameter range.
    const auto start = knob.valueToProportionOfLength (knob.getValue());
    Keyboard::press (*main, juce::KeyPress::upKey);
    const auto afterUp = knob.valueToProportionOfLength (knob.getValue());
    EXPECT_NEAR (afterUp - start, corvane::ControlKeys::step, 1.0e-6);
    Keyboard::press (*main, juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    // Shift+down from afterUp must subtract fineStep, not step, in the same proportional units.
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), afterUp - corvane::ControlKeys::fineStep, 1.0e-6);
    // The pump gives the parameter time to take up the knob's new value before the two are
    // compared.
    guitest::pump (30);
    EXPECT_NEAR (parameter (SUB_GAIN).getValue(), (float) knob.valueToProportionOfLength (knob.getValue()), 1.0e-5f)
        << "the parameter follows";

    // A stepped knob moves by at least one of its steps.
    auto& octave = dynamic_cast<juce::Slider&> (control (SUB_OCTAVE));
    ASSERT_TRUE (tabTo (octave));
    const auto octaveBefore = octave.getValue();
    Keyboard::press (*main, juce::KeyPress::upKey);
    // On a stepped knob a keyboard step smaller than the interval would round to no change; the
    // test expects exactly one interval.
    EXPECT_DOUBLE_EQ (octave.getValue(), octaveBefore + octave.getInterval());

    auto& fat = dynamic_cast<juce::Button&> (control (SUB_FAT));
    ASSERT_TRUE (tabTo (fat));
    const auto wasOn = fat.getToggleState();
    // The key is chosen from the switch's current state (up turns it on, down turns it off), so
    // the press always flips it whatever state the test starts in.
    Keyboard::press (*main, wasOn ? juce::KeyPress::downKey : juce::KeyPress::upKey);
    EXPECT_NE (fat.getToggleState(), wasOn);
    // The parameter must read non-zero exactly when the switch is now on.
    EXPECT_EQ (parameter (SUB_FAT).getValue() != 0.0f, ! wasOn);
}

TEST_F (KeyboardAndPointerTest, WheelTurnsAKnobAndShiftDragMovesItATenthAsFar)
{
    auto& knob = dynamic_cast<juce::Slider&> (control (FILTER_DRIVE));
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto before = parameter (FILTER_DRIVE).getValue();
    // A wheel delta of +1 must raise the value and -1 must lower it again. The pumps let the
    // parameter catch up with the knob.
    mouse.wheel (knob, centre, 1.0f);
    guitest::pump (20);
    EXPECT_GT (parameter (FILTER_DRIVE).getValue(), before);
    const auto afterUp = parameter (FILTER_DRIVE).getValue();
    mouse.wheel (knob, centre, -1.0f);
    guitest::pump (20);
    EXPECT_LT (parameter (FILTER_DRIVE).getValue(), afterUp);

    auto& gain = dynamic_cast<juce::Slider&> (control (SUB_GAIN));
    const auto middle = gain.getLocalBounds().getCentre().toFloat();
    auto proportion = [&] { return gain.valueToProportionOfLength (gain.getValue()); };
    // The knob is reset to the middle with a synchronous notification, so both drags start from
    // proportion 0.5 and the listeners have already run.
    gain.setValue (gain.proportionOfLengthToValue (0.5), juce::sendNotificationSync);

    mouse.dragBy (gain, middle, middle.translated (0.0f, -50.0f));
    const auto coarse = proportion() - 0.5;
    gain.setValue (gain.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    // The same 50-pixel upward drag, now with shift held. Only the modifier differs from the
    // coarse drag.
    mouse.dragBy (gain, middle, middle.translated (0.0f, -50.0f), Mouse::Mods::leftButtonModifier | Mouse::Mods::shiftModifier);
    const auto fine = proportion() - 0.5;

    EXPECT_GT (coarse, 0.1);
    // For example, a coarse move of 0.3 with a ratio of 0.1 expects 0.03 ± 0.011.
    EXPECT_NEAR (fine, coarse * corvane::Knob::fineDragRatio, 0.011) << "within one step of the knob's interval";
}

TEST_F (KeyboardAndPointerTest, TooltipsNameTheParameterAndItsCurrentValue)
{
    int checked = 0;
    // Hidden controls are included here, since only membership of main is checked. The count
    // guards against a loop that silently finds no tooltip clients.
    for (auto* p : state().getParameters())
        for (juce::Component* c : { (juce::Component*) p->getSlider(), (juce::Component*) p->getButton() })
            if (auto* client = dynamic_cast<juce::TooltipClient*> (c); client != nullptr && main->isParentOf (c))
            {
                EXPECT_TRUE (client->getTooltip().startsWith (p->getDisplayText())) << client->getTooltip();
                ++checked;
            }
    EXPECT_GT (checked, 60);

    // The text follows the value.
    auto& cutoff = parameter (FILTER_CUTOFF);
    // The parameter is set from the host side, and the pump lets the control and its tooltip
    // follow.
    cutoff.setValueNotifyingHost (0.25f);
    guitest::pump (30);
    const auto tip = dynamic_cast<juce::TooltipClient&> (control (FILTER_CUTOFF)).getTooltip();
    EXPECT_TRUE (tip.contains (cutoff.getParameterName())) << tip;
    // The value text is the parameter's own text for its current value, limited to 100 characters.
    EXPECT_TRUE (tip.contains (cutoff.getText (cutoff.getValue(), 100))) << tip;

    // A control that explains itself keeps the explanation after its value.
    const auto retrig = dynamic_cast<juce::TooltipClient&> (control (TRANSIENT_PORTA_RETRIG)).getTooltip();
    // The explanation comes after the display text, so the text must still open the tooltip.
    EXPECT_TRUE (retrig.startsWith (parameter (TRANSIENT_PORTA_RETRIG).getDisplayText()));
    EXPECT_TRUE (retrig.contains ("always retrigger"));
}

TEST_F (KeyboardAndPointerTest, TheOutlineMarksTheControlReachedByKeyboardOnly)
{
    auto& knob = control (FILTER_CUTOFF);
    // The sampled pixel sits at the top centre of the knob's bounds in main's coordinates, widened
    // by 4 pixels. That is 4 pixels above the knob, where the outline is drawn.
    const auto ring = main->getLocalArea (&knob, knob.getLocalBounds()).toFloat().expanded (4.0f);
    // This is the value LookAndFeelTest checks as the look and feel's accent colour.
    const auto accent = juce::Colour (0xffebd351);
    auto pixel = [&] { return guitest::snapshot (*main).getPixelAt ((int) ring.getCentreX(), (int) ring.getY()); };
    // This pixel is taken before any focus, as the reference for the window without an outline.
    const auto plain = pixel();

    ASSERT_TRUE (tabTo (knob));
    guitest::pump (30);
    // Hue is on a 0–1 scale here, so 0.03 is a small band around the accent's hue.
    EXPECT_LT (std::abs (pixel().getHue() - accent.getHue()), 0.03f);
    EXPECT_GT (pixel().getBrightness(), 0.8f);
    // These snapshots at full, half and one-third scale are saved for inspection only; nothing is
    // asserted on them.
    guitest::saveSnapshot (guitest::snapshot (*main), "editor-focus-outline");
    guitest::saveSnapshot (guitest::snapshot (*main, 0.5f), "editor-focus-outline-half");
    guitest::saveSnapshot (guitest::snapshot (*main, 1.0f / 3.0f), "editor-focus-outline-third");

    // A click moves the focus without an outline, until a key is used there.
    auto& fat = control (SUB_FAT);
    mouse.click (fat);
    guitest::pump (30);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &fat);
    EXPECT_EQ (main->getOutlinedControl(), nullptr);
    // After a mouse click the pixel must match the unfocused picture exactly. The focus moved, but
    // no outline is drawn.
    EXPECT_EQ (pixel(), plain);
    Keyboard::press (*main, juce::KeyPress::upKey);
    EXPECT_EQ (main->getOutlinedControl(), &fat);
}
} // namespace
