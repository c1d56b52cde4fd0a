/*
 * Drives the shared widget classes with real mouse input on the desktop and checks what they show
 * and report. ImageToggleButton must show one of its three images by state and hover, and it
 * toggles or not. ExoComboBox's hover arrows step without wrapping, ExoListBox handles right
 * clicks and hover, and CurveSlider's curve bends away from its chord. Colours are read from
 * component snapshots at the centre pixel, so each state needs an image of its own uniform colour.
 */
#include "support/GuiTestKit.h"

#include "HalvardLookAndFeel.h"
#include "corvane_lib/gui/CurveSlider.h"
#include "corvane_lib/gui/ExoComboBox.h"
#include "corvane_lib/gui/ExoListBox.h"
#include "corvane_lib/gui/ImageToggleButton.h"

#include <gtest/gtest.h>

namespace
{
// Uniform images mean the centre pixel shows the state's colour unmixed, however the button maps
// the image onto its bounds.
juce::Image solid (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), c);
    return image;
}

juce::Colour centreColour (juce::Component& c)
{
    // Renders the component off screen with its children and reads the pixel at its centre.
    return guitest::snapshot (c).getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
}
} // namespace

TEST (ImageToggleButtonTest, ShowsTheImageOfItsStateAndHover)
{
    // Three distinct opaque colours, so an exact comparison tells which image was drawn.
    const juce::Colour off (0xff102030), over (0xff405060), on (0xff708090);
    corvane::ImageToggleButton button;
    button.setSize (34, 32);
    button.setImages (solid (off), solid (over), solid (on));
    guitest::OnDesktop window (button);
    guitest::Mouse mouse;

    EXPECT_EQ (centreColour (button), off);
    // (17, 16) is the centre of the 34 by 32 button.
    mouse.move (button, { 17.0f, 16.0f });
    EXPECT_EQ (centreColour (button), over);
    mouse.down (button, { 17.0f, 16.0f });
    // While the button is held down it shows the off image, even with the mouse over it.
    EXPECT_EQ (centreColour (button), off) << "pressed shows the off image, not the hover one";
    mouse.up (button, { 17.0f, 16.0f });
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (centreColour (button), on);
    // Once toggled on, leaving keeps the on image, because hover only changes the off state's
    // picture.
    mouse.leave (button);
    EXPECT_EQ (centreColour (button), on);
}

TEST (ImageToggleButtonTest, PushButtonsDoNotToggleAndOnOffTextFollowsTheState)
{
    corvane::ImageToggleButton push, labelled;
    for (auto* b : { &push, &labelled })
        b->setSize (116, 44);
    // With toggling off, each click only fires onClick, so two clicks count 2 and the state stays
    // false.
    push.setClickingTogglesState (false);
    int pushClicks = 0;
    push.onClick = [&] { ++pushClicks; };
    // With onOffText set, the button text is "Off" before any click and follows the toggle state
    // after.
    labelled.onOffText = true;
    EXPECT_EQ (labelled.getButtonText(), "Off");

    // The second window is offset 200 pixels so the two buttons don't overlap on the desktop.
    guitest::OnDesktop w1 (push), w2 (labelled, { 200, 0 });
    guitest::Mouse mouse;
    mouse.click (push);
    mouse.click (push);
    EXPECT_EQ (pushClicks, 2);
    EXPECT_FALSE (push.getToggleState());

    mouse.click (labelled);
    EXPECT_TRUE (labelled.getToggleState());
    EXPECT_EQ (labelled.getButtonText(), "On");
    mouse.click (labelled);
    EXPECT_EQ (labelled.getButtonText(), "Off");
}

//==============================================================================
TEST (ExoComboBoxTest, ArrowsStepThroughItemsWithoutWrapping)
{
    HalvardLookAndFeel lookAndFeel;
    lookAndFeel.setColourScheme();
    corvane::ExoComboBox box (true);
    box.setLookAndFeel (&lookAndFeel);
    // Item IDs start at 10, so index 0 is "Arps" and the last index is "Keys".
    box.addItemList ({ "Arps", "Bass", "Keys" }, 10);
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    box.setSize (300, 40);
    guitest::OnDesktop window (box);
    guitest::Mouse mouse;

    auto press = [&] (bool next)
    {
        // The arrows show while the mouse is over the box: come in from outside each time, as
        // the previous change hid them.
        mouse.leave (box);
        mouse.move (box, { 150.0f, 20.0f });
        // The arrow is looked up after the hover so the visibility check sees its current state.
        auto* arrow = next ? box.getNextButton() : box.getPreviousButton();
        EXPECT_TRUE (arrow->isVisible());
        mouse.click (*arrow);
        // Waits 30 ms so the asynchronous change has reached the box before its text is read.
        guitest::pump (30); // the change arrives asynchronously
        return box.getText();
    };

    // Previous on the first item stays on "Arps", and next on "Keys" stays on "Keys" further down:
    // the ends don't wrap.
    EXPECT_EQ (press (false), "Arps");
    EXPECT_EQ (press (true), "Bass");
    EXPECT_EQ (press (true), "Keys");
    EXPECT_EQ (press (true), "Keys");
    EXPECT_EQ (press (false), "Bass");

    // Set from outside without a notification: the arrows still step from what is shown.
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    // Proves the arrows step from the shown index 0, not from the "Bass" selected before the
    // silent reset.
    EXPECT_EQ (press (false), "Arps");
    EXPECT_EQ (press (true), "Bass");

    mouse.leave (box);
    // The arrows hide only some time after the mouse leaves, so 150 ms are pumped before checking.
    guitest::pump (150);
    EXPECT_FALSE (box.getNextButton()->isVisible());
    // Detaches the local look-and-feel before the box and it are destroyed.
    box.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
struct RecordingModel : public juce::ListBoxModel
{
    // Six rows match the list height of 22 times 6, with each row 22 pixels high.
    int getNumRows() override { return 6; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { clicked.add (row); }
    void selectedRowsChanged (int row) override { selections.add (row); }
    // The row number in the tooltip lets the hover test prove which row component answered.
    juce::String getTooltipForRow (int row) override { return "Preset " + juce::String (row); }

    juce::Array<int> clicked, selections;
};

// Records the rows passed to ExoListBox's right-click hook so the test can compare them with the
// model's callbacks.
struct RightClickList : public corvane::ExoListBox
{
    using ExoListBox::ExoListBox;
    void rowRightClicked (int row) override { rightClicked.add (row); }
    juce::Array<int> rightClicked;
};
} // namespace

TEST (ExoListBoxTest, RightClickReportsTheRowAndKeepsTheSelection)
{
    RecordingModel model;
    RightClickList list ("presets", &model);
    list.setSize (200, 22 * 6);
    guitest::OnDesktop window (list);
    guitest::Mouse mouse;
    // The centre of row r is at y = 22r + 11, for example y = 77 for row 3.
    auto rowCentre = [] (int row) { return juce::Point<float> (100.0f, 22.0f * (float) row + 11.0f); };

    mouse.click (list, rowCentre (1));
    ASSERT_EQ (list.getSelectedRow(), 1);
    ASSERT_EQ (model.clicked, juce::Array<int> ({ 1 }));

    // A right click on another row leaves the selection on row 1 and reaches only rowRightClicked.
    mouse.click (list, rowCentre (3), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_EQ (list.rightClicked, juce::Array<int> ({ 3 }));
    EXPECT_EQ (model.clicked, juce::Array<int> ({ 1 })) << "the model hears nothing of a right click";
    // Row 1 was selected once, by the first left click, and the right clicks added no selection
    // change.
    EXPECT_EQ (model.selections, juce::Array<int> ({ 1 }));

    // Even on the selected row a right click selects nothing anew.
    mouse.click (list, rowCentre (1), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_EQ (list.rightClicked, juce::Array<int> ({ 3, 1 }));

    // A left click after the right clicks still selects normally.
    mouse.click (list, rowCentre (4));
    EXPECT_EQ (list.getSelectedRow(), 4);
}

TEST (ExoListBoxTest, TracksTheHoveredRowAndShowsTheModelsTooltip)
{
    RecordingModel model;
    corvane::ExoListBox list ("presets", &model);
    list.setSize (200, 22 * 6);
    guitest::OnDesktop window (list);
    guitest::Mouse mouse;

    EXPECT_EQ (list.hoveredRow, -1);
    // y = 49 lies in row 2, which spans 44 to 66; y = 115 below lies in row 5.
    mouse.move (list, { 50.0f, 22.0f * 2 + 5.0f });
    EXPECT_EQ (list.hoveredRow, 2);
    mouse.move (list, { 50.0f, 22.0f * 5 + 5.0f });
    EXPECT_EQ (list.hoveredRow, 5);

    // The component under the point is the row's own component, and its tooltip must come from the
    // model's getTooltipForRow.
    auto* under = list.getComponentAt (50, 22 * 5 + 5);
    auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (under);
    ASSERT_NE (tooltipClient, nullptr);
    EXPECT_EQ (tooltipClient->getTooltip(), "Preset 5");

    mouse.leave (list);
    // Leaving the list resets the hovered row to -1.
    EXPECT_EQ (list.hoveredRow, -1);
}

//==============================================================================
TEST (CurveSliderTest, MiddleValueIsStraightAndEndsBend)
{
    corvane::CurveSlider slider;
    slider.setRange (0.0, 1.0, 0.01);
    slider.setSize (56, 64);

    // Greatest distance of the curve's points from the straight line between its ends.
    auto bend = [&] (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        juce::Path path;
        slider.calculateCurve (path, 4.0f, 52.0f, 60.0f);
        const juce::Line<float> chord ({ 2.0f, 4.0f }, { 52.0f, 60.0f });
        float worst = 0.0f;
        for (juce::Path::Iterator it (path); it.next();)
        {
            juce::Point<float> nearest;
            worst = juce::jmax (worst, chord.getDistanceFromPoint ({ it.x1, it.y1 }, nearest));
        }
        return worst;
    };

    // At the middle value the curve lies within 0.01 pixels of the chord, while values near either
    // end bend it by more than 5 pixels.
    EXPECT_LT (bend (0.5), 0.01f);
    EXPECT_GT (bend (0.1), 5.0f);
    EXPECT_GT (bend (0.9), 5.0f);
}
