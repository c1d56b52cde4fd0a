#pragma once

#include "DestinationsComponent.h"
#include "corvane_lib/gui/WaveDisplaySelector.h"
#include "corvane_lib/parameters/ExoAudioParameter.h"

/** An LFO tab: the LFO's shape with its phase, smoothing and polarity drawn in, its knobs and
    switches, and its matrix rows. */
class LFOComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     private corvane::ExoAudioParameter::Listener
{
public:
    LFOComponent (corvane::Wavetable& wavetable, const juce::String& title);
    ~LFOComponent() override;

    /** which 0 binds the first LFO's parameters, 1 the second's, anything else none; the rows
        are bound as DestinationsComponent::bindToState says. */
    void bindToState (corvane::PluginState* state, int which, int firstRow, int sourceIndex,
                      juce::Component* dragListener);

    corvane::WaveDisplaySelector& getWaveSelector() noexcept { return waveSelector; }
    DestinationsComponent& getDestinations() noexcept { return destinations; }
    corvane::Knob& getSpeedKnob() noexcept { return speedKnob; }
    corvane::Knob& getGainKnob() noexcept { return gainKnob; }
    corvane::Knob& getSmoothKnob() noexcept { return smoothKnob; }
    juce::Slider& getPhaseSlider() noexcept { return phaseSlider; }
    juce::ToggleButton& getRetrigButton() noexcept { return retrigButton; }
    juce::ToggleButton& getBipolarButton() noexcept { return bipolarButton; }
    juce::ToggleButton& getSyncButton() noexcept { return syncButton; }

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    /** The phase as a bar with its value written in, legible at the bar's small height. */
    struct PhaseBar : public juce::Slider
    {
        void paint (juce::Graphics&) override;
    };

    void parameterChanged (corvane::ExoAudioParameter&) override { updatePreview(); }
    /** The drawn cycle follows phase, smoothing and polarity however they were changed. */
    void updatePreview();

    corvane::PluginState* pluginState = nullptr;
    juce::Label titleLabel;
    corvane::WaveDisplaySelector waveSelector;
    corvane::Knob speedKnob, gainKnob;
    juce::Label speedCaption, gainCaption;
    juce::ToggleButton retrigButton { TRANS ("Retrig") };
    PhaseBar phaseSlider;
    juce::ToggleButton bipolarButton { TRANS ("Bipolar") };
    corvane::Knob smoothKnob;
    juce::Label smoothCaption;
    juce::ToggleButton syncButton { TRANS ("Sync") };
    DestinationsComponent destinations;
    juce::Array<corvane::ExoAudioParameter*> watchedParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOComponent)
};
