/*
 * Checks HalvardLookAndFeel as the processor builds it: palette colours, fonts and menu item
 * heights scaled by the state's "uiRatio" property, rotary slider styles, the progress bar fill,
 * tooltip placement, and how labels, alert icons and value bubbles are drawn. The fixture takes
 * both the look and feel and the properties from a live EditorSession. A change to "uiRatio"
 * therefore reaches the look and feel through the shared plugin state with no further call. Most
 * tests draw into a private image and count pixels by colour or alpha rather than comparing whole
 * pictures.
 */
#include "support/GuiTestKit.h"

#include "HalvardLookAndFeel.h"
#include "PluginProcessor.h"
#include "corvane_lib/parameters/PopupDisplayComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
class LookAndFeelTest : public ::testing::Test
{
protected:
    HalvardLookAndFeel& lookAndFeel()
    {
        // The processor creates the look and feel; it is cast to the concrete class to reach its
        // own members.
        auto* lf = dynamic_cast<HalvardLookAndFeel*> (session.processor().pluginState.lookAndFeel.get());
        EXPECT_NE (lf, nullptr);
        return *lf;
    }
    // This is the property set the look and feel reads "uiRatio" from.
    juce::NamedValueSet& properties() { return session.processor().pluginState.properties; }

    guitest::EditorSession session;
};
} // namespace

TEST_F (LookAndFeelTest, TheProcessorMakesItWithThePaletteAndTheState)
{
    auto& lf = lookAndFeel();
    EXPECT_EQ (lf.pluginState, &session.processor().pluginState);
    EXPECT_EQ (lf.findColour (corvane::QuillonDefaultLookAndFeel::accentColourId), juce::Colour (0xffebd351));
    EXPECT_EQ (lf.findColour (corvane::QuillonDefaultLookAndFeel::secondColourId), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffe5cc84));
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), juce::Colour (0xccebd351));

    juce::TextButton plain, second;
    // The "Colour2" property switches widgetColour from the accent to the second colour.
    second.getProperties().set ("Colour2", true);
    for (auto* b : { &plain, &second })
        b->setLookAndFeel (&lf);
    EXPECT_EQ (corvane::QuillonDefaultLookAndFeel::widgetColour (plain), juce::Colour (0xffebd351));
    EXPECT_EQ (corvane::QuillonDefaultLookAndFeel::widgetColour (second), juce::Colour (0xffd3d3d3));
    for (auto* b : { &plain, &second })
        b->setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, FontsOfSeparateWindowsFollowTheScaleRatio)
{
    auto& lf = lookAndFeel();
    juce::Slider slider;

    // Font sizes scale linearly with the ratio: menu 30 and bubble 26 at ratio 1. Item heights do
    // not: 1.5 gives 40, not 54, and 0.75 gives 26, not 27. At 0.75 the bubble expects 19 where 26
    // × 0.75 is 19.5.
    struct Case { juce::var ratio; float menuFont; int itemHeight; float bubbleFont; float tooltipFont; };
    const Case cases[] = {
        { 0.5, 15.0f, 18, 13.0f, 13.0f },
        { 1.5, 45.0f, 40, 39.0f, 39.0f },
        { 1.0, 30.0f, 36, 26.0f, 26.0f },
        { 0.75, 22.0f, 26, 19.0f, 19.5f },
        // Anything that is not a positive number counts as 1.
        { juce::var(), 30.0f, 36, 26.0f, 26.0f },
        { "abc", 30.0f, 36, 26.0f, 26.0f },
        { 0, 30.0f, 36, 26.0f, 26.0f },
        { -2.0, 30.0f, 36, 26.0f, 26.0f },
        { std::nan (""), 30.0f, 36, 26.0f, 26.0f },
    };
    int caseNumber = 0;
    for (auto& c : cases)
    {
        // A void ratio removes the property, so the path where the key is missing is tested too.
        if (c.ratio.isVoid())
            properties().remove ("uiRatio");
        else
            properties().set ("uiRatio", c.ratio);
        // By position: the framework's text form of a NaN converts it to an integer (UB).
        SCOPED_TRACE ("uiRatio case " + juce::String (caseNumber++));

        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), c.menuFont);
        int w = 0, h = 0;
        // "Init" is measured as a normal item with no standard height given (-1).
        lf.getIdealPopupMenuItemSize ("Init", false, -1, w, h);
        EXPECT_EQ (h, c.itemHeight);
        EXPECT_FLOAT_EQ (lf.getSliderPopupFont (slider).getHeight(), c.bubbleFont);
        EXPECT_TRUE (lf.getSliderPopupFont (slider).isBold());
        // The tooltip is measured from laid-out text rather than from a font, so the check allows
        // 40 % either way.
        EXPECT_NEAR (lf.layoutTooltipText ("Tip", juce::Colours::black).getHeight(), c.tooltipFont, c.tooltipFont * 0.4f);
    }
}

TEST_F (LookAndFeelTest, ARealPopupMenuUsesTheScaledItemHeight)
{
    auto& lf = lookAndFeel();
    juce::Component target;
    target.setSize (100, 30);
    // The target lives in a 400 × 400 desktop window, so the menu opens as a real window with real
    // items.
    guitest::OnDesktop window (target, { 400, 400 });

    for (auto [ratio, height] : { std::pair (1.5, 40), std::pair (0.5, 18) })
    {
        properties().set ("uiRatio", ratio);
        juce::PopupMenu menu;
        menu.setLookAndFeel (&lf);
        menu.addItem (1, "Save");
        menu.addItem (2, "Rename");
        int chosen = -1;
        // The menu opens asynchronously; its result arrives through the callback, which fills in
        // chosen.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [&] (int r) { chosen = r; });
        ASSERT_TRUE (guitest::PopupMenus::waitForMenu());
        EXPECT_EQ (guitest::PopupMenus::itemTexts(), juce::StringArray ({ "Save", "Rename" }));
        auto* item = guitest::PopupMenus::findItem ("Rename");
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->getHeight(), height) << "uiRatio " << ratio;
        // Picking "Rename" must return its item id, 2, through the async callback.
        ASSERT_TRUE (guitest::PopupMenus::pick ("Rename"));
        EXPECT_TRUE (guitest::pumpUntil ([&] { return chosen == 2; }));
        // Closes any menus still open, so the next ratio starts with none on screen.
        guitest::PopupMenus::dismissAll();
    }
}

TEST_F (LookAndFeelTest, RotarySliderStyles)
{
    auto& lf = lookAndFeel();
    // Draws one rotary slider over 1.2pi–2.8pi and counts warm pixels: opaque enough, with red
    // above blue by more than 60. The "uni" property selects the centred style.
    auto yellowPixels = [&] (int size, float proportion, bool uni, int minAlpha = 120)
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.getProperties().set ("uni", uni);
        slider.setSize (size, size);
        slider.setLookAndFeel (&lf);
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, size, size, proportion, juce::MathConstants<float>::pi * 1.2f,
                             juce::MathConstants<float>::pi * 2.8f, slider);
        slider.setLookAndFeel (nullptr);
        int n = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += p.getAlpha() > minAlpha && p.getRed() > p.getBlue() + 60 ? 1 : 0;
            }
        return n;
    };

    EXPECT_GT (yellowPixels (60, 0.5f, false), 200) << "pie style shows the value arc";
    // A centred slider draws its arc from the middle, so at 0.5 it has nothing to draw.
    EXPECT_EQ (yellowPixels (60, 0.5f, true), 0) << "a centred slider in the middle shows no arc";
    EXPECT_GT (yellowPixels (60, 0.8f, true), 50);
    // The 20-pixel style draws only a thin antialiased pointer, so the alpha threshold drops to
    // 10.
    EXPECT_GT (yellowPixels (20, 0.5f, false, 10), 5) << "the small style draws a pointer";
}

TEST_F (LookAndFeelTest, ProgressBarAndTooltipPlacement)
{
    auto& lf = lookAndFeel();
    double progress = 0.0;
    juce::ProgressBar bar (progress);

    // Counts pixels in the middle row that exactly match the accent colour. Each such pixel is one
    // filled column.
    auto accentColumns = [&] (double value)
    {
        juce::Image image (juce::Image::ARGB, 100, 10, true);
        juce::Graphics g (image);
        lf.drawProgressBar (g, bar, 100, 10, value, {});
        int n = 0;
        for (int x = 0; x < 100; ++x)
            n += image.getPixelAt (x, 5) == juce::Colour (0xffebd351) ? 1 : 0;
        return n;
    };
    // Values outside 0..1 draw no accent fill. 0.5 fills about half the 100 columns and 1.0 nearly
    // all, within 3.
    EXPECT_EQ (accentColumns (-1.0), 0);
    EXPECT_EQ (accentColumns (1.5), 0);
    EXPECT_NEAR (accentColumns (0.5), 50, 3);
    EXPECT_NEAR (accentColumns (1.0), 100, 3);

    const juce::Rectangle<int> screen (0, 0, 2560, 1600);
    // Near the bottom-right of the screen the tooltip is placed up and to the left of the point,
    // so it stays on screen.
    const auto nearCorner = lf.getTooltipBounds ("Import a Bank.", { 2500, 1550 }, screen);
    EXPECT_LT (nearCorner.getRight(), 2500);
    EXPECT_LT (nearCorner.getBottom(), 1550);
    const auto nearOrigin = lf.getTooltipBounds ("Import a Bank.", { 10, 10 }, screen);
    // Near the origin it opens 24 pixels right of and 20 below the point (10, 10).
    EXPECT_EQ (nearOrigin.getPosition(), juce::Point<int> (34, 30));
}

TEST_F (LookAndFeelTest, LabelsAlertIconsAndValueBubblesDrawInTheirOwnFontAndColours)
{
    auto& lf = lookAndFeel();
    const auto inkHeight = [] (const juce::Image& image)
    {
        // Finds the first and last rows with a pixel more than half opaque; their distance plus
        // one is the ink's height.
        int top = image.getHeight(), bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0x80)
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return bottom - top + 1;
    };

    // A label's own size, not the look and feel's one label size for all.
    std::map<float, int> heights;
    // The same "H" is drawn at three sizes. Its height must grow with each, which proves drawLabel
    // uses the label's own font.
    for (float points : { 14.0f, 28.0f, 40.0f })
    {
        juce::Label label ({}, "H");
        label.setLookAndFeel (&lf);
        label.setFont (juce::Font (points));
        label.setBounds (0, 0, 80, 60);
        juce::Image image (juce::Image::ARGB, 80, 60, true);
        juce::Graphics g (image);
        lf.drawLabel (g, label);
        heights[points] = inkHeight (image);
        label.setLookAndFeel (nullptr);
    }
    EXPECT_LT (heights[14.0f], heights[28.0f]);
    EXPECT_LT (heights[28.0f], heights[40.0f]);

    // The icon's glyph takes the house accent for every kind of box, never the framework's red or teal.
    for (auto type : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                       juce::MessageBoxIconType::QuestionIcon })
    {
        juce::AlertWindow alert ("Save...", "The sequence was not saved.", type);
        alert.setLookAndFeel (&lf);
        alert.setSize (400, 200);
        const auto image = guitest::snapshot (alert);
        alert.setLookAndFeel (nullptr);
        if (type == juce::MessageBoxIconType::WarningIcon)
            guitest::saveSnapshot (image, "alert-warning");
        int accentLike = 0, foreign = 0;
        // Only the top-left 100 × 100 area is scanned. Pixels that are saturated and bright enough
        // count as accent-like within 12° of hue 53, and as foreign otherwise.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto hue = c.getHue() * 360.0f;
                if (c.getSaturation() > 0.3f && c.getBrightness() > 0.2f)
                    ++(std::abs (hue - 53.0f) < 12.0f ? accentLike : foreign);
            }
        EXPECT_GT (accentLike, 500) << (int) type;
        EXPECT_EQ (foreign, 0) << (int) type;
    }

    // The value bubble writes in the tooltip text colour.
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    corvane::PopupDisplayComponent bubble (slider);
    bubble.setText ("-3.0 dB");
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g (image);
        // The bubble's content is painted straight into a 120 × 40 image, with no window involved.
        bubble.paintContent (g, 120, 40);
    }
    std::map<juce::uint32, int> inks;
    // Tallies each fully opaque colour. There must be at least 20 pixels in the tooltip text
    // colour and no other opaque colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 0xff)
                ++inks[c.getARGB()];
    EXPECT_GT (inks[lf.findColour (juce::TooltipWindow::textColourId).getARGB()], 20);
    EXPECT_EQ (inks.size(), 1u);
    slider.setLookAndFeel (nullptr);
}
