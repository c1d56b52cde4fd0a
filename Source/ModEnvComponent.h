#pragma once

#include "DestinationsComponent.h"
#include "corvane_lib/gui/MultiStageEnvelopeComponent.h"

/** A modulation-envelope tab: the envelope editor beside the envelope's matrix rows. */
class ModEnvComponent : public juce::Component
{
public:
    explicit ModEnvComponent (corvane::EnvelopeStages& stages);
    ~ModEnvComponent() override;

    /** which 0 binds the knobs to the first modulation envelope's parameters, 1 to the second's,
        anything else binds no knob; then the rows are bound (see DestinationsComponent). */
    void bindToState (corvane::PluginState* state, int which, int firstRow, int sourceIndex,
                      juce::Component* dragListener);

    corvane::MultiStageEnvelopeComponent& getEnvelope() noexcept { return envelope; }
    DestinationsComponent& getDestinations() noexcept { return destinations; }

    void resized() override;

private:
    corvane::PluginState* pluginState = nullptr;
    corvane::MultiStageEnvelopeComponent envelope;
    DestinationsComponent destinations;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModEnvComponent)
};

/** Binds an envelope editor's Att/Dec/Sus/Rel knobs to four parameters, in that order. */
void bindEnvelopeKnobs (corvane::PluginState& state, corvane::MultiStageEnvelopeComponent& envelope,
                        const juce::String (&ids)[4]);
