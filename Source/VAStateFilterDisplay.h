#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "corvane_lib/parameters/ExoAudioParameter.h"

#include <atomic>
#include <vector>

namespace corvane { class ModulationMatrixState; }

/** The voice filter's response. Dragging right raises the cutoff, dragging up the resonance;
    the curve follows the live cutoff modulation. Parameter changes may arrive on any thread,
    so they only raise a flag that the timer picks up. */
class VAStateFilterDisplay : public juce::Component,
                             public corvane::ExoAudioParameter::Listener,
                             private juce::Timer
{
public:
    VAStateFilterDisplay();
    ~VAStateFilterDisplay() override;

    /** Follows both parameters and, when a matrix is given, the cutoff's modulation value. */
    void setParameters (corvane::ExoAudioParameter* cutoff, corvane::ExoAudioParameter* resonance,
                        const corvane::ModulationMatrixState* matrix);

    void parameterChanged (corvane::ExoAudioParameter&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The cutoff the curve is drawn for: the parameter plus modulation, within 40 Hz … 18 kHz. */
    float getDrawnCutoff() const noexcept;

private:
    void timerCallback() override;
    void readParameters();
    float currentModulation() const noexcept;
    void buildCurve (int width, int height);
    static void nudge (corvane::ExoAudioParameter& parameter, float delta);

    corvane::ExoAudioParameter* cutoffParameter = nullptr;
    corvane::ExoAudioParameter* resonanceParameter = nullptr;
    const corvane::ModulationMatrixState* matrix = nullptr;
    int cutoffDestination = 0;

    std::vector<float> curve;
    std::atomic<bool> needsRepaint { false };
    bool hovered = false, wasModulated = false, gestureOpen = false;
    int pointerX = 0, pointerY = 0, dragX = 0, dragY = 0;
    float cutoff = 20.0f, resonance = 0.1f;
    juce::Path path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAStateFilterDisplay)
};
