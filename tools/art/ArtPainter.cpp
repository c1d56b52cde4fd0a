/*
 * Paints the editor's bitmap assets and two overview images. draw takes one asset and paints each
 * of its frames into a strip image at ArtManifest::storedScale, working in design units and
 * choosing a routine by the asset's drawing kind. The frame index becomes a 0-to-1 value for knobs
 * and meters, or a State clamped to 0–2 for buttons. A background asset instead gets panels,
 * section titles, control wells and captions placed from MainLayout's tables. loadFonts must
 * succeed before anything with text is drawn, because every caption uses the loaded typefaces.
 * preview assembles a window mock-up from rendered images, and contactSheet lays out sample frames
 * of every asset in rows.
 */
#include "ArtPainter.h"

#include <cmath>

namespace art
{
namespace
{
namespace palette
{
const juce::Colour background (0xff323e44);
const juce::Colour accent (0xffebd351);
const juce::Colour second (0xffd3d3d3);
const juce::Colour panelFill (0xff2a3439);
const juce::Colour panelEdge (0xff1c2428);
const juce::Colour well (0xff1f272b);
const juce::Colour ink (0xff161c1f);
const juce::Colour dim (0xff7d8b92);
const juce::Colour hot (0xffe8643c);
} // namespace palette

constexpr float pi = juce::MathConstants<float>::pi;
// Angles are in radians, clockwise from 12 o'clock as the graphics library measures them. The
// travel spans 1.6π, and its midpoint 2π points straight up, which is where bipolar knobs start.
constexpr float arcStart = pi * 1.2f, arcEnd = pi * 2.8f; // the sliders' rotary travel

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

// Returns nullptr when the file is missing, unreadable or empty, so loadFonts can report the
// failure.
juce::Typeface::Ptr loadTypeface (const juce::String& fileName)
{
    const juce::File file ("/usr/share/fonts/truetype/dejavu/" + fileName);
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

bool Painter::loadFonts()
{
    regular = loadTypeface ("DejaVuSans.ttf");
    bold = loadTypeface ("DejaVuSans-Bold.ttf");
    condensedBold = loadTypeface ("DejaVuSansCondensed-Bold.ttf");
    // True only if all three typefaces loaded.
    return regular != nullptr && bold != nullptr && condensedBold != nullptr;
}

juce::Font Painter::sans (float height, bool isBold) const
{
    return juce::Font (isBold ? bold : regular).withHeight (height);
}

juce::Font Painter::condensed (float height) const
{
    return juce::Font (condensedBold).withHeight (height);
}

//==============================================================================
juce::Image Painter::draw (const Asset& a)
{
    using L = ArtManifest::Layout;
    using D = ArtManifest::Drawing;
    // Assets are described in design units and stored at this scale; each frame is drawn in design
    // units under a scaling transform.
    const auto s = (float) ArtManifest::storedScale;
    // The final true clears the image to transparent, so frames only cover what they paint.
    juce::Image image (juce::Image::ARGB, a.storedWidth(), a.storedHeight(), true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto w = (float) a.width, h = (float) a.height;
    for (int frame = 0; frame < a.frames; ++frame)
    {
        // Restores the transform and clip after each frame, so offsets and clips do not pile up
        // from one frame to the next.
        juce::Graphics::ScopedSaveState save (g);
        // Horizontal strips step right by one frame width, single assets draw every frame at the
        // origin, and every other layout stacks frames downward.
        const auto offset = a.layout == L::horizontal ? juce::Point<float> ((float) frame * w, 0.0f)
                          : a.layout == L::single     ? juce::Point<float>()
                                                      : juce::Point<float> (0.0f, (float) frame * h);
        // The offset is in design units and is scaled afterward. Frame 3 of a 50-unit-wide
        // horizontal strip at scale 2 lands at pixel x 300.
        g.addTransform (juce::AffineTransform::translation (offset).scaled (s));
        // Clips to one frame's cell, so strokes and glows cannot bleed into the neighbouring
        // frame.
        g.reduceClipRegion (juce::Rectangle<float> (w, h).getSmallestIntegerContainer());
        // With 101 frames, frame 50 gives 0.5; a single-frame asset always gets 0.
        const auto proportion = a.frames > 1 ? (float) frame / (float) (a.frames - 1) : 0.0f;
        // Frames past the first three all draw as the last state.
        const auto state = (State) juce::jlimit (0, 2, frame);

        switch (a.drawing)
        {
            case D::knobA: case D::knobB: case D::knobSmall: case D::knobBipolar: case D::knobEnvelope:
                knob (g, w, proportion, a.drawing); break;
            case D::meterOutput: meter (g, w, h, proportion, false); break;
            case D::meterReduction: meter (g, w, h, proportion, true); break;
            case D::toggleSmall: case D::rackPower: toggleSmall (g, w, h, state); break;
            case D::toggleWide: toggleWide (g, w, h, state, a.caption); break;
            case D::toggleVelocity: toggleVelocity (g, w, h, state, a.caption); break;
            case D::pushButton: pushButton (g, w, h, state, a.caption); break;
            case D::onOffSwitch: pushButton (g, w, h, state, state == on ? "ON" : "OFF"); break;
            case D::tab: tab (g, w, h, state, a.caption); break;
            case D::rackUp: arrow (g, w, h, state, true); break;
            case D::rackDown: arrow (g, w, h, state, false); break;
            case D::background: break;
            // Draws only a panel whose name matches the asset; with no match the frame stays
            // transparent.
            case D::rackPanel:
                for (auto& p : ArtManifest::rackPanels())
                    if (p.name == a.name)
                        rackPanel (g, p);
                break;
            case D::logo: logo (g, { w, h }); break;
            case D::favourite: favourite (g, w, h); break;
        }
    }

    // Painted once after the loop, at the full image size in pixels, so the gradient spans the
    // stored height. The scale is applied only afterward, for the design-unit layout in
    // background().
    if (a.drawing == D::background)
    {
        g.fillAll (palette::background);
        juce::ColourGradient shade (juce::Colour (0xff384650), 0.0f, 0.0f, juce::Colour (0xff283237), 0.0f,
                                    (float) image.getHeight(), false);
        g.setGradientFill (shade);
        g.fillAll();
        g.addTransform (juce::AffineTransform::scale (s));
        background (g);
    }
    return image;
}

//==============================================================================
void Painter::knob (juce::Graphics& g, float size, float p, ArtManifest::Drawing kind)
{
    using D = ArtManifest::Drawing;
    const bool isB = kind == D::knobB;
    const auto valueColour = isB ? palette::second : palette::accent;
    const juce::Point<float> c (size * 0.5f, size * 0.5f);
    // For a 60-unit knob, track is 5.1 and arcRadius is 29 − 2.55 = 26.45, so the stroke's outer
    // edge stays inside the cell.
    const auto R = size * 0.5f - 1.0f;
    const auto track = juce::jmax (2.0f, size * 0.085f);
    const auto arcRadius = R - track * 0.5f;
    // A value of 0 points at arcStart, 1 at arcEnd, and 0.5 straight up at 2π.
    const auto angle = arcStart + p * (arcEnd - arcStart);

    // Value track: the whole travel dim, the set part bright, so the position reads at any size.
    juce::Path travel;
    travel.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, arcStart, arcEnd, true);
    g.setColour (palette::well);
    g.strokePath (travel, juce::PathStrokeType (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Bipolar knobs fill from the top centre toward the value; all other kinds fill from the start
    // of travel.
    const auto from = kind == D::knobBipolar ? (arcStart + arcEnd) * 0.5f : arcStart;
    // Skips the value arc when it would be about zero length, such as a bipolar knob at centre or
    // any knob at 0.
    if (std::abs (angle - from) > 0.001f)
    {
        juce::Path value;
        // Ordering the two angles lets a bipolar value left of centre draw from the value up to
        // the centre.
        value.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (valueColour.withAlpha (0.25f));
        // A wide translucent stroke under the solid one gives the value arc a glow.
        g.strokePath (value, juce::PathStrokeType (track * 1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (valueColour);
        g.strokePath (value, juce::PathStrokeType (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Body: a turned cap lit from the upper left, with a shadow below.
    const auto bodyR = R - track - juce::jmax (1.5f, size * 0.05f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The shadow is offset down and slightly enlarged, so it shows below the cap.
    g.fillEllipse (juce::Rectangle<float> (bodyR * 2.0f, bodyR * 2.0f).withCentre (c.translated (0.0f, size * 0.03f)).expanded (size * 0.02f));
    juce::ColourGradient cap (juce::Colour (0xff55656d), c.x - bodyR * 0.6f, c.y - bodyR * 0.8f,
                              juce::Colour (0xff20292d), c.x + bodyR * 0.5f, c.y + bodyR, true);
    g.setGradientFill (cap);
    g.fillEllipse (juce::Rectangle<float> (bodyR * 2.0f, bodyR * 2.0f).withCentre (c));
    g.setColour (juce::Colour (0x30ffffff));
    g.drawEllipse (juce::Rectangle<float> (bodyR * 2.0f, bodyR * 2.0f).withCentre (c).reduced (0.5f), juce::jmax (0.6f, size * 0.015f));
    const auto innerR = bodyR * 0.72f;
    juce::ColourGradient face (juce::Colour (0xff3d4a51), c.x, c.y - innerR, juce::Colour (0xff2c363b), c.x, c.y + innerR, false);
    g.setGradientFill (face);
    g.fillEllipse (juce::Rectangle<float> (innerR * 2.0f, innerR * 2.0f).withCentre (c));

    // Pointer from near the centre to the rim.
    const auto pointerWidth = juce::jmax (1.6f, size * 0.055f);
    // The pointer runs from 28% to 95% of the cap radius along the value angle.
    const auto inner = polar (c, bodyR * 0.28f, angle), outer = polar (c, bodyR * 0.95f, angle);
    g.setColour (palette::ink.withAlpha (0.8f));
    // A darker, wider copy offset downward acts as the pointer's shadow.
    g.drawLine ({ inner.translated (0.0f, size * 0.015f), outer.translated (0.0f, size * 0.015f) }, pointerWidth * 1.6f);
    g.setColour (isB ? juce::Colours::white : palette::accent.brighter (0.2f));
    juce::Path pointer;
    pointer.addLineSegment ({ inner, outer }, pointerWidth);
    // A thin rounded stroke round the segment's outline softens its ends before the fill.
    g.strokePath (pointer, juce::PathStrokeType (pointerWidth * 0.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (pointer);
}

void Painter::meter (juce::Graphics& g, float w, float h, float level, bool fromTop)
{
    const auto slot = juce::Rectangle<float> (w, h).reduced (1.5f, 1.0f);
    g.setColour (palette::ink);
    g.fillRoundedRectangle (slot, 3.0f);
    g.setColour (juce::Colour (0x18ffffff));
    g.drawRoundedRectangle (slot, 3.0f, 0.8f);

    // Gain-reduction meters use 12 segments and level meters 28.
    const int segments = fromTop ? 12 : 28;
    const auto area = slot.reduced (2.5f, 3.0f);
    const auto pitch = area.getHeight() / (float) segments;
    // A level of 0.5 lights round(14.0) = 14 of 28 segments.
    const int lit = juce::roundToInt (level * (float) segments);
    for (int i = 0; i < segments; ++i)
    {
        // i counts from where the bar starts: the bottom for levels, the top for reduction.
        const auto y = fromTop ? area.getY() + (float) i * pitch : area.getBottom() - (float) (i + 1) * pitch;
        const auto segment = juce::Rectangle<float> (area.getX(), y + 0.6f, area.getWidth(), pitch - 1.2f);
        const auto position = (float) i / (float) (segments - 1);
        // Level colours depend on height: with 28 segments, position is i/27, so segments 24–27
        // are hot, 17–23 accent and the rest a pale blend. Reduction meters use one colour
        // throughout.
        auto colour = fromTop ? palette::hot.interpolatedWith (palette::accent, 0.35f)
                    : position > 0.88f ? palette::hot
                    : position > 0.62f ? palette::accent
                                       : palette::second.interpolatedWith (palette::accent, 0.2f);
        if (i < lit)
        {
            g.setColour (colour.withAlpha (0.25f));
            g.fillRoundedRectangle (segment.expanded (1.0f, 0.6f), 1.5f);
            g.setColour (colour);
        }
        else
        {
            // Unlit segments keep a faded version of their own colour, so the scale's colours
            // still show when dark.
            g.setColour (colour.withMultipliedSaturation (0.3f).withMultipliedBrightness (0.28f));
        }
        g.fillRoundedRectangle (segment, 1.0f);
    }
}

void Painter::powerGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
{
    const auto c = area.getCentre();
    const auto r = area.getWidth() * 0.5f;
    juce::Path ring;
    // The ring runs from 0.22π to 1.78π, leaving its gap at the top for the bar.
    ring.addCentredArc (c.x, c.y, r, r, 0.0f, 0.22f * pi, 1.78f * pi, true);
    juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour);
    g.strokePath (ring, stroke);
    juce::Path bar;
    // The bar runs from above the ring down to just above its centre, through the gap.
    bar.startNewSubPath (c.x, c.y - r * 1.25f);
    bar.lineTo (c.x, c.y - r * 0.15f);
    g.strokePath (bar, stroke);
}

void Painter::toggleSmall (juce::Graphics& g, float w, float h, State state)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (3.0f);
    const auto corner = 6.0f;
    // The on state gets a glow, a lit fill and a dark glyph, then returns, skipping the outline
    // drawn for the other states.
    if (state == on)
    {
        g.setColour (palette::accent.withAlpha (0.22f));
        g.fillRoundedRectangle (body.expanded (2.0f), corner + 2.0f);
        juce::ColourGradient lit (palette::accent.brighter (0.25f), 0.0f, body.getY(), palette::accent.darker (0.25f), 0.0f,
                                  body.getBottom(), false);
        g.setGradientFill (lit);
        g.fillRoundedRectangle (body, corner);
        powerGlyph (g, body.withSizeKeepingCentre (12.0f, 12.0f).translated (0.0f, 1.0f), palette::ink, 2.2f);
        return;
    }

    g.setColour (palette::ink);
    g.fillRoundedRectangle (body, corner);
    g.setColour (state == over ? palette::second : juce::Colour (0xff55636a));
    g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.2f);
    powerGlyph (g, body.withSizeKeepingCentre (12.0f, 12.0f).translated (0.0f, 1.0f),
                state == over ? palette::second : palette::dim, 2.0f);
}

void Painter::toggleWide (juce::Graphics& g, float w, float h, State state, const juce::String& text)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (3.0f, 4.0f);
    // A corner radius of half the height makes the body a pill.
    const auto corner = body.getHeight() * 0.5f;
    g.setColour (state == on ? juce::Colour (0xff3a474e) : palette::ink);
    g.fillRoundedRectangle (body, corner);
    g.setColour (state == on ? palette::accent : state == over ? palette::second : juce::Colour (0xff4c5a61));
    g.drawRoundedRectangle (body.reduced (0.5f), corner, state == on ? 1.5f : 1.1f);

    // The lamp: a hollow ring when off, a lit disc with a halo when on.
    const auto lamp = juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ body.getX() + corner + 2.0f, body.getCentreY() });
    if (state == on)
    {
        g.setColour (palette::accent.withAlpha (0.3f));
        g.fillEllipse (lamp.expanded (3.5f));
        g.setColour (palette::accent);
        g.fillEllipse (lamp);
    }
    else
    {
        g.setColour (state == over ? palette::second : palette::dim);
        g.drawEllipse (lamp.reduced (0.8f), 1.6f);
    }

    const auto textArea = body.withLeft (lamp.getRight() + 10.0f).withTrimmedRight (12.0f);
    caption (g, text, textArea, state == on ? juce::Colours::white : state == over ? palette::second : palette::dim, 19.0f,
             juce::Justification::centredLeft);
}

void Painter::toggleVelocity (juce::Graphics& g, float w, float h, State state, const juce::String& text)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (3.0f);
    const auto corner = 8.0f;
    g.setColour (state == on ? juce::Colour (0xff3a474e) : palette::ink);
    g.fillRoundedRectangle (body, corner);
    g.setColour (state == on ? palette::accent : state == over ? palette::second : juce::Colour (0xff4c5a61));
    g.drawRoundedRectangle (body.reduced (0.5f), corner, state == on ? 1.6f : 1.1f);

    // Four rising bars: filled when on, outlined when off.
    const auto bars = body.reduced (12.0f, 10.0f).withTrimmedBottom (14.0f);
    const auto barW = bars.getWidth() / 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Heights step from 35% to 100% of the bar area in thirds: i = 0 gives 0.35 and i = 3
        // gives 1.0.
        const auto barH = bars.getHeight() * (0.35f + 0.65f * (float) i / 3.0f);
        const juce::Rectangle<float> bar (bars.getX() + (float) i * barW + 1.5f, bars.getBottom() - barH, barW - 3.0f, barH);
        if (state == on)
        {
            g.setColour (palette::accent);
            g.fillRoundedRectangle (bar, 1.5f);
        }
        else
        {
            g.setColour (state == over ? palette::second : palette::dim);
            g.drawRoundedRectangle (bar.reduced (0.6f), 1.5f, 1.2f);
        }
    }
    caption (g, text, body.withTop (body.getBottom() - 18.0f).translated (0.0f, -3.0f),
             state == on ? juce::Colours::white : state == over ? palette::second : palette::dim, 13.0f);
}

void Painter::pushButton (juce::Graphics& g, float w, float h, State state, const juce::String& text)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (3.0f, 4.0f);
    const auto corner = 7.0f;
    if (state == on)
    {
        g.setColour (palette::accent);
        g.fillRoundedRectangle (body, corner);
    }
    else
    {
        juce::ColourGradient fill (state == over ? juce::Colour (0xff455359) : juce::Colour (0xff333f45), 0.0f, body.getY(),
                                   state == over ? juce::Colour (0xff353f44) : juce::Colour (0xff262f33), 0.0f, body.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, corner);
        g.setColour (state == over ? palette::accent : juce::Colour (0xff56646b));
        g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.2f);
    }

    const auto ink = state == on ? palette::ink : state == over ? palette::accent : palette::second;
    // The "<" and ">" captions are drawn as chevron paths instead of as text.
    if (text == "<" || text == ">")
    {
        // Chevrons as paths: a glyph's own shape would sit off centre.
        const auto c = body.getCentre();
        // d mirrors the chevron, so "<" points left and ">" points right.
        const auto d = text == "<" ? -1.0f : 1.0f;
        juce::Path chevron;
        // The chevron keeps full size on bodies at least 36 units tall and shrinks below that: an
        // 18-unit body halves it.
        const auto k = juce::jmin (1.0f, body.getHeight() / 36.0f);
        chevron.startNewSubPath (c.x - 3.5f * k * d, c.y - 7.0f * k);
        chevron.lineTo (c.x + 3.5f * k * d, c.y);
        chevron.lineTo (c.x - 3.5f * k * d, c.y + 7.0f * k);
        g.setColour (ink);
        g.strokePath (chevron, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }
    caption (g, text, body, ink, 17.0f);
}

void Painter::tab (juce::Graphics& g, float w, float h, State state, const juce::String& text)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (2.0f, 0.0f).withTrimmedTop (3.0f);
    juce::Path shape;
    // Only the two top corners are rounded, so the tab sits flat on the panel below it.
    shape.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(), 7.0f, 7.0f, true, true, false, false);
    g.setColour (state == on ? palette::panelFill : state == over ? juce::Colour (0xff283237) : juce::Colour (0xff222b2f));
    g.fillPath (shape);
    // The selected tab gets an accent bar along its top; the others get a bottom edge line that
    // separates them from the panel.
    if (state == on)
    {
        g.setColour (palette::accent);
        g.fillRoundedRectangle (body.withHeight (3.0f).reduced (6.0f, 0.0f), 1.5f);
    }
    else
    {
        g.setColour (palette::panelEdge);
        g.fillRect (body.withTop (body.getBottom() - 1.0f));
    }
    caption (g, text.toUpperCase(), body.withTrimmedTop (2.0f),
             state == on ? palette::accent : state == over ? palette::second : palette::dim, 16.0f);
}

void Painter::arrow (juce::Graphics& g, float w, float h, State state, bool up)
{
    const auto c = juce::Rectangle<float> (w, h).getCentre();
    const auto d = up ? -1.0f : 1.0f;
    juce::Path triangle;
    // d flips the triangle: up puts the base at c.y + 2.5 and the tip at c.y − 3.5, and down
    // mirrors that.
    triangle.addTriangle (c.x - 5.0f, c.y - 2.5f * d, c.x + 5.0f, c.y - 2.5f * d, c.x, c.y + 3.5f * d);
    g.setColour (state == on ? palette::accent : state == over ? palette::second : palette::dim);
    g.fillPath (triangle);
}

//==============================================================================
void Painter::panel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    // A shadow shifted 2 units down and 1 unit larger shows below the panel.
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f).expanded (1.0f), corner + 1.0f);
    juce::ColourGradient fill (juce::Colour (0xff2e393e), 0.0f, area.getY(), juce::Colour (0xff273034), 0.0f, area.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (area, corner);
    g.setColour (palette::panelEdge);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colour (0x16ffffff));
    // A faint highlight one unit below the top edge, kept clear of the rounded corners.
    g.drawLine (area.getX() + corner, area.getY() + 1.0f, area.getRight() - corner, area.getY() + 1.0f, 1.0f);
}

void Painter::inset (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (palette::ink.withAlpha (0.85f));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colour (0x12ffffff));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void Painter::knobWell (juce::Graphics& g, juce::Rectangle<float> k)
{
    const auto well = k.expanded (3.0f);
    // A radial gradient from a dark centre to transparent at the right edge shades a ring reaching
    // 3 units beyond the knob.
    juce::ColourGradient shade (juce::Colour (0x50000000), well.getCentreX(), well.getCentreY(), juce::Colour (0x00000000),
                                well.getRight(), well.getCentreY(), true);
    g.setGradientFill (shade);
    g.fillEllipse (well);
}

void Painter::caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                       float height, juce::Justification justification)
{
    auto font = condensed (height);
    font.setExtraKerningFactor (0.06f);
    g.setFont (font);
    g.setColour (colour);
    // Fits the text on one line, squeezing it horizontally down to 80% of its width before it is
    // shortened.
    g.drawFittedText (text, area.getSmallestIntegerContainer(), justification, 1, 0.8f);
}

void Painter::sectionTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> row)
{
    auto font = condensed (21.0f);
    font.setExtraKerningFactor (0.1f);
    // Measured with the kerning set, so the rule can start 14 units after the title text.
    const auto width = font.getStringWidthFloat (text);
    g.setFont (font);
    g.setColour (palette::accent);
    g.drawText (text, row.withWidth (width + 4.0f), juce::Justification::centredLeft, false);
    const auto ruleX = row.getX() + width + 14.0f;
    // The rule is drawn only when there is room for it between the title and the row's end.
    if (ruleX < row.getRight())
    {
        juce::ColourGradient fade (palette::accent.withAlpha (0.35f), ruleX, 0.0f, palette::accent.withAlpha (0.0f),
                                   row.getRight(), 0.0f, false);
        g.setGradientFill (fade);
        g.fillRect (juce::Rectangle<float> (ruleX, row.getCentreY(), row.getRight() - ruleX, 1.0f));
    }
}

void Painter::background (juce::Graphics& g)
{
    using K = MainLayout::ControlKind;
    const auto& controls = MainLayout::controls();
    // Large enough to read with the window at a third of its size.
    const auto captionHeight = 18.0f;

    // The preset browser's column and the bottom tab area.
    panel (g, { 6.0f, 8.0f, 356.0f, 1138.0f });
    panel (g, { 376.0f, 826.0f + 43.0f, 840.0f, 316.0f - 43.0f });
    inset (g, { 368.0f, 16.0f, 856.0f, 50.0f });

    for (auto& section : MainLayout::sections())
    {
        const auto area = section.bounds.toFloat();
        panel (g, area);

        // The title sits after a section's on switch when there is one in its title row.
        auto titleX = area.getX() + 14.0f;
        for (auto& c : controls)
            if (c.kind == K::toggleSmall && area.contains (c.bounds.getCentre().toFloat())
                && (float) c.bounds.getY() < area.getY() + 30.0f)
                titleX = juce::jmax (titleX, (float) c.bounds.getRight() + 10.0f);
        // The rule stops short of buttons that share the title row.
        auto titleEnd = area.getRight() - 14.0f;
        for (auto& c : controls)
            if (c.kind == K::pushButton && area.contains (c.bounds.getCentre().toFloat())
                && (float) c.bounds.getY() < area.getY() + 30.0f)
                titleEnd = juce::jmin (titleEnd, (float) c.bounds.getX() - 12.0f);
        sectionTitle (g, section.title, { titleX, area.getY() + 14.0f, titleEnd - titleX, 32.0f });
    }

    for (auto& c : controls)
    {
        const auto b = c.bounds.toFloat();
        switch (c.kind)
        {
            case K::knobA: case K::knobB: knobWell (g, b); break;
            case K::meterOutput: case K::meterReduction: inset (g, b.expanded (2.0f), 4.0f); break;
            case K::curveSlider: case K::numberSlider: inset (g, b, 6.0f); break;
            default: break;
        }
        if (c.name == "sampleSlot" || c.name == "osc1Wave" || c.name == "osc2Wave" || c.name == "filterDisplay")
            inset (g, b);
        // Captions are drawn below controls that do not paint their own text. The box reaches 24
        // units beyond each side of the control, so longer words still fit.
        if (c.caption.isNotEmpty() && c.kind != K::toggleWide && c.kind != K::pushButton && c.kind != K::toggleVelocity
            && c.kind != K::toggleSmall)
            caption (g, c.caption, { b.getX() - 24.0f, b.getBottom() + 2.0f, b.getWidth() + 48.0f, 20.0f },
                     palette::second.withAlpha (0.85f), captionHeight);
        // A small toggle's caption goes to its right, in the accent colour, since the toggle
        // itself draws no text.
        if (c.kind == K::toggleSmall && c.caption.isNotEmpty())
            caption (g, c.caption, { b.getRight() + 10.0f, b.getY(), 120.0f, b.getHeight() }, palette::accent.withAlpha (0.85f),
                     captionHeight, juce::Justification::centredLeft);
        // Velocity toggles also get a caption below, 4 units down rather than 2.
        if (c.kind == K::toggleVelocity)
            caption (g, c.caption, { b.getX() - 24.0f, b.getBottom() + 4.0f, b.getWidth() + 48.0f, 20.0f },
                     palette::second.withAlpha (0.85f), captionHeight);
    }

    logo (g, { 1690.0f, 1154.0f, 350.0f, 73.0f });
}

void Painter::rackPanel (juce::Graphics& g, const ArtManifest::RackPanel& p)
{
    const auto w = (float) p.width, h = (float) p.height;
    g.fillAll (palette::background.darker (0.12f));
    panel (g, juce::Rectangle<float> (w, h).reduced (3.0f, 3.0f));
    // The title leaves 50 units on the left and 34 on the right. preview puts the power switch at
    // x 7–41 and the arrows at x 427.
    sectionTitle (g, p.title, { 50.0f, 6.0f, w - 50.0f - 34.0f, 32.0f });
    for (auto& k : p.knobs)
    {
        // Knob wells are 73 units square, the same size preview uses for rack knobs.
        const juce::Rectangle<float> bounds ((float) k.x, (float) k.y, 73.0f, 73.0f);
        knobWell (g, bounds);
        caption (g, k.caption, { bounds.getX() - 16.0f, bounds.getBottom() + 2.0f, 105.0f, 20.0f },
                 palette::second.withAlpha (0.85f), 18.0f);
    }
    if (p.name == "rack.eq")
        inset (g, { 8.0f, 48.0f, 392.0f, 192.0f });
}

void Painter::logo (juce::Graphics& g, juce::Rectangle<float> area)
{
    // A decaying sine, the shape of an 808 note, beside the name.
    const auto mark = area.removeFromLeft (area.getHeight()).reduced (6.0f);
    g.setColour (palette::ink);
    g.fillRoundedRectangle (mark, 9.0f);
    g.setColour (palette::accent.withAlpha (0.5f));
    g.drawRoundedRectangle (mark.reduced (0.5f), 9.0f, 1.0f);
    juce::Path wave;
    const auto waveArea = mark.reduced (7.0f, 10.0f);
    // 81 points trace a sine of 2.25 cycles under an exp(−2.6t) envelope; at t = 1 only about 7%
    // of the height remains.
    for (int i = 0; i <= 80; ++i)
    {
        const auto t = (float) i / 80.0f;
        const auto y = waveArea.getCentreY() - waveArea.getHeight() * 0.5f * std::exp (-2.6f * t) * std::sin (2.0f * pi * 2.25f * t);
        const auto x = waveArea.getX() + t * waveArea.getWidth();
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    g.setColour (palette::accent);
    g.strokePath (wave, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto text = area.withTrimmedLeft (10.0f);
    auto small = condensed (13.0f);
    small.setExtraKerningFactor (0.35f);
    g.setFont (small);
    g.setColour (palette::second.withAlpha (0.8f));
    // The small line fills the top 34% of the text area, and the large name sits in the rest below
    // it.
    g.drawText ("CORVANE AUDIO", text.withHeight (text.getHeight() * 0.34f).translated (2.0f, 4.0f),
                juce::Justification::bottomLeft, false);
    auto big = sans (36.0f, true);
    big.setExtraKerningFactor (0.04f);
    big.setHorizontalScale (0.92f);
    g.setFont (big);
    juce::ColourGradient gold (palette::accent.brighter (0.3f), 0.0f, text.getY() + 26.0f, palette::accent.darker (0.2f), 0.0f,
                               text.getBottom(), false);
    g.setGradientFill (gold);
    g.drawText ("THUMPVAULT", text.withTrimmedTop (text.getHeight() * 0.34f), juce::Justification::centredLeft, false);
}

void Painter::favourite (juce::Graphics& g, float w, float h)
{
    juce::Path star;
    // A five-point star, inner radius 0.22w and outer 0.5w, centred slightly below middle.
    star.addStar ({ w * 0.5f, h * 0.54f }, 5, w * 0.22f, w * 0.5f, 0.0f);
    g.setColour (palette::accent);
    g.fillPath (star);
}

//==============================================================================
juce::Image Painter::preview (const std::vector<Asset>& assets, const std::vector<juce::Image>& images)
{
    using K = MainLayout::ControlKind;
    // Expects images to run in parallel with assets, image i being the render of asset i.
    auto find = [&] (const juce::String& name) -> std::pair<const Asset*, juce::Image>
    {
        for (size_t i = 0; i < assets.size(); ++i)
            if (assets[i].name == name)
                return { &assets[i], images[i] };
        return { nullptr, {} };
    };
    // Cuts one frame from a rendered strip, using the same layout rules as draw. It returns an
    // empty image when no asset has the name.
    auto frameOf = [&] (const juce::String& name, int frame)
    {
        auto [a, image] = find (name);
        if (a == nullptr)
            return juce::Image();
        const auto fw = image.getWidth() / (a->layout == ArtManifest::Layout::horizontal ? a->frames : 1);
        const auto fh = image.getHeight() / (a->layout == ArtManifest::Layout::horizontal || a->layout == ArtManifest::Layout::single ? 1 : a->frames);
        return a->layout == ArtManifest::Layout::horizontal ? image.getClippedImage ({ frame * fw, 0, fw, fh })
                                                            : image.getClippedImage ({ 0, frame * fh, fw, fh });
    };

    const auto s = (float) ArtManifest::storedScale;
    juce::Image shot (juce::Image::ARGB, MainLayout::designWidth * 2, MainLayout::designHeight * 2, true);
    juce::Graphics g (shot);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The background is already in stored pixels, so it goes in at the origin before the scale is
    // applied. Everything after is placed in design units.
    g.drawImageAt (find ("background").second, 0, 0);
    g.addTransform (juce::AffineTransform::scale (s));
    auto put = [&] (const juce::Image& image, juce::Rectangle<int> r) { g.drawImage (image, r.toFloat()); };

    int n = 0;
    for (auto& c : MainLayout::controls())
    {
        // n advances here, so later uses of n in this iteration see the new count. The frames
        // spread as 20, 57, 94, 31 and so on.
        const auto frame = 20 + (n++ * 37) % 100;
        switch (c.kind)
        {
            case K::knobA: put (frameOf ("knobA", frame), c.bounds); break;
            case K::knobB: put (frameOf ("knobB", frame), c.bounds); break;
            case K::meterOutput: put (frameOf ("meterOutput", 90 + n % 20), c.bounds); break;
            case K::meterReduction: put (frameOf ("meterReduction", 40), c.bounds); break;
            case K::toggleSmall: put (frameOf ("toggleSmall", n % 3 == 0 ? 0 : 2), c.bounds); break;
            case K::toggleWide: put (frameOf ("toggleWide." + c.name, n % 2 == 0 ? 0 : 2), c.bounds); break;
            case K::toggleVelocity: put (frameOf ("toggleVelocity", 2), c.bounds); break;
            case K::pushButton: put (frameOf ("pushButton." + c.name, 0), c.bounds); break;
            default: break;
        }
    }
    // Rack panels are stacked at x 1223, offset by these amounts from the top.
    const int rackY[] = { 0, 228, 479, 725, 932 };
    int i = 0;
    for (auto& p : ArtManifest::rackPanels())
    {
        const juce::Rectangle<int> area (1223, 1 + rackY[i++], p.width, p.height);
        put (find (p.name).second, area);
        put (frameOf ("rackPower", 2), { area.getX() + 7, area.getY() + 5, 34, 34 });
        put (frameOf ("rackUp", 0), { area.getX() + 427, area.getY() + 3, 20, 20 });
        put (frameOf ("rackDown", 0), { area.getX() + 427, area.getY() + 23, 20, 20 });
        for (auto& k : p.knobs)
            put (frameOf ("knobA", 30 + 20 * (int) (&k - p.knobs.data())), { area.getX() + k.x, area.getY() + k.y, 73, 73 });
    }
    for (int t = 0; t < 5; ++t)
        put (frameOf ("tab." + juce::String (t), t == 0 ? 2 : 0), { 376 + t * 168, 826, 168, 43 });
    for (int k = 0; k < 4; ++k)
        put (frameOf ("knobEnvelope", 30 + 25 * k), { 376 + 30 + 80 * k, 826 + 43 + 200, 50, 50 });
    put (frameOf ("pushButton.createBank", 0), { 261, 19, 100, 44 });
    put (frameOf ("pushButton.previous", 0), { 262, 80, 48, 44 });
    put (frameOf ("pushButton.next", 1), { 313, 80, 48, 44 });
    put (frameOf ("pushButton.previous", 0), { 262, 1026, 48, 44 });
    put (frameOf ("pushButton.next", 0), { 313, 1026, 48, 44 });
    put (frameOf ("pushButton.savePreset", 0), { 6, 1089, 116, 44 });
    return shot;
}

juce::Image Painter::contactSheet (const std::vector<Asset>& assets, const std::vector<juce::Image>& images)
{
    using L = ArtManifest::Layout;
    const int sheetWidth = 2400, cellGap = 24, labelHeight = 22;
    const auto s = (float) ArtManifest::storedScale;

    // Lay the cells out in rows first, then draw them.
    struct Cell { int index; juce::Rectangle<int> area; };
    std::vector<Cell> cells;
    int x = cellGap, y = cellGap + 40, rowHeight = 0;
    for (int i = 0; i < (int) assets.size(); ++i)
    {
        const auto& a = assets[(size_t) i];
        // Strips show 5 sample frames, state assets 3, and all others 1.
        const int shown = a.layout == L::vertical || a.layout == L::horizontal ? 5 : a.layout == L::states ? 3 : 1;
        auto w = a.width * shown + 6 * (shown - 1), h = a.height;
        // Cells too wide for the sheet shrink while keeping their proportions: 2524 units become
        // 2352, with the height scaled by 2352/2524.
        if (w > sheetWidth - 2 * cellGap)
        {
            h = h * (sheetWidth - 2 * cellGap) / w;
            w = sheetWidth - 2 * cellGap;
        }
        // Starts a new row when the cell would cross the right margin.
        if (x + w > sheetWidth - cellGap)
        {
            x = cellGap;
            y += rowHeight + labelHeight + cellGap;
            rowHeight = 0;
        }
        cells.push_back ({ i, { x, y, w, h } });
        // Steps at least 140 pixels, so short names still have room for their labels.
        x += juce::jmax (w, 140) + cellGap;
        rowHeight = juce::jmax (rowHeight, h);
    }

    // The sheet's height follows the last row, so all cells are laid out before the image is made.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, y + rowHeight + labelHeight + cellGap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1d2427));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    caption (g, "CORVANE THUMPVAULT  -  EDITOR ART", { (float) cellGap, 10.0f, 800.0f, 24.0f }, palette::accent, 20.0f,
             juce::Justification::centredLeft);

    for (auto& cell : cells)
    {
        const auto& a = assets[(size_t) cell.index];
        const auto& image = images[(size_t) cell.index];
        const int shown = a.layout == L::vertical || a.layout == L::horizontal ? 5 : a.layout == L::states ? 3 : 1;
        const auto fw = (int) ((float) a.width * s), fh = (int) ((float) a.height * s);
        // Splits the cell into equal slots with 6-pixel gaps between them.
        const auto cellW = (cell.area.getWidth() - 6 * (shown - 1)) / shown;
        for (int k = 0; k < shown; ++k)
        {
            // Five samples spread evenly from first to last frame: 101 frames give 0, 25, 50, 75
            // and 100. Other layouts show frames 0 to shown − 1.
            const int frame = shown == 5 ? (a.frames - 1) * k / 4 : k;
            const auto source = a.layout == L::horizontal ? juce::Rectangle<int> (frame * fw, 0, fw, fh)
                                                          : juce::Rectangle<int> (0, frame * fh, fw, fh);
            // Each frame is centred in its slot and keeps its proportions.
            g.drawImage (image.getClippedImage (source),
                         juce::Rectangle<int> (cell.area.getX() + k * (cellW + 6), cell.area.getY(), cellW, cell.area.getHeight()).toFloat(),
                         juce::RectanglePlacement::centred);
        }
        caption (g, a.name, juce::Rectangle<int> (cell.area.getX(), cell.area.getBottom() + 2, juce::jmax (cell.area.getWidth(), 140), 18).toFloat(),
                 palette::dim, 13.0f, juce::Justification::centredLeft);
    }
    return sheet;
}

} // namespace art
