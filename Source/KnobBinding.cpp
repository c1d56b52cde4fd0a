/*
 * Connects knobs and other controls to the plugin state's parameters and disconnects them again.
 * It also hooks a knob to its live modulation value when the state has a modulation matrix.
 */
#include "KnobBinding.h"

#include "corvane_lib/dsp/ModulationMatrixState.h"

void bindKnobToParameter (corvane::PluginState& state, const juce::String& id, corvane::Knob& knob, bool normalised)
{
    auto& parameter = state.getParameter (id);
    parameter.bind (&knob);

    auto* matrix = state.getModulationState();
    // Only a positive destination index is given a modulation source; without a matrix the knob is
    // bound but shows no modulation.
    if (matrix != nullptr && parameter.destinationIndex > 0)
        knob.setModulationValue (matrix->getCurrentValueSource (parameter.destinationIndex), normalised);
}

void releaseParameterBindings (corvane::PluginState& state, std::initializer_list<const juce::Component*> controls)
{
    for (auto* parameter : state.getParameters())
    {
        for (auto* control : controls)
        {
            if (control != nullptr && (parameter->getSlider() == control || parameter->getButton() == control
                                       || parameter->getComboBox() == control))
            {
                parameter->unBind();
                // Each parameter is unbound at most once, even if it matches several of the given
                // controls.
                break;
            }
        }
    }
}
