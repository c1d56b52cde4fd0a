/*
 * Draws an envelope stage set as draggable points joined by shaped segments and turns mouse
 * gestures into edits of it. Point i sits at the sum of times 0 to i, scaled by pixelsPerUnit (a
 * quarter of the width), at a height set by its amplitude, and curveY shapes each segment between
 * its end points. Dragging a point writes its time and level and then reports it to listeners, and
 * dragging inside a segment bends its curve. A timer reads the audio side's current stage and
 * position to place a playhead marker.
 */
#include "MultiStageEnvelopeDisplay.h"

#include "corvane_lib/dsp/EnvelopeStages.h"

#include <cmath>

namespace corvane
{
namespace
{
// Colour id looked up with findColour through the parent components, for the segments, the fill,
// the hovered point and the time label.
constexpr int accentColourId = 0xD56D;

float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }
} // namespace

MultiStageEnvelopeDisplay::MultiStageEnvelopeDisplay (EnvelopeStages& stagesToShow)
    : stages (&stagesToShow)
{
    setOpaque (false);
    timeLabel.setJustificationType (juce::Justification::centredRight);
    timeLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (timeLabel);
}

MultiStageEnvelopeDisplay::~MultiStageEnvelopeDisplay()
{
    stopTimer();
}

int MultiStageEnvelopeDisplay::getNumPoints() const
{
    // Curves pair with the gaps between points; a short curve list limits the drawable points.
    return juce::jmin (stages->getNumPoints(), stages->curves.size() + 1, stages->curveTypes.size() + 1);
}

juce::Point<float> MultiStageEnvelopeDisplay::referencePosition (int index) const
{
    float time = 0.0f;
    // A point's x is the running sum of times up to and including its own, so times[0] offsets
    // point 0 from the left edge; indices past the time list simply stop adding.
    for (int i = 0; i <= index && i < stages->times.size(); ++i)
        time += stages->times[i];

    const float level = index < stages->amps.size() ? stages->amps[index] : 0.0f;
    return { time * pixelsPerUnit, (1.0f - level) * levelHeight };
}

int MultiStageEnvelopeDisplay::pointAt (juce::Point<float> position) const
{
    for (int i = 0; i < getNumPoints(); ++i)
    {
        const auto r = referencePosition (i);
        if (std::abs (position.x - r.x) < hitRadius && std::abs (position.y - r.y) < hitRadius)
            return i;
    }
    return -1;
}

int MultiStageEnvelopeDisplay::segmentAt (float x) const
{
    for (int i = 0; i + 1 < getNumPoints(); ++i)
        if (referencePosition (i).x + pointSize < x && x + pointOffset < referencePosition (i + 1).x)
            return i;
    return -1;
}

float MultiStageEnvelopeDisplay::curveY (int curveType, float curve, float t, float startY, float endY)
{
    const float dy = endY - startY;
    const float c = 1.0f - finiteOr (curve, 0.5f);
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    switch (curveType)
    {
        case 0:
        {
            // Here c = 1 − curve: curve 0.5 gives c = 0.5, k = −1 and the formula reduces to
            // startY + dy × t, a straight line; curve 0.75 gives c = 0.25, k = −3, and at t = 0.5
            // the curve is a quarter of the way along dy.
            const float k = 1.0f - 1.0f / juce::jlimit (0.005f, 0.999f, c);
            // k < 0, so the denominator runs from −k to 1 and never reaches 0.
            return startY + dy * t / (t + k * (t - 1.0f));
        }
        case 1:
        {
            // Steps: c = 0.5 gives n = trunc(12.5) = 12 equal steps, the last level being reached
            // only at t = 1.
            const float n = std::trunc (25.0f * juce::jlimit (0.05f, 0.999f, c));
            return startY + dy * std::floor (t * n) / n;
        }
        case 2:
        {
            // Oscillates between the two levels: c = 0.5 gives m = 6.5 cycles, so the curve ends
            // at endY because cos(13π) = −1.
            const float m = std::trunc (15.0f * juce::jlimit (0.05f, 0.999f, c)) - 0.5f;
            return startY + dy * (0.5f - 0.5f * std::cos (twoPi * t * m));
        }
        case 3:
        {
            // d runs from −0.9 to 0.9 with c, and its sign chooses whether the wave fades out
            // (measured from endY, scaled by 1 − t) or grows in (scaled by t).
            const float d = 2.0f * juce::jlimit (0.05f, 0.95f, c) - 1.0f;
            const float m = std::trunc (std::abs (15.0f * d)) - 0.5f;
            if (d <= 0.0f)
                return endY + dy * (1.0f - t) * (0.5f * std::cos (twoPi * (t + 1.0f) * m) - 0.5f);
            return startY + dy * t * (0.5f - 0.5f * std::cos (twoPi * t * m));
        }
        default:
            return startY + dy * t;
    }
}

void MultiStageEnvelopeDisplay::buildSegmentPath (juce::Path& path, int segment) const
{
    const auto start = centre (segment);
    const auto end = centre (segment + 1);
    const float dx = end.x - start.x;
    const int type = stages->curveTypes[segment];
    const float curve = stages->curves[segment];

    path.startNewSubPath (start);

    if (dx > 0.0f && type >= 0 && type <= 3)
    {
        // Only the columns inside the display are worth computing: a stage may last minutes.
        const float last = juce::jmin (dx, (float) getWidth() + 1.0f - start.x);
        // One sample per pixel column, stopping one pixel past the right edge; lineTo(end) then
        // finishes the segment even when it ends off screen.
        for (float px = 1.0f; px < last; px += 1.0f)
            path.lineTo (start.x + px, curveY (type, curve, px / dx, start.y, end.y));
    }

    path.lineTo (end);
}

void MultiStageEnvelopeDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    const auto accent = findColour (accentColourId, true);
    const int count = getNumPoints();
    const float bottom = pointOffset + levelHeight;

    // A faint unit grid gives the drawn times a scale.
    g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0x18));
    for (int unit = 1; unit < 4; ++unit)
        g.fillRect (pointOffset + (float) unit * pixelsPerUnit, pointOffset, 1.0f, levelHeight);
    g.fillRect (pointOffset, bottom, (float) getWidth() - pointOffset, 1.0f);
    g.fillRect (pointOffset, pointOffset, (float) getWidth() - pointOffset, 1.0f);
    const juce::ColourGradient fillGradient (accent.withAlpha ((juce::uint8) 0x99), 0.0f, 0.0f,
                                             accent.withAlpha ((juce::uint8) 0x1a), 0.0f, (float) getHeight(), false);

    for (int i = 0; i + 1 < count; ++i)
    {
        if (centre (i).x > (float) getWidth())
            break;

        juce::Path path;
        buildSegmentPath (path, i);

        if (i == playingStage)
        {
            // Walks the flattened segment until playheadDistance of path length is covered; a
            // distance beyond the end leaves the marker on the segment's last point.
            juce::PathFlatteningIterator it (path);
            float travelled = 0.0f;
            juce::Point<float> marker (it.x1, it.y1);
            while (it.next())
            {
                const juce::Line<float> piece (it.x1, it.y1, it.x2, it.y2);
                marker = piece.getEnd();
                if (travelled + piece.getLength() >= playheadDistance)
                {
                    marker = piece.getPointAlongLine (playheadDistance - travelled);
                    break;
                }
                travelled += piece.getLength();
            }
            g.setColour (accent.withAlpha ((juce::uint8) 0xcc));
            g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (marker));
        }

        g.setColour (i == hoveredSegment ? juce::Colours::lightgrey : accent.withAlpha ((juce::uint8) 0xcc));
        g.strokePath (path, juce::PathStrokeType (3.0f));

        const auto end = centre (i + 1);
        // Closing the stroked path down to the bottom line turns it into the gradient-filled area
        // under the segment.
        path.lineTo (juce::jmin (end.x, (float) getWidth() + 1.0f), bottom);
        path.lineTo (centre (i).x, bottom);
        path.closeSubPath();
        g.setGradientFill (fillGradient);
        g.fillPath (path);
    }

    if (stages->loopStart >= 0 && stages->loopStart < count)
    {
        const auto top = centre (stages->loopStart);
        const float dashes[] = { 10.0f, 4.0f };
        g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0x33));
        g.drawDashedLine ({ top, { top.x, (float) getHeight() - pointOffset } }, dashes, 2, 2.0f);
    }

    const bool showLoop = stages->loopOn && stages->loopEnd >= 0;
    // Points are drawn from last to first so that lower indices end up on top, matching pointAt's
    // preference; the loop end becomes a filled accent square and the loop start a square over its
    // circle.
    for (int i = count; --i >= 0;)
    {
        const juce::Rectangle<float> box (referencePosition (i), referencePosition (i) + juce::Point<float> (pointSize, pointSize));
        const auto colour = i == hoveredPoint ? accent : juce::Colours::lightgrey;

        if (showLoop && i == stages->loopEnd)
        {
            g.setColour (accent);
            g.fillRect (box);
            continue;
        }

        g.setColour (colour);
        g.fillEllipse (box);
        if (showLoop && i == stages->loopStart)
            g.fillRect (box);
    }
}

void MultiStageEnvelopeDisplay::resized()
{
    // A 200 px tall display gives levelHeight 200 − 4 − 18 = 178, and a 400 px wide one gives 100
    // px per time unit.
    levelHeight = juce::jmax (1.0f, (float) getHeight() - 2.0f * topMargin - pointSize);
    pixelsPerUnit = 0.25f * (float) getWidth();
    timeLabel.setBounds (getWidth() - 90, 2, 90, 30);
    timeLabel.setFont (juce::Font (22.0f));
}

void MultiStageEnvelopeDisplay::mouseMove (const juce::MouseEvent& e)
{
    const int segment = segmentAt (e.position.x);
    const int point = pointAt (e.position);
    if (segment != hoveredSegment || point != hoveredPoint)
    {
        hoveredSegment = segment;
        hoveredPoint = point;
        repaint();
    }
}

void MultiStageEnvelopeDisplay::mouseExit (const juce::MouseEvent&)
{
    hoveredSegment = -1;
    repaint();
}

void MultiStageEnvelopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        // A hit point takes priority in mouseDrag; with no point hit, the segment under x arms a
        // bend instead.
        hoveredPoint = pointAt (e.position);
        if (hoveredPoint >= 0)
            dragPointY = referencePosition (hoveredPoint).y;

        hoveredSegment = segmentAt (e.position.x);
        if (hoveredPoint < 0 && hoveredSegment >= 0)
        {
            const float startY = referencePosition (hoveredSegment).y;
            const float endY = referencePosition (hoveredSegment + 1).y;
            // Inverse of the mapping in mouseDrag: startY 0, endY 100 and curve 0.5 put the handle
            // at 2 + 50 = 52.
            curveHandle = topMargin + startY + (1.0f - stages->curves[hoveredSegment]) * (endY - startY);
        }
    }

    lastPointerY = e.position.y;
    repaint();
}

void MultiStageEnvelopeDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const int count = getNumPoints();
    const float py = e.position.y;
    if (pixelsPerUnit <= 0.0f)
        return;

    if (hoveredPoint >= 0 && hoveredPoint < count)
    {
        const int p = hoveredPoint;
        {
            // The knobs learn the new point from pointMoved, not from the stage set's echo.
            const juce::ScopedValueSetter<bool> writing (movingPoint, true);
            // Point 0's time is never edited; for the rest, the pointer is held right of the
            // previous point, so at 100 px per unit a pointer 50 px past it sets 0.5.
            if (p != 0)
            {
                const auto previous = referencePosition (p - 1);
                const float x = juce::jmax (e.position.x, previous.x);
                stages->setTime (p, x / pixelsPerUnit - previous.x / pixelsPerUnit);

                timeLabel.setText (formatTime (stages->times[p]), juce::dontSendNotification);
                timeLabel.setColour (juce::Label::textColourId, findColour (accentColourId, true));
                timeLabel.setVisible (true);
            }

            // Point 1 and the last point keep their levels; the others move by the pointer's
            // vertical travel, clamped to the level area.
            if (p != 1 && p != count - 1)
            {
                const float y = juce::jlimit (0.0f, levelHeight, dragPointY + (py - lastPointerY));
                stages->setAmplitude (p, 1.0f - y / levelHeight);
                dragPointY = y;
                lastPointerY = juce::jlimit (0.0f, levelHeight, py);
            }
        }

        notifyPointMoved (p);
        repaint();
    }
    else if (hoveredSegment >= 0 && hoveredSegment + 1 < count)
    {
        const int s = hoveredSegment;
        const float startY = referencePosition (s).y;
        const float endY = referencePosition (s + 1).y;
        const float handle = juce::jlimit (topMargin, topMargin + levelHeight, curveHandle + (py - lastPointerY));

        // Between equal levels the bend has no height to measure against: use the full range.
        float span = endY - startY;
        if (std::abs (span) < 1.0f)
            span = levelHeight;

        // Continuing the mouseDown example, dragging 10 px down moves the handle to 62 and gives a
        // curve of 1 − 60 / 100 = 0.4.
        const float curve = juce::jlimit (0.0f, 1.0f, 1.0f - (handle - topMargin - startY) / span);
        stages->setCurve (s, finiteOr (curve, 0.5f));
        curveHandle = handle;
        lastPointerY = juce::jlimit (topMargin, topMargin + levelHeight, py);
        repaint();
    }
}

void MultiStageEnvelopeDisplay::mouseUp (const juce::MouseEvent&)
{
    hideTimeLabel();
}

void MultiStageEnvelopeDisplay::notifyPointMoved (int index)
{
    const float time = stages->times[index];
    const float level = stages->amps[index];
    // Iterates from the end, so a listener that removes itself during its call does not shift the
    // ones still to be called.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->pointMoved (index, time, level);
}

void MultiStageEnvelopeDisplay::timerCallback()
{
    const float position = stages->stagePosition.load (std::memory_order_relaxed);
    int stage = playingStage;
    float distance = playheadDistance;

    // A non-negative position means a stage is playing, and the marker is set 2 px plus the
    // position in pixels along it: 0.5 at 100 px per unit gives 52.
    if (position >= 0.0f)
    {
        stage = stages->currentStage.load (std::memory_order_relaxed);
        distance = 2.0f + pixelsPerUnit * position;
        previousPosition = position;
    }
    else if (position < previousPosition)
    {
        stage = -1;
        distance = 0.0f;
        previousPosition = position;
    }

    // A still envelope costs nothing: only a moved marker is repainted.
    if (stage != playingStage || distance != playheadDistance)
    {
        playingStage = stage;
        playheadDistance = distance;
        repaint();
    }
}

juce::String MultiStageEnvelopeDisplay::formatTime (float seconds)
{
    // 1.5 gives "1.50 sec", and 0.25 gives "250 ms", truncated rather than rounded.
    if (seconds >= 1.0f)
        return juce::String (seconds, 2) + " sec";
    return juce::String ((int) std::trunc (seconds * 1000.0f)) + " ms";
}

} // namespace corvane
