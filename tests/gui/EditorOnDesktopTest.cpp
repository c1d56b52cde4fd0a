// The editor in a real window, driven by real mouse events through its peer: the scale
// transform, hit-testing and the grip behave as they do for a person.
#include "support/GuiTestKit.h"

#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorOnDesktop, AKnobDraggedInTheScaledWindowMovesItsParameterAndTheGripResizes)
{
    guitest::EditorSession session;
    auto& editor = static_cast<ThumpvaultAudioProcessorEditor&> (session.open());
    guitest::pump (300);
    ASSERT_EQ (editor.getWidth(), 1024);

    auto& main = *static_cast<MainUI*> (editor.getMainComponent());
    auto* cutoff = main.getControl ("filterCutoff");
    ASSERT_NE (cutoff, nullptr);
    auto& parameter = session.processor().pluginState.getParameter (FILTER_CUTOFF);
    const auto before = parameter.getValue();

    guitest::Mouse mouse;
    const auto centre = cutoff->getLocalBounds().getCentre().toFloat();
    mouse.dragBy (*cutoff, centre, centre + juce::Point<float> (0.0f, 80.0f));
    guitest::pump (50);
    EXPECT_LT (parameter.getValue(), before);

    // The grip, dragged by a quarter of the design width, scales the window to 0.75. One step:
    // the grip moves with the window, so positions relative to it run away in a stepped drag.
    auto& grip = *editor.getResizeCorner();
    mouse.dragBy (grip, { 10.0f, 10.0f }, { 522.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1);
    guitest::pump (100);
    EXPECT_EQ (editor.getWidth(), 1536);
    EXPECT_NEAR (editor.getScale(), 0.75, 1.0e-6);
    auto xml = juce::parseXML (session.contentFolder.getChildFile ("GUISize.txt"));
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("scale"), 0.75);

    guitest::saveSnapshot (guitest::snapshot (editor), "editor-0.75");
}
} // namespace
