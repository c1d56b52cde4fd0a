#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
class EnvelopeStages;

/** Draws a stage set as points joined by shaped segments; points are dragged, segments bent.
    Four units of envelope time span the width. */
class MultiStageEnvelopeDisplay : public juce::Component,
                                  public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void pointMoved (int index, float time, float level) = 0;
    };

    explicit MultiStageEnvelopeDisplay (EnvelopeStages& stagesToShow);
    ~MultiStageEnvelopeDisplay() override;

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    void hideTimeLabel() { timeLabel.setVisible (false); }
    const juce::Label& getTimeLabel() const noexcept { return timeLabel; }

    /** Top-left corner of point i's circle, in display pixels. */
    juce::Point<float> referencePosition (int index) const;
    juce::Point<float> centre (int index) const { return referencePosition (index) + juce::Point<float> (pointOffset, pointOffset); }
    int getNumPoints() const;

    /** Point under a display position, −1 for none (first in index order wins). */
    int pointAt (juce::Point<float> position) const;
    /** Segment whose interior lies under x, −1 for none. */
    int segmentAt (float x) const;

    /** y (display pixels) of a segment's curve at proportion t of its width. */
    static float curveY (int curveType, float curve, float t, float startY, float endY);

    int getPlayingStage() const noexcept { return playingStage; }
    float getPlayheadDistance() const noexcept { return playheadDistance; }
    int getHoveredPoint() const noexcept { return hoveredPoint; }
    int getHoveredSegment() const noexcept { return hoveredSegment; }
    /** True while a drag step is writing a point, before pointMoved reports it. */
    bool isMovingPoint() const noexcept { return movingPoint; }

    static juce::String formatTime (float seconds);

private:
    void buildSegmentPath (juce::Path& path, int segment) const;
    void notifyPointMoved (int index);

    juce::Array<Listener*> listeners;
    int hoveredSegment = -1;
    int hoveredPoint = -1;
    float dragPointY = 0.0f;
    float curveHandle = 0.0f;
    float lastPointerY = 0.0f;
    float levelHeight = 1.0f;
    const float topMargin = 2.0f;
    const float pointSize = 18.0f;
    const float pointOffset = 9.0f;
    const float hitRadius = 18.0f;
    float pixelsPerUnit = 1.0f;
    bool movingPoint = false;
    int playingStage = -1;
    float playheadDistance = 0.0f;
    float previousPosition = 0.0f;
    EnvelopeStages* stages;
    juce::Label timeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageEnvelopeDisplay)
};

} // namespace corvane
