#pragma once

#include "corvane_lib/gui/Knob.h"
#include "corvane_lib/parameters/PluginState.h"

/** Attaches a knob to its parameter and lets it show that parameter's live modulation.
    normalised is false for parameters whose modulation arrives in their own units. */
void bindKnobToParameter (corvane::PluginState& state, const juce::String& id, corvane::Knob& knob,
                          bool normalised = true);

/** Detaches every parameter still bound to one of these controls, so that none keeps pointing
    at a control that is about to be deleted. */
void releaseParameterBindings (corvane::PluginState& state, std::initializer_list<const juce::Component*> controls);
