/*
 * Puts the equaliser display beside one Q knob per band. Each knob is tied to its band's bandwidth
 * parameter when the equaliser has that band, and any Q change makes the display recompute its
 * summed curve.
 */
#include "EQComponent.h"

#include "Artwork.h"

#include "KnobBinding.h"
#include "MultiEQ.h"
#include "corvane_lib/parameters/PluginState.h"

EQComponent::EQComponent (corvane::PluginState& state, MultiEQ* eq)
    : pluginState (state), equaliser (eq), display (state, eq)
{
    addAndMakeVisible (display);

    auto bandColour = juce::Colours::orange;
    for (int b = 0; b < EQDisplay::numBands; ++b)
    {
        auto& knob = qKnobs[(size_t) b];
        knob.setRange (0.3, 5.0);
        knob.setValue (1.0, juce::dontSendNotification);
        // Each fill is the band colour with its RGB divided by 1.1. The hue then turns by 0.1 per
        // band, starting from orange.
        knob.setColour (juce::Slider::rotarySliderFillColourId,
                        juce::Colour::fromRGBA ((juce::uint8) (bandColour.getRed() / 1.1f),
                                                (juce::uint8) (bandColour.getGreen() / 1.1f),
                                                (juce::uint8) (bandColour.getBlue() / 1.1f), bandColour.getAlpha()));
        bandColour = bandColour.withRotatedHue (0.1f);
        knob.setFilmstrip (Artwork::get ("knobSmall"), true);

        // Without an equaliser, or for a band it lacks, the knob stays unbound and only drives the
        // curve refresh.
        if (equaliser != nullptr && b < equaliser->bandIds.size())
        {
            bindKnobToParameter (pluginState, equaliser->bandIds[b].bandwidth, knob);
        }
        // After the binding, so the band has its new Q when the curve is recomputed.
        knob.addListener (this);
        addAndMakeVisible (knob);
    }
}

EQComponent::~EQComponent()
{
    // Releases the bindings made in the constructor, one knob at a time.
    for (auto& knob : qKnobs)
        releaseParameterBindings (pluginState, { &knob });
}

void EQComponent::resized()
{
    display.setBoundsRelative (0.0f, 0.001f, 0.86f, 0.99f);
    for (int b = 0; b < EQDisplay::numBands; ++b)
        qKnobs[(size_t) b].setBounds (getWidth() - 35, 19 + juce::roundToInt (b * (getHeight() - 18) / 3.0), 36, 36);
}

void EQComponent::sliderValueChanged (juce::Slider* slider)
{
    // Only a Q knob triggers a recompute, and the curve is read from the bands as they are at that
    // moment.
    for (auto& knob : qKnobs)
        if (slider == &knob)
            display.updateMagnitudeResponse();
}
