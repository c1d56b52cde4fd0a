/*
 * Supplies the shared look and feel. The constructor gives the accent, second and modulation-ring
 * IDs, and several stock JUCE colour IDs, one gold colour. The static helpers let widgets pick
 * their colour, paint a hover wash and shift colours towards white or black. The overrides draw
 * bubbles, popup menus, labels, rotary sliders and the corner resizer, while combo boxes draw
 * nothing here. getUiRatio reads the editor scale from the attached PluginState, and
 * drawCornerResizer stores it in scale on each repaint, so pluginState must be set for that value
 * to be anything but 1.
 */
#include "QuillonDefaultLookAndFeel.h"

#include "corvane_lib/parameters/PluginState.h"

#include <cmath>

namespace corvane
{
QuillonDefaultLookAndFeel::QuillonDefaultLookAndFeel()
{
    const juce::Colour gold (0xffe5cc84);
    // All six IDs get one colour, so the second colour and menu highlights match the accent until
    // a component sets its own.
    for (int id : { (int) accentColourId, (int) secondColourId, (int) modulationRingColourId,
                    (int) juce::PopupMenu::highlightedBackgroundColourId, (int) juce::TextButton::buttonOnColourId,
                    (int) juce::TextButton::textColourOnId })
        setColour (id, gold);

    setColour (juce::Slider::rotarySliderFillColourId, gold.withAlpha ((juce::uint8) 0x80));
    setColour (juce::Label::textColourId, gold.withAlpha ((juce::uint8) 0xcc));
    // contrasting lifts black a little towards white, giving the dark grey shared by alert and
    // tooltip backgrounds.
    const auto shade = juce::Colours::black.contrasting (0.2f);
    setColour (juce::AlertWindow::backgroundColourId, shade);
    setColour (juce::TooltipWindow::backgroundColourId, shade);
    setColour (juce::AlertWindow::outlineColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::ScrollBar::thumbColourId, gold);
    setColour (juce::ScrollBar::backgroundColourId, gold.withAlpha ((juce::uint8) 0x66));
}

int QuillonDefaultLookAndFeel::widgetColourId (const juce::Component& c)
{
    // secondColourId is declared one above accentColourId, so adding 1 for a truthy "Colour2"
    // property selects it; a missing property reads as false.
    return accentColourId + ((bool) c.getProperties()["Colour2"] ? 1 : 0);
}

juce::Colour QuillonDefaultLookAndFeel::widgetColour (const juce::Component& c)
{
    // Searches up the parent chain, so a colour set on a parent reaches its children.
    return c.findColour (widgetColourId (c), true);
}

void QuillonDefaultLookAndFeel::drawHoverWash (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    const auto w = area.getWidth(), h = area.getHeight();
    // A radial gradient from the area's centre, in a translucent copy of the colour, fading to
    // fully transparent at the point 90% across and 80% down.
    juce::ColourGradient wash (colour.withAlpha ((juce::uint8) 0x66), (float) (area.getX() + w / 2), (float) (area.getY() + h / 2),
                               juce::Colours::white.withAlpha (0.0f), (float) area.getX() + 0.9f * (float) w,
                               (float) area.getY() + 0.8f * (float) h, true);
    g.setGradientFill (wash);
    g.fillAll();
}

juce::Colour QuillonDefaultLookAndFeel::brighter (juce::Colour c, float divisor)
{
    // Worked through: channel 135 with divisor 1.2 gives 255 - 120 / 1.2 = 155; a divisor of 1
    // leaves the channel unchanged, and jlimit keeps every result within 0 to 255.
    auto up = [divisor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (255.0f - v) / divisor)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

juce::Colour QuillonDefaultLookAndFeel::darker (juce::Colour c, float divisor)
{
    // Channel 200 with divisor 1.4 gives 142.86, truncated to 142.
    auto down = [divisor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v / divisor)); };
    return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
}

double QuillonDefaultLookAndFeel::getUiRatio() const
{
    if (pluginState == nullptr)
        return 1.0;

    // A missing state or a missing property both fall back to 1.
    const auto* v = pluginState->properties.getVarPointer ("uiRatio");
    if (v == nullptr)
        return 1.0;

    double ratio = 0.0;
    // Numbers and bools convert directly, so true reads as 1 and false as 0, which the final check
    // turns into 1.
    if (v->isDouble() || v->isInt() || v->isInt64() || v->isBool())
        ratio = (double) *v;
    else if (v->isString())
    {
        // Only a whole number reads as one: "abc" would otherwise become 0.
        const auto text = v->toString().trim();
        // Any character other than digits, point, sign or exponent rejects the text: "1.5" gives
        // 1.5, while "150%" leaves ratio at 0 and so ends as 1.
        if (text.isNotEmpty() && text.containsOnly ("0123456789.+-eE"))
            ratio = text.getDoubleValue();
    }
    // NaN, infinities, zero and negative values all become 1.
    return std::isfinite (ratio) && ratio > 0.0 ? ratio : 1.0;
}

void QuillonDefaultLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& comp, const juce::Point<float>& tip,
                                            const juce::Rectangle<float>& body)
{
    // The corner radius is capped at 20 and at a fifth of each side: a 60 by 30 body gets 6.
    const auto corner = juce::jmin (20.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);
    juce::Path p;
    // The maximum area is the body widened to include a 1-pixel box at the tip, so the arrow can
    // reach outside the body.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, corner,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));
    g.setColour (comp.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (comp.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

void QuillonDefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                   bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                   const juce::String& text, const juce::String& shortcutKeyText,
                                                   const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // A separator is two 1-pixel lines at the row's middle, dark then light, and nothing else is
    // drawn.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    if (isHighlighted)
    {
        const auto accent = findColour (accentColourId);
        g.setColour (accent);
        g.fillRect (r);
        // The text turns black on a bright accent and white on a dark one, so it stays readable on
        // the filled highlight.
        g.setColour (accent.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white);
    }
    else
    {
        g.setColour (textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId));
    }

    // Dims whichever colour was chosen above, the highlight text included.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // Keeps the text inside the row: a 26-pixel row caps the font at 20.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // A left column 5/4 of the row height is reserved even without an icon or tick, so all item
    // texts line up; a 24-pixel row gives a 30-pixel column.
    const auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (3).toFloat();
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow is 60% of the font ascent tall and 60% of that wide, pointing right from the
        // strip taken off the right edge.
        const auto arrowH = 0.6f * font.getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();
        juce::Path p;
        p.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath (p);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto f2 = font;
        // The shortcut uses a smaller, slightly narrowed font and is right-aligned in the same
        // rectangle as the item text.
        f2.setHeight (f2.getHeight() * 0.75f);
        f2.setHorizontalScale (0.95f);
        g.setFont (f2);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void QuillonDefaultLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                            const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Inset 12 pixels from the left and aligned to the bottom of the upper 80% of the area, which
    // leaves a gap below the header.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

void QuillonDefaultLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth,
                                                           int& idealHeight)
{
    const auto font = getPopupMenuFont();
    // Height is 1.2 times the font height, kept between 18 and 40: a 15-pixel font gives 18.
    idealHeight = juce::jlimit (18, 40, juce::roundToInt (font.getHeight() * 1.2f));
    // Two row heights are added to the text width, leaving room for the icon column and the
    // submenu arrow.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

void QuillonDefaultLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // The combo box widget draws its own text, arrows and outline.
}

juce::Label* QuillonDefaultLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // An empty label with no name or text; the combo box takes ownership of it.
    return new juce::Label ({}, {});
}

void QuillonDefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label is being edited its editor shows the text, so drawing it here too would
    // double it.
    if (label.isBeingEdited())
        return;

    // Each label keeps the size it was given; the look and feel's label font only sizes the editor
    // a label opens for typing.
    const auto font = label.getFont();
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // Allows as many lines as whole font heights fit, with at least one: a 40-pixel area with a
    // 15-pixel font allows 2.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void QuillonDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                                  float startAngle, float endAngle, juce::Slider& slider)
{
    // With the "uni" property the value arc grows from the middle of the sweep instead of from its
    // start.
    const bool unipolarFromMiddle = (bool) slider.getProperties()["uni"];
    const auto span = endAngle - startAngle;
    const auto arcStart = unipolarFromMiddle ? startAngle + 0.5f * span : startAngle;
    // Example: with a sweep from -2.4 to 2.4 radians and proportion 0.25, the arc runs from 0 to
    // -1.2 when it starts at the middle, and from -2.4 to -1.2 otherwise.
    const auto angle = unipolarFromMiddle ? arcStart + (proportion - 0.5f) * span : startAngle + proportion * span;

    // A five-pixel margin: a 30-pixel-square slider gets radius 10, which takes the small drawing
    // below.
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 5);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const bool enabled = slider.isEnabled();
    const bool hot = enabled && (slider.isMouseOverOrDragging());
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const juce::Colour disabledGrey (0x80808080);

    if (radius > 10.0f)
    {
        const auto bright = brighter (fill, 1.2f);
        // The alpha is full while the slider is hovered or dragged, and 204 otherwise.
        g.setColour (enabled ? bright.withAlpha ((juce::uint8) (hot ? 255 : juce::roundToInt (0.8 * 255))) : disabledGrey);
        juce::Path value;
        // jmin and jmax order the angles, so an arc left of the middle still forms a valid
        // segment; 0.7 leaves an inner hole at 70% of the radius.
        value.addPieSegment (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f,
                             juce::jmin (arcStart, angle), juce::jmax (arcStart, angle), 0.7f);
        // Skipped when the value sits exactly at the arc's start, where the segment would be
        // empty.
        if (angle != arcStart)
            g.fillPath (value);

        juce::Path whole;
        whole.addPieSegment (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f, startAngle, endAngle, 0.7f);
        whole.closeSubPath();
        // The full track goes over the value as a faint fill, then an outline whose width tells
        // disabled, normal and hovered apart.
        g.setColour (bright.withAlpha ((juce::uint8) 0x1a));
        g.fillPath (whole);
        g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId) : disabledGrey);
        g.strokePath (whole, juce::PathStrokeType (! enabled ? 0.3f : (hot ? 2.0f : 1.2f)));
    }
    else
    {
        // Small knobs draw a ring at 80% of the radius with a pointer from the centre, built
        // around the origin, then rotated by the value angle and moved to the centre.
        g.setColour (enabled ? fill.withAlpha ((juce::uint8) (hot ? 255 : juce::roundToInt (0.8 * 255))) : disabledGrey);
        juce::Path p;
        juce::Path ring;
        ring.addEllipse (-0.8f * radius, -0.8f * radius, 1.6f * radius, 1.6f * radius);
        juce::PathStrokeType (0.1f * radius).createStrokedPath (p, ring);
        p.addLineSegment ({ 0.0f, 0.0f, 0.0f, -0.8f * radius }, 0.2f * radius);
        g.fillPath (p, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }
}

void QuillonDefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Refreshes the stored scale each time the resizer repaints.
    scale = getUiRatio();
    g.setColour (isMouseOver || isMouseDragging ? findColour (accentColourId) : juce::Colour (0xff555555));
    const auto thickness = 0.1f * (float) juce::jmin (w, h);
    // Four parallel diagonals run from the bottom edge to the right edge, moving towards the
    // corner as i grows; thickness is a tenth of the smaller side, 2 pixels for a 20 by 20
    // resizer.
    for (float i : { 0.0f, 0.3f, 0.6f, 0.9f })
        g.drawLine ((float) w * i, (float) h + 1.0f, (float) w + 1.0f, (float) h * i, thickness);
}

} // namespace corvane
