// The modulation tabs inside the whole editor: each tab's rows, drag-and-drop from a row's
// handle onto a knob of the main window, and pictures of the window on every tab.
#include "support/GuiTestKit.h"

#include "BottomTabbedScreen.h"
#include "DestinationsComponent.h"
#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Searches depth first in child order. The tabs test relies on that order matching sources 1 to 4.
void collectPanels (juce::Component& root, juce::Array<DestinationsComponent*>& out)
{
    if (auto* panel = dynamic_cast<DestinationsComponent*> (&root))
        out.add (panel);
    for (auto* child : root.getChildren())
        collectPanels (*child, out);
}

TEST (ModulationInEditor, EachTabShowsItsSourceRowsAndAHandleDroppedOnAKnobRoutesTheRow)
{
    guitest::EditorSession session;
    auto& editor = session.open();
    guitest::pump (200);
    auto& state = session.processor().pluginState;
    auto& matrix = *state.getModulationState();

    auto* tabs = guitest::findChildOfType<BottomTabbedScreen> (editor);
    ASSERT_NE (tabs, nullptr);
    juce::Array<DestinationsComponent*> panels;
    collectPanels (*tabs, panels);
    ASSERT_EQ (panels.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Panel i starts at row 4·i with source i + 1. For example, panel 3 covers rows 12 to 15
        // for source 4.
        EXPECT_EQ (panels[i]->getFirstRow(), 4 * i);
        EXPECT_EQ (panels[i]->getSourceIndex(), i + 1);
        // Each handle carries its source's name in the "Source" property, which the drag uses to
        // identify the row's source.
        EXPECT_EQ (panels[i]->getDestinationButton (3).getProperties()["Source"].toString(), matrix.sourceNames[i + 1]);
    }

    // A knob of the main window that is a modulation destination.
    juce::Component* knob = nullptr;
    juce::String destination;
    // Starts at index 1 because index 0 is "---", which is menu item 1, with items numbered from
    // index + 1. The first showing Knob found ends the loop.
    for (int d = 1; d < matrix.destinationNames.size() && knob == nullptr; ++d)
        if (auto* c = guitest::findControlFor (editor, matrix.destinationNames[d]); c != nullptr && c->isShowing()
                                                                                    && dynamic_cast<corvane::Knob*> (c) != nullptr)
            knob = c, destination = matrix.destinationNames[d];
    ASSERT_NE (knob, nullptr);

    tabs->setTabToShow (4); // LFO 2: rows 12 to 15
    guitest::pump (50);
    auto& handle = panels[3]->getDestinationButton (1);
    ASSERT_TRUE (handle.isShowing());

    guitest::Mouse mouse;
    // The target is the knob's centre in the handle's coordinates. Ten drag steps carry the
    // pointer past the drag threshold and across the window to the knob.
    const auto start = handle.getLocalBounds().getCentre().toFloat();
    const auto target = handle.getLocalPoint (knob, knob->getLocalBounds().getCentre().toFloat());
    mouse.down (handle, start);
    for (int i = 1; i <= 10; ++i)
        mouse.drag (handle, start + (target - start) * ((float) i / 10.0f));
    mouse.up (handle, target);
    guitest::pump (50);

    // Handle 1 of the panel whose first row is 12 drives row 13, with source 4.
    const auto& row = matrix.getRow (13);
    EXPECT_EQ (row.destName, destination);
    EXPECT_EQ (row.sourceIndex, 4);
    EXPECT_TRUE (row.enabled);
    EXPECT_EQ (handle.getButtonText(), destination);
    EXPECT_FALSE (guitest::PopupMenus::isMenuOpen()); // a drag is not a click
}

TEST (ModulationInEditor, PicturesOfTheWindowOnEveryTab)
{
    guitest::EditorSession session;
    auto& editor = session.open();
    guitest::pump (200);
    auto* tabs = guitest::findChildOfType<BottomTabbedScreen> (editor);
    ASSERT_NE (tabs, nullptr);

    const char* names[] = { "master-envelope", "mod-envelope-1", "mod-envelope-2", "lfo-1", "lfo-2" };
    // names holds five entries, so this loop assumes at most five tabs.
    for (int tab = 0; tab < tabs->getNumTabs(); ++tab)
    {
        tabs->setTabToShow (tab);
        guitest::pump (80);
        const auto area = tabs->getLocalBounds();
        const auto picture = tabs->createComponentSnapshot (area, true, 1.0f);
        guitest::saveSnapshot (picture, juce::String ("editor-tab-") + names[tab]);
        guitest::saveSnapshot (tabs->createComponentSnapshot (area, true, 0.5f), juce::String ("editor-tab-") + names[tab] + "-half");
        EXPECT_EQ (picture.getWidth(), tabs->getWidth());
    }
    guitest::saveSnapshot (guitest::snapshot (editor), "editor-with-tabs");
}
} // namespace
