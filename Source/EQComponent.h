/*
 * Lays out the equaliser display and a column of Q knobs, one per display band.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EQDisplay.h"
#include "corvane_lib/gui/Knob.h"

#include <array>

namespace corvane { class PluginState; }
class MultiEQ;

/** The equaliser's display beside one Q knob per band. */
class EQComponent : public juce::Component,
                    public juce::Slider::Listener
{
public:
    EQComponent (corvane::PluginState& state, MultiEQ* equaliser);
    ~EQComponent() override;

    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    EQDisplay& getDisplay() noexcept { return display; }
    corvane::Knob& getQKnob (int band) noexcept { return qKnobs[(size_t) band]; }

private:
    /* Referenced, not owned: the state must outlive this component. */
    corvane::PluginState& pluginState;
    /* May be null, in which case no knob is bound to a parameter. */
    MultiEQ* equaliser;
    EQDisplay display;
    std::array<corvane::Knob, EQDisplay::numBands> qKnobs;
};
