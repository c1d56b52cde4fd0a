/*
 * Draws the equaliser's summed response curve over a gain and frequency grid, with one handle per
 * band. Dragging a handle writes the band's frequency and gain parameters. Hovering shows a
 * floating read-out window. Preset loads arrive through the PluginState listener and are handled
 * later on the message thread.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EQBandInfoComponent.h"
#include "corvane_lib/parameters/PluginState.h"

#include <array>
#include <memory>
#include <vector>

class MultiEQ;

/** The equaliser's summed response with one draggable handle per band (left/right is the
    band's frequency, up/down its gain) and a floating read-out of the band under the pointer. */
class EQDisplay : public juce::Component,
                  public corvane::PluginState::Listener,
                  private juce::AsyncUpdater
{
public:
    static constexpr int numBands = 3;
    /* handleSize is twice handleRadius, so a handle's bounds are centred on the band's point. */
    static constexpr float handleSize = 30.0f, handleRadius = 15.0f;

    EQDisplay (corvane::PluginState& state, MultiEQ* equaliser);
    ~EQDisplay() override;

    /** Recomputes the summed curve from the bands as they are now. */
    void updateMagnitudeResponse();
    /** Puts every handle where its band's frequency and gain say. */
    void placeHandles();

    void presetLoaded() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Rectangle<float> getHandleBounds (int band) const { return handles[(size_t) band].bounds; }
    bool isReadOutShowing() const noexcept { return infoBox != nullptr; }
    EQBandInfoComponent* getReadOut() const noexcept { return infoBox.get(); }

private:
    struct Handle
    {
        juce::Rectangle<float> bounds;
        int number = 0;
        /* pulse is the current ring growth in pixels, and pulsePhase counts the repaints within
           one swell. */
        int pulse = 0, pulsePhase = 0;
    };

    void handleAsyncUpdate() override;
    int handleAt (juce::Point<float> p) const;
    juce::Point<float> clampToDisplay (juce::Point<float> p) const;
    corvane::ExoAudioParameter* bandParameter (int band, bool gain) const;
    void showReadOut (int band, juce::Point<float> p, int decimalsFrequency, int decimalsGain);
    void moveReadOut (juce::Point<float> p);
    void closeReadOut();
    void drawGrid (juce::Graphics&) const;
    void drawCurve (juce::Graphics&, const std::vector<float>& dbColumns, juce::Colour) const;
    void drawHandle (juce::Graphics&, Handle&, bool isHovered) const;
    float scaleFactor() const;

    corvane::PluginState& pluginState;
    MultiEQ* equaliser;
    std::unique_ptr<EQBandInfoComponent> infoBox;
    /* -1 means no band. shownBand is the band whose read-out is open, and selectedBand is the band
       being dragged. */
    int hoveredBand = -1, shownBand = -1, selectedBand = -1;
    /* Replaced by the equaliser's own gain limits when one exists. */
    juce::NormalisableRange<float> gainRange { -18.0f, 18.0f };
    std::array<Handle, numBands> handles;
    /* magnitudes holds one summed dB value per pixel column of the display. */
    std::vector<float> magnitudes, selectedMagnitudes;

    static constexpr double logMinFrequency = 1.3010299956639813;
    static constexpr double logMaxFrequency = 4.301029995663981;
    static constexpr juce::uint32 bandColour = 0xff7bca30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQDisplay)
};
