#pragma once

#include <juce_opengl/juce_opengl.h>

#include "corvane_lib/processor/ExoAudioProcessorEditor.h"

#include <atomic>

class ThumpvaultAudioProcessor;

/** Renders the editor through OpenGL when the machine offers 3.2 or newer, and hands it back to
    the system renderer otherwise. The version is learnt on the render thread; the switch is made
    by the timer on the message thread. */
class OpenGLRender : public juce::Timer
{
public:
    OpenGLRender();
    ~OpenGLRender() override;

    void attachTo (juce::Component& editor);
    /** Detaches and releases the context and gives the window its system renderer back. */
    void detach();

    /** Called from the editor's paint: checks the version once, on the render thread. */
    void checkVersion();

    void timerCallback() override;

    bool isUsingOpenGL() const noexcept { return context.isAttached(); }

    /** Whether this display can make OpenGL contexts at all (a bare X server cannot). */
    static bool displayOffersOpenGL();

    std::atomic<bool> checkPending { true };
    std::atomic<bool> fallbackPending { false };
    juce::OpenGLContext context;
    juce::Component* topLevel = nullptr;
    juce::Component* owner = nullptr;

private:
    /** Ticks the window has been showing without a frame from the render thread. */
    int ticksWithoutFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLRender)
};

class ThumpvaultAudioProcessorEditor : public corvane::ExoAudioProcessorEditor
{
public:
    explicit ThumpvaultAudioProcessorEditor (ThumpvaultAudioProcessor&);
    ~ThumpvaultAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    OpenGLRender renderer;

private:
    juce::TooltipWindow tooltipWindow { nullptr, 2000 };
    ThumpvaultAudioProcessor& thumpvault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumpvaultAudioProcessorEditor)
};
