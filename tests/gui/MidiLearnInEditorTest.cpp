// MIDI learn as a player does it: right-click a knob, choose "Midi Learn", turn a controller,
// and find the assignment in the information screen.
#include "support/GuiTestKit.h"
#include "InfoScreen.h"
#include "MainUI.h"
#include "PluginEditor.h"
#include "ThumpvaultIdentifiers.h"
#include "support/ProcessorFixture.h"

namespace
{
using guitest::PopupMenus;

/** The parameter menu runs its own modal loop, so the choice is queued to be made inside it. */
class MenuChoice : private juce::Timer
{
public:
    // The timer starts at construction, so this object must exist before the right-click that
    // opens the menu. From then on it polls every 20 ms while the menu's modal loop runs.
    explicit MenuChoice (juce::String itemText) : text (std::move (itemText)) { startTimer (20); }
    ~MenuChoice() override { stopTimer(); }

    // Filled once, with the menu's item texts. The test's wait loop polls it together with chosen,
    // so a menu that lacks the wanted item still ends the wait.
    juce::StringArray offered;
    bool chosen = false;

private:
    void timerCallback() override
    {
        // Returns while no menu is open, but only for up to 100 ticks (about two seconds at 20
        // ms). After that it goes on and reads whatever is offered, possibly nothing.
        if (! PopupMenus::isMenuOpen() && ++attempts < 100)
            return;
        stopTimer();
        offered = PopupMenus::itemTexts();
        chosen = PopupMenus::pick (text);
        // When the item cannot be picked, every menu is closed so its modal loop returns and the
        // test fails on its assertions instead of waiting for ever.
        if (! chosen)
            PopupMenus::dismissAll();
    }

    juce::String text;
    int attempts = 0;
};

TEST (MidiLearnInEditor, ARightClickedKnobLearnsTheNextControllerAndTheInformationScreenListsIt)
{
    guitest::EditorSession session;
    auto& processor = session.processor();
    auto& state = processor.pluginState;
    auto& editor = session.open();
    guitest::pump (50);

    auto* knob = guitest::findControlFor (editor, state, FILTER_CUTOFF);
    ASSERT_NE (knob, nullptr);

    guitest::Mouse mouse;
    {
        MenuChoice learn ("Midi Learn");
        mouse.rightClick (*knob, knob->getLocalBounds().getCentre().toFloat());
        guitest::pumpUntil ([&] { return learn.chosen || ! learn.offered.isEmpty(); });
        EXPECT_TRUE (learn.offered.contains ("Midi Learn"));
        EXPECT_FALSE (learn.offered.contains ("Midi Unlearn")) << "nothing to forget yet";
        ASSERT_TRUE (learn.chosen);
    }

    // The processor is prepared before the block is processed. The single event, CC 74 with value
    // 0 on channel 2 at sample 0, is the controller the learning parameter picks up.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 0), 0);
    processor.processBlock (buffer, midi);

    auto& cutoff = state.getParameter (FILTER_CUTOFF);
    EXPECT_EQ (cutoff.midiController, 74);
    // Controller value 0 is the bottom of the range, so the parameter reads 0 and the knob has to
    // reach its minimum.
    EXPECT_EQ (cutoff.getValue(), 0.0f);
    auto* slider = dynamic_cast<juce::Slider*> (knob);
    ASSERT_NE (slider, nullptr);
    // The knob is updated through the message loop, hence pumping until it matches rather than
    // checking at once.
    EXPECT_TRUE (guitest::pumpUntil ([&] { return slider->getValue() == slider->getMinimum(); }))
        << "the knob follows the controller";

    // Casts the editor to the concrete editor type and its main component to MainUI. Both casts
    // assume the editor this session opens.
    auto& mainUI = *static_cast<MainUI*> (static_cast<ThumpvaultAudioProcessorEditor&> (editor).getMainComponent());
    auto* information = mainUI.getControl ("information");
    ASSERT_NE (information, nullptr);
    mouse.click (*information);
    guitest::pump (30);
    ASSERT_TRUE (mainUI.getInfoScreen().isShowing());
    const auto listed = mainUI.getInfoScreen().controllersLabel.getText();
    EXPECT_TRUE (listed.contains ("CC 74")) << listed;
    EXPECT_TRUE (listed.contains (cutoff.getParameterName())) << listed;
    mainUI.getInfoScreen().closeButton.triggerClick();
    guitest::pump (30);

    {
        MenuChoice forget ("Midi Unlearn");
        mouse.rightClick (*knob, knob->getLocalBounds().getCentre().toFloat());
        guitest::pumpUntil ([&] { return forget.chosen || ! forget.offered.isEmpty(); });
        ASSERT_TRUE (forget.chosen);
    }
    // After unlearning, -1 stands for no controller, and the state's assignment list is empty too.
    EXPECT_EQ (cutoff.midiController, -1);
    EXPECT_TRUE (state.midiControllers.getAssignments().empty());
}
} // namespace
