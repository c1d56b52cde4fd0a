/*
 * Tests the GUI test kit itself: that its mouse reaches the intended knob through a scaled parent,
 * that open popup menus can be read and closed, and that snapshots are written to image files that
 * load back.
 */
#include "support/GuiTestKit.h"

#include "corvane_lib/gui/Knob.h"

#include <gtest/gtest.h>

namespace
{
/** A window content scaled as a whole, the way the editor scales its main window. */
struct ScaledHost : public juce::Component
{
    // As in the editor, a 2048 by 1229 content is scaled by 0.5 into a 1024 by 614 host, so
    // positions in the knobs' own coordinates must pass through the transform to land on screen.
    ScaledHost()
    {
        setSize (1024, 614);
        addAndMakeVisible (content);
        content.setBounds (0, 0, 2048, 1229);
        content.setTransform (juce::AffineTransform::scale (0.5f));
        content.addAndMakeVisible (left);
        content.addAndMakeVisible (right);
        left.setBounds (389, 357, 73, 73);
        right.setBounds (542, 357, 73, 73);
    }

    juce::Component content;
    corvane::Knob left, right;
};
} // namespace

TEST (GuiTestKit, MouseEventsHitTheRightControlUnderTheEditorsScale)
{
    ScaledHost host;
    guitest::OnDesktop window (host);
    guitest::Mouse mouse;
    host.left.setValue (0.5);
    host.right.setValue (0.5);

    // Dragging 96 px upward from the right knob's centre raises only that knob; the left knob, 153
    // content pixels away, must keep 0.5.
    mouse.dragBy (host.right, { 36.0f, 36.0f }, { 36.0f, -60.0f });
    EXPECT_GT (host.right.getValue(), 0.6);
    EXPECT_DOUBLE_EQ (host.left.getValue(), 0.5) << "the neighbour was not touched";

    mouse.move (host.left, { 36.0f, 36.0f });
    EXPECT_TRUE (host.left.isMouseOver());
    EXPECT_FALSE (host.right.isMouseOver());
}

TEST (GuiTestKit, PopupMenusCanBeListedAndDismissed)
{
    juce::Component target;
    target.setSize (100, 30);
    guitest::OnDesktop window (target, { 300, 300 });

    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "Load");
    menu.addSeparator();
    menu.addItem (2, "Delete", false);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [&] (int r) { result = r; });
    ASSERT_TRUE (guitest::PopupMenus::waitForMenu());
    // The separator and the disabled item are left out of the list, and pick refuses both a
    // disabled item and an unknown one.
    EXPECT_EQ (guitest::PopupMenus::itemTexts(), juce::StringArray ({ "Load" })) << "a disabled item cannot be chosen";
    EXPECT_FALSE (guitest::PopupMenus::pick ("Delete"));
    EXPECT_FALSE (guitest::PopupMenus::pick ("Nothing like this"));

    guitest::PopupMenus::dismissAll();
    EXPECT_FALSE (guitest::PopupMenus::isMenuOpen());
    EXPECT_TRUE (guitest::pumpUntil ([&] { return result == 0; })) << "a dismissed menu answers 0";
}

TEST (GuiTestKit, SnapshotsAreWrittenForLookingAt)
{
    juce::Component box;
    box.setSize (40, 20);
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    image.clear (image.getBounds(), juce::Colours::red);
    const auto file = guitest::saveSnapshot (image, "kit-snapshot");
    ASSERT_TRUE (file.existsAsFile());
    const auto back = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (back.getPixelAt (5, 5), juce::Colours::red);
    file.deleteFile();
}
