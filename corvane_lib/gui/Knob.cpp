/*
 * Implements a rotary slider drawn either by the look-and-feel or from a 128-frame filmstrip, with
 * a pie-segment ring showing live modulation. A 33 ms timer polls the atomic modulation value and
 * redraws the ring into an offscreen ARGB image only when it appears, vanishes or changes. Value
 * changes and resizes redraw the ring too, and paint composites it through a glow. Mouse handling
 * hands the base slider a virtual pointer so that shift-drags move a tenth as far.
 */
#include "Knob.h"

#include "ControlKeys.h"
#include "QuillonDefaultLookAndFeel.h"

#include <cmath>

namespace corvane
{
// Listening to itself is what makes value changes redraw the ring; polling of the modulation value
// starts at once.
Knob::Knob() : DragComponent (this, false, true)
{
    setSize (60, 60);
    setRange (0.0, 1.0, 0.01);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
    modulationGlow.setGlowProperties (2.0f, juce::Colours::white);
    addListener (this);
    startTimer (ringIntervalMs);
}

Knob::~Knob()
{
    stopTimer();
    removeListener (this);
}

void Knob::setFilmstrip (juce::Image image, bool vertical)
{
    filmstrip = std::move (image);
    // Each new strip resets the frame count to 128 and switches paint over to the strip, as long
    // as isFilmstripUsable accepts it.
    frameCount = 128;
    verticalFilmstrip = vertical;
    useLookAndFeel = false;
    repaint();
}

void Knob::setModulationValue (const std::atomic<float>* value, bool normalised)
{
    modulationValue = value;
    modulationNormalised = normalised;
    if (value == nullptr)
        clearRing();
}

int Knob::getFrameIndex()
{
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()));
    // Truncates: at proportion 0.5, 127 × 0.5 = 63.5 gives frame 63, and only proportion 1 reaches
    // frame 127.
    return (int) ((frameCount - 1) * p);
}

bool Knob::isFilmstripUsable() const
{
    if (! filmstrip.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return false;

    const auto along = verticalFilmstrip ? filmstrip.getHeight() : filmstrip.getWidth();
    if (along < frameCount)
        return false;

    // A strip with fewer frames than expected has frames of the wrong shape: drawing it would
    // show slivers of several frames at once.
    const auto frameW = verticalFilmstrip ? (double) filmstrip.getWidth() : (double) filmstrip.getWidth() / frameCount;
    const auto frameH = verticalFilmstrip ? (double) filmstrip.getHeight() / frameCount : (double) filmstrip.getHeight();
    // A 60×60 knob with a vertical 60×7680 strip has 60×60 frames (ratio 1) and passes; a 60×3840
    // strip gives 60×30 frames (ratio 2), outside the factor of 1.5, and fails.
    const auto frameAspect = frameW / frameH;
    const auto knobAspect = (double) getWidth() / getHeight();
    return frameAspect < knobAspect * 1.5 && frameAspect > knobAspect / 1.5;
}

juce::Range<float> Knob::getRingArc() const
{
    const auto params = getRotaryParameters();
    return { params.startAngleRadians + ringAngleInset, params.endAngleRadians - ringAngleInset };
}

void Knob::paint (juce::Graphics& g)
{
    if (useLookAndFeel || ! isFilmstripUsable())
    {
        juce::Slider::paint (g);
    }
    else
    {
        const auto frame = getFrameIndex();
        const auto w = filmstrip.getWidth(), h = filmstrip.getHeight();
        if (verticalFilmstrip)
            g.drawImage (filmstrip, filmstripInset, filmstripInset, getWidth() - 2 * filmstripInset,
                         getHeight() - 2 * filmstripInset, 0, frame * h / frameCount, w, h / frameCount);
        else
            g.drawImage (filmstrip, 0, 0, getWidth(), getHeight(), frame * w / frameCount, 0, w / frameCount, h);
    }

    if (modulationValue != nullptr && ringShown && modulationImage.isValid())
    {
        const auto ring = findColour (QuillonDefaultLookAndFeel::modulationRingColourId, true);
        // The glow colour is rebuilt on each paint from the ring colour, hue-shifted and
        // brightened.
        modulationGlow.setGlowProperties ((float) glowRadius,
                                          QuillonDefaultLookAndFeel::brighter (ring.withRotatedHue (0.05f), 1.1f));
        g.setOpacity (0.8f);
        modulationGlow.applyEffect (modulationImage, g, 1.0f, 0.8f);
        g.setOpacity (1.0f);
    }

    if (! isEnabled())
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse ((float) filmstripInset, (float) ringYOffset, (float) getWidth(), (float) (getHeight() - ringYOffset));
    }
}

void Knob::resized()
{
    juce::Slider::resized();
    // The 1-pixel minimum keeps the image valid at zero size; the old ring is lost here and
    // redrawn at the new size.
    modulationImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    if (ringShown)
        redrawRing (drawnAmount);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The right button and control-click belong to the parameter's menu, never to a drag.
    ignoringGesture = e.mods.isPopupMenu() || e.mods.isCtrlDown();
    lastPointer = draggedPointer = e.position;
    if (! ignoringGesture)
        juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    // With shift held, a 50 px move advances draggedPointer by 5 px; both pointers are tracked
    // even while the gesture is ignored.
    draggedPointer += e.mods.isShiftDown() ? moved * fineDragRatio : moved;
    if (! ignoringGesture)
        juce::Slider::mouseDrag (e.withNewPosition (draggedPointer));
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! ignoringGesture)
        juce::Slider::mouseUp (e.withNewPosition (draggedPointer));
    ignoringGesture = false;
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    return ControlKeys::stepSlider (*this, key) || juce::Slider::keyPressed (key);
}

void Knob::timerCallback()
{
    if (modulationValue == nullptr)
        return;

    const auto amount = modulationValue->load (std::memory_order_relaxed);
    // Zero and non-finite amounts hide the ring; otherwise it is redrawn only when hidden or
    // changed, so a steady value costs nothing per tick.
    if (amount != 0.0f && std::isfinite (amount))
    {
        if (! ringShown || amount != drawnAmount)
            redrawRing (amount);
    }
    else if (ringShown)
    {
        clearRing();
    }
}

void Knob::sliderValueChanged (juce::Slider*)
{
    // The ring starts at the knob's angle, so it follows the knob.
    if (ringShown)
        redrawRing (drawnAmount);
}

void Knob::redrawRing (float amount)
{
    if (! modulationImage.isValid() || modulationImage.getWidth() != getWidth() || modulationImage.getHeight() != getHeight())
        modulationImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    modulationImage.clear (modulationImage.getBounds());

    drawnAmount = amount;
    ringShown = true;

    const auto arc = getRingArc();
    const auto p = (float) juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()));
    const auto knobAngle = arc.getStart() + p * arc.getLength();

    auto m = amount;
    if (! modulationNormalised)
    {
        const auto span = (float) (getMaximum() - getMinimum());
        // With a range of −24 to 24 (span 48), an amount of 12 gives m = 0.25, a quarter of the
        // ring arc; an empty range gives no ring.
        m = span > 0.0f ? amount / span : 0.0f;
    }
    // Clipped to the arc, so a large amount stops at its end; a negative amount extends the ring
    // backwards from the knob.
    const auto end = arc.clipValue (knobAngle + m * arc.getLength());

    // On a 60×60 knob with ringInset 3 the outer radius is 27, and ringInnerProportion 0.94 leaves
    // a band about 1.6 px thick.
    const auto r = (float) juce::jmin (getHeight() / 2, getWidth() / 2) - ringInset;
    if (r > 0.0f && end != knobAngle)
    {
        juce::Path segment;
        segment.addPieSegment ((float) (getWidth() / 2) - r, (float) (getHeight() / 2) - r + (float) ringYOffset, 2.0f * r,
                               2.0f * r, juce::jmin (knobAngle, end), juce::jmax (knobAngle, end), ringInnerProportion);
        juce::Graphics g (modulationImage);
        g.setColour (isEnabled() ? findColour (QuillonDefaultLookAndFeel::modulationRingColourId, true)
                                 : juce::Colour (0x80808080));
        g.fillPath (segment);
    }
    repaint();
}

void Knob::clearRing()
{
    if (modulationImage.isValid())
        modulationImage.clear (modulationImage.getBounds());
    ringShown = false;
    // Zeroing drawnAmount together with ringShown means the next non-zero amount redraws in
    // timerCallback.
    drawnAmount = 0.0f;
    repaint();
}

} // namespace corvane
