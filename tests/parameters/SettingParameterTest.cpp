/*
 * Tests the velocity switch, a parameter kept in host state and presets but left out of the host's
 * parameter list, and its binding to a toggle button. stateOf gathers getStateInformation output
 * so it can be restored into a second processor.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

namespace
{
using Settings = testsupport::ProcessorTest;

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

// The velocity switch is part of the sound but not of the host's parameter list: adding it
// there would shift every host's automation and stored values.
TEST_F (Settings, VelocitySwitchIsKeptWithTheSoundButHiddenFromHosts)
{
    auto& velocity = state().getParameter (VELOCITY);
    // Comparing against the dummy's address shows that VELOCITY is a registered parameter.
    ASSERT_NE (&velocity, &state().getDummyParameter());
    EXPECT_EQ (velocity.getValue(), 0.0f) << "off by default, so existing presets sound the same";
    EXPECT_FALSE (velocity.isHostParameter());

    // The host sees 112 parameters, and none of them carries the VELOCITY ID.
    EXPECT_EQ (processor->getParameters().size(), 112);
    for (auto* p : processor->getParameters())
        EXPECT_NE (dynamic_cast<corvane::ExoAudioParameter*> (p)->getID(), VELOCITY);

    velocity.setValue (1.0f);
    const auto saved = stateOf (*processor);

    ThumpvaultAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.pluginState.getParameter (VELOCITY).getValue(), 1.0f) << "host state";

    juce::File preset;
    // fileForPreset reports through its Result and fills preset; the folder is made separately
    // before saving.
    ASSERT_TRUE (state().fileForPreset ("Mine", "Soft", preset).wasOk());
    preset.getParentDirectory().createDirectory();
    ASSERT_TRUE (state().savePreset (preset));
    velocity.setValue (0.0f);
    ASSERT_TRUE (state().loadPreset (preset));
    EXPECT_EQ (velocity.getValue(), 1.0f) << "preset";

    // Documents from before the switch existed turn it off.
    auto older = state().convertStateToXml();
    // Dropping the attribute makes the document look like one written before the switch existed.
    older->removeAttribute (VELOCITY);
    state().updateStateFromXML (older.get());
    EXPECT_EQ (velocity.getValue(), 0.0f);
}

TEST_F (Settings, MainWindowToggleBindsToTheVelocitySwitch)
{
    auto& velocity = state().getParameter (VELOCITY);
    juce::ToggleButton toggle;
    state().bind (VELOCITY, &toggle);
    EXPECT_FALSE (toggle.getToggleState());

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (velocity.getValue(), 1.0f);

    velocity.setValue (0.0f);
    // The toggle follows the parameter through the message loop, so pending messages are pumped
    // before checking it.
    testsupport::pumpMessages (50);
    EXPECT_FALSE (toggle.getToggleState()) << "the toggle follows a preset or host change";
    // Unbinding before the toggle is destroyed leaves the parameter holding no pointer to it.
    velocity.unBind();
}
