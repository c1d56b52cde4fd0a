/*
 * Builds a modulation-envelope tab. bindToState binds the editor's four knobs to one envelope's
 * attack, decay, sustain and release parameters, and binds the destinations beside it to that
 * envelope's matrix rows. It also remembers the state, so the destructor can release the knob
 * bindings.
 */
#include "ModEnvComponent.h"

#include "Artwork.h"
#include "KnobBinding.h"
#include "ThumpvaultIdentifiers.h"

void bindEnvelopeKnobs (corvane::PluginState& state, corvane::MultiStageEnvelopeComponent& envelope,
                        const juce::String (&ids)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        envelope.getKnob (i).setFilmstrip (Artwork::get ("knobEnvelope"), true);
        bindKnobToParameter (state, ids[i], envelope.getKnob (i));
    }

    // The parameters may hold other values than the stage set (an old preset): the drawn shape wins.
    envelope.updateKnobsFromStages();
}

ModEnvComponent::ModEnvComponent (corvane::EnvelopeStages& stages)
    : envelope (stages)
{
    addAndMakeVisible (envelope);
    addAndMakeVisible (destinations);
}

ModEnvComponent::~ModEnvComponent()
{
    // Only knobs bound through bindToState hold bindings; without a state nothing is released.
    if (pluginState != nullptr)
        releaseParameterBindings (*pluginState, { &envelope.getKnob (0), &envelope.getKnob (1),
                                                  &envelope.getKnob (2), &envelope.getKnob (3) });
}

void ModEnvComponent::bindToState (corvane::PluginState* state, int which, int firstRow, int sourceIndex,
                                   juce::Component* dragListener)
{
    if (state == nullptr)
        return;

    pluginState = state;
    if (which == 0)
        bindEnvelopeKnobs (*state, envelope, { MOD1_ATTACK, MOD1_DECAY, MOD1_SUSTAIN, MOD1_RELEASE });
    else if (which == 1)
        bindEnvelopeKnobs (*state, envelope, { MOD2_ATTACK, MOD2_DECAY, MOD2_SUSTAIN, MOD2_RELEASE });

    // Rows are bound even when which matches neither envelope.
    destinations.bindToState (state, firstRow, sourceIndex, dragListener);
}

void ModEnvComponent::resized()
{
    // The 0.02 gap between 0.63 and 0.65 separates the editor from the rows.
    envelope.setBoundsRelative (0.0f, 0.0f, 0.63f, 1.0f);
    destinations.setBoundsRelative (0.65f, 0.0f, 0.35f, 1.0f);
}
