/*
 * Draws the instrument's controls, dialogs and tooltips in its own palette, on top of the default
 * look and feel it extends. setColourScheme must run before anything is painted, since every
 * method here reads colours through findColour, mostly accentColourId. Buttons, toggles and combo
 * boxes take their colour from widgetColour, so one control's colour drives both its outline and
 * its text. Menu and slider-bubble fonts follow getUiRatio through scaledFont. Tooltip sizing and
 * drawing both go through layoutTooltipText, which keeps the measured box and the drawn text in
 * step.
 */
#include "HalvardLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace
{
// Rounds the scaled size down before clamping; for example a ratio of 0.75 at 30 points gives
// 22.5, which becomes 22. The clamp keeps a zero or huge ratio from producing an unusable font
// height.
juce::Font scaledFont (double ratio, float points)
{
    return juce::Font (juce::jlimit (0.1f, 10000.0f, (float) std::floor (ratio * points)));
}
} // namespace

void HalvardLookAndFeel::setColourScheme()
{
    const juce::Colour accent (0xffebd351), lightGrey (0xffd3d3d3), gold (0xffe5cc84), menuGrey (0xff2a2a2a);
    // Each pair is applied in table order, so if an id appeared twice the later colour would win.
    // The accent is reused for the rack's own ids and for several framework ids, which keeps them
    // in step.
    const std::pair<int, juce::Colour> scheme[] = {
        { accentColourId, accent },
        { secondColourId, lightGrey },
        { modulationRingColourId, accent },
        { juce::AlertWindow::backgroundColourId, juce::Colour (0xff252426) },
        { juce::AlertWindow::textColourId, lightGrey },
        { juce::AlertWindow::outlineColourId, accent },
        { juce::ScrollBar::thumbColourId, accent },
        { juce::ScrollBar::backgroundColourId, juce::Colour (0x66ebd351) },
        { juce::TooltipWindow::backgroundColourId, menuGrey },
        { juce::TooltipWindow::textColourId, lightGrey },
        { juce::PopupMenu::backgroundColourId, menuGrey },
        { juce::PopupMenu::textColourId, lightGrey },
        { juce::PopupMenu::highlightedBackgroundColourId, gold },
        { juce::BubbleComponent::backgroundColourId, menuGrey },
        { juce::BubbleComponent::outlineColourId, juce::Colours::black },
        { juce::Slider::rotarySliderFillColourId, juce::Colour (0x80e5cc84) },
        { juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff808080) },
        { juce::TextButton::buttonColourId, juce::Colour (0xff808080) },
        { juce::TextButton::buttonOnColourId, accent },
        { juce::TextButton::textColourOnId, gold },
        { juce::ToggleButton::textColourId, juce::Colours::black },
        { juce::Label::textColourId, juce::Colour (0xccebd351) },
        { juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfffffff0) },
    };
    for (auto& [id, colour] : scheme)
        setColour (id, colour);
}

void HalvardLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    // The hover wash is painted first so that the outline is drawn on top of it; the pressed state
    // only changes the outline's shade.
    const auto colour = widgetColour (button);
    if (highlighted)
        drawHoverWash (g, button.getLocalBounds(), findColour (accentColourId));

    g.setColour (down ? darker (colour, 1.4f) : colour);
    // Reducing by one pixel keeps the two-pixel stroke, which is centred on the rectangle's edge,
    // inside the button's bounds.
    g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), 6.0f, 2.0f);
}

juce::Font HalvardLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Seven tenths of the height, capped at 30: a 40-pixel button gets 28, and a 50-pixel button
    // gets 30 instead of 35.
    return juce::Font (juce::jlimit (0.1f, 30.0f, (float) buttonHeight * 0.7f));
}

void HalvardLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto colour = widgetColour (button);
    if (down)
        colour = brighter (colour, 1.6f);
    else if (highlighted)
        colour = brighter (colour, 1.8f);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The indents mirror the framework's text-button layout. For a 100 by 40 button the font is
    // 28, fontHeight is 20, yIndent is 4, cornerSize is 20 and each unconnected side indents by
    // min(20, 2 + 10) = 12, which leaves 76 pixels of text width.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) button.getHeight() * 0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.7f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // On very narrow buttons the indents can use up the whole width, and then no text is drawn at
    // all.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void HalvardLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // A disabled toggle draws everything at half opacity.
    const auto fade = button.isEnabled() ? 1.0f : 0.5f;
    const auto colour = widgetColour (button).withMultipliedAlpha (fade);
    const auto box = button.getLocalBounds().toFloat().reduced (2.0f);

    auto textColour = colour;
    // When the toggle is on, the box is filled and the label switches to the toggle's text colour
    // so it stands out against the fill. When off, the box is only outlined and the label keeps
    // the widget colour.
    if (button.getToggleState())
    {
        g.setColour (colour);
        g.fillRoundedRectangle (box, 6.0f);
        textColour = button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (fade);
    }
    else
    {
        if (highlighted)
            drawHoverWash (g, button.getLocalBounds(), colour);
        g.setColour (colour);
        g.drawRoundedRectangle (box, 6.0f, 2.0f);
    }

    g.setColour (textColour);
    // The label is 80% of the height but never above 24 points.
    g.setFont (juce::jmin ((float) button.getHeight() * 0.8f, 24.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

juce::AlertWindow* HalvardLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3,
                                                          juce::MessageBoxIconType iconType, int numButtons,
                                                          juce::Component* associatedComponent)
{
    // The framework builds the window and its buttons first, and only then is the geometry
    // changed.
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                      associatedComponent);
    // Room for the thicker frame; the buttons move with it.
    const auto b = window->getBounds();
    // The window grows by 25 pixels on every side. Adding 25 to each button's x keeps it at the
    // same horizontal place on screen, and adding 40 to its y moves it 15 pixels lower than
    // before.
    window->setBounds (b.getX() - 25, b.getY() - 25, b.getWidth() + 50, b.getHeight() + 50);
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setTopLeftPosition (button->getX() + 25, button->getY() + 40);
    return window;
}

void HalvardLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& layout)
{
    constexpr float corner = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);

    // The body is clipped one pixel inside the frame, so its fill leaves the inner half of the
    // two-pixel outline showing.
    const auto body = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (body);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (body.toFloat(), corner);

    // The framework's icon and layout, in the house colour instead of its fixed red and teal.
    constexpr int iconWidth = 80;
    // The icon is at most 130 pixels and at most 20 more than the body's height. Dialogs with
    // extra components or more than two buttons also cap it at the text area's height plus 50.
    int iconSize = juce::jmin (iconWidth + 50, body.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);
    // A negative origin of one tenth of the size pushes the icon past the top-left corner, where
    // the body clip cuts it off: a 130-pixel icon starts at (-13, -13).
    const juce::Rectangle<float> iconArea ((float) (iconSize / -10), (float) (iconSize / -10), (float) iconSize, (float) iconSize);

    int iconSpace = 0;
    if (const auto type = alert.getAlertType(); type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        // Warnings get a rounded triangle with '!'; every other icon type gets a circle with 'i'
        // for info and '?' otherwise.
        juce::juce_wchar glyph = '?';
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            glyph = '!';
            icon.addTriangle (iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(), iconArea.getBottom(),
                              iconArea.getX(), iconArea.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            glyph = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconArea);
        }

        // The glyph is cut out of the shape, as the framework draws it.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ iconArea.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString (glyph),
                              iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(),
                              juce::Justification::centred, false);
        glyphs.createPath (icon);
        // With even-odd filling, the glyph's outline inside the shape becomes a hole instead of
        // being filled over.
        icon.setUsingNonZeroWinding (false);
        g.setColour (findColour (accentColourId).withAlpha (0.4f));
        g.fillPath (icon);
        // Text is moved right by a fixed 80 pixels whenever there is an icon, whatever iconSize
        // came to.
        iconSpace = iconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 pixels from the top, and its height leaves out the button row plus 20
    // pixels.
    const juce::Rectangle<int> textBounds (body.getX() + iconSpace, 30, body.getWidth(),
                                           body.getHeight() - getAlertWindowButtonHeight() - 20);
    layout.draw (g, textBounds.toFloat());
}

void HalvardLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                          double progress, const juce::String& text)
{
    // A square bar keeps the framework's own drawing; any other shape gets the rounded linear bar.
    if (width == height)
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, text);
    else
        drawLinearProgressBar (g, bar, width, height, progress);
}

void HalvardLookAndFeel::drawLinearProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                                double progress)
{
    // The check is written negated so that NaN is rejected along with values outside 0 to 1,
    // including negative ones. In those cases nothing is drawn.
    if (! (progress >= 0.0 && progress <= 1.0))
        return;

    // Clipping to a capsule with radius half the height, then filling a capsule of the same
    // radius, rounds both ends of the filled part. For example, 200 pixels wide at 0.25 progress
    // fills 50 pixels.
    const auto corner = (float) height * 0.5f;
    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);
    g.reduceClipRegion (clip);
    g.setColour (findColour (accentColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) (width * progress), (float) height, corner);
}

juce::CaretComponent* HalvardLookAndFeel::createCaretComponent (juce::Component* owner)
{
    auto* caret = new juce::CaretComponent (owner);
    // The caret takes the accent found on its owner or, through the inherit flag, on the owner's
    // parents. A null owner leaves the caret's default colour in place.
    if (owner != nullptr)
        caret->setColour (juce::CaretComponent::caretColourId, owner->findColour (accentColourId, true));
    return caret;
}

juce::Font HalvardLookAndFeel::getPopupMenuFont()
{
    return scaledFont (getUiRatio(), 30.0f);
}

void HalvardLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label covers the whole box with centred text, so no room is kept for a drop-down arrow.
    label.setColour (juce::Label::textColourId, widgetColour (box));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
}

void HalvardLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // Only the bar styles are drawn here; every other linear style uses the inherited background
    // and thumb drawing.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    auto c = findColour (accentColourId);
    // A disabled bar keeps its hue at half the saturation, and every bar is drawn at 80% of the
    // accent's alpha, so an alpha of 255 becomes 204.
    if (! slider.isEnabled())
        c = c.withSaturation (c.getSaturation() * 0.5f);
    c = c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (0.8f * c.getAlpha())));

    // A vertical bar fills from the value up to the bottom edge at y + height; a horizontal one
    // fills from x across to the value.
    const auto bar = style == juce::Slider::LinearBarVertical
                         ? juce::Rectangle<float> ((float) x, sliderPos, (float) width, (float) (y + height) - sliderPos)
                         : juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height);
    // The gradient runs from 0 to height in the slider's own coordinates, slightly lighter at the
    // top and darker at the bottom.
    g.setGradientFill (juce::ColourGradient (brighter (c, 1.08f), 0.0f, 0.0f, darker (c, 1.08f), 0.0f, (float) height, false));
    g.fillRect (bar);

    // A one-pixel line in a darker shade marks the value edge of the bar.
    g.setColour (darker (c, 1.2f));
    if (style == juce::Slider::LinearBarVertical)
        g.fillRect ((float) x, sliderPos, (float) width, 1.0f);
    else
        g.fillRect (sliderPos, (float) y, 1.0f, (float) height);
}

juce::Font HalvardLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return scaledFont (getUiRatio(), 26.0f).boldened();
}

juce::Font HalvardLookAndFeel::getTooltipFont() const
{
    // Unlike scaledFont this size is not rounded down: a ratio of 0.75 gives 19.5 points.
    return juce::Font (juce::jlimit (0.1f, 10000.0f, (float) (getUiRatio() * 26.0)));
}

juce::TextLayout HalvardLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getTooltipFont(), colour);

    juce::TextLayout layout;
    // The lines are balanced to a maximum width of 800 and centred, and the same layout is rebuilt
    // for measuring and for drawing.
    layout.createLayoutWithBalancedLineLengths (s, 800.0f);
    return layout;
}

juce::Rectangle<int> HalvardLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // The colour does not matter here, because this layout is only measured.
    const auto layout = layoutTooltipText (text, juce::Colours::black);
    // The layout gets 14 pixels of horizontal and 6 of vertical padding, and the box is capped at
    // the parent area's size.
    const auto w = juce::jmin (parentArea.getWidth(), (int) (layout.getWidth() + 14.0f));
    const auto h = juce::jmin (parentArea.getHeight(), (int) (layout.getHeight() + 6.0f));

    // The tooltip is placed on the side of the cursor facing the parent's centre. In a parent 1000
    // wide with the cursor at x 800 and a 200-wide tip, x is 800 - 212 = 588. With the cursor at x
    // 300, x is 324.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 16) : screenPos.y + 20;
    return { x, y, w, h };
}

void HalvardLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // A half-pixel inset with width and height reduced by one puts the one-pixel stroke exactly on
    // the inner pixel row.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}
