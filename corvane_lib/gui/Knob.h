#pragma once

#include "DragComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace corvane
{
/** A rotary control drawn from a filmstrip, with a ring that shows the live modulation of its
    parameter. The ring is redrawn offscreen on a 33 ms timer, and only when the amount or the
    knob moved; paint copies one frame and composites the ring. */
class Knob : public juce::Slider,
             public juce::Timer,
             public DragComponent,
             private juce::Slider::Listener
{
public:
    static constexpr int ringIntervalMs = 33;
    /** With shift held a drag moves the knob this much as far. */
    static constexpr float fineDragRatio = 0.1f;

    Knob();
    ~Knob() override;

    /** 128 frames stacked top to bottom (vertical) or left to right. */
    void setFilmstrip (juce::Image image, bool vertical);
    /** The engine's published modulation value for this knob's destination (an atomic the audio
        thread writes once per block), or null for none. With normalised false the value is in
        the parameter's units and is divided by the parameter's span. */
    void setModulationValue (const std::atomic<float>* value, bool normalised = true);
    const std::atomic<float>* getModulationValue() const noexcept { return modulationValue; }

    /** The filmstrip frame the current value shows. */
    int getFrameIndex();
    /** True when the filmstrip can be drawn (present and long enough for its frames). */
    bool isFilmstripUsable() const;
    bool isRingShown() const noexcept { return ringShown; }
    const juce::Image& getModulationImage() const noexcept { return modulationImage; }
    /** The angles the ring may cover: the rotary arc less ringAngleInset at both ends. */
    juce::Range<float> getRingArc() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    float ringInnerProportion = 0.94f;
    float ringInset = 3.0f;
    float ringAngleInset = 0.2f;
    int glowRadius = 2;
    int ringYOffset = 0;
    bool modulationNormalised = true;
    int filmstripInset = 0;

private:
    void sliderValueChanged (juce::Slider*) override;
    void redrawRing (float amount);
    void clearRing();

    juce::GlowEffect modulationGlow;
    juce::Image modulationImage;
    bool ringShown = false;
    float drawnAmount = 0.0f;
    const std::atomic<float>* modulationValue = nullptr;
    juce::Image filmstrip;
    bool verticalFilmstrip = true;
    int frameCount = 128;
    bool useLookAndFeel = true;
    bool ignoringGesture = false;
    // The slider drags by distance from the press, so a fine drag hands it a pointer that
    // travels less than the real one.
    juce::Point<float> lastPointer, draggedPointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace corvane
