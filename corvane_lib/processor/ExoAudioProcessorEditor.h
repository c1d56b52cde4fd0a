#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
class ExoAudioProcessor;

/** The window frame of the library's instruments: one main component laid out at its design
    size and scaled as a whole. The frame is its own bounds constrainer, so the corner grip, the
    host and the standalone window all resize through the same limits and aspect ratio. */
class ExoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public juce::ComponentBoundsConstrainer
{
public:
    explicit ExoAudioProcessorEditor (ExoAudioProcessor& owner);
    ~ExoAudioProcessorEditor() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;
    void resizeEnd() override;

    double getScale() const noexcept { return scale; }
    juce::Component* getMainComponent() const noexcept { return mainComponent.get(); }
    juce::ResizableCornerComponent* getResizeCorner() const noexcept { return resizeCorner.get(); }
    juce::File getSizeFile() const;

    /** A remembered size brought within the limits at the design aspect. A scale that is not a
        number gives half the design size. */
    static juce::Point<int> sizeForScale (double scale, int baseWidth, int baseHeight);
    /** A host's width and height, kept when they fit the limits and the aspect, else rebuilt
        from the width (or half the design size when the width is unusable). */
    static juce::Point<int> checkedHostSize (int width, int height, int baseWidth, int baseHeight);

protected:
    /** Installs the main window and opens at the remembered size. Called once by the instrument's
        editor after it has set up its renderer and look-and-feel. */
    void setMainComponent (std::unique_ptr<juce::Component> main);

    /** The scale in the size file, or NaN when there is no readable file. */
    double readRememberedScale() const;

    bool useScale = false;
    juce::Rectangle<int> lastBounds;
    std::unique_ptr<juce::Component> mainComponent;
    ExoAudioProcessor* processor;
    int baseWidth = 400, baseHeight = 200;
    double scale = 0.5;
    bool aspectLocked = false;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;

private:
    void applyScale (double newScale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoAudioProcessorEditor)
};

} // namespace corvane
