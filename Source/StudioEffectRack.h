#pragma once

#include "Amp.h"
#include "LowpassHighpass.h"
#include "MultiEQ.h"
#include "corvane_lib/dsp/MegaChorus.h"
#include "corvane_lib/dsp/EffectRack.h"
#include "corvane_lib/dsp/ExoCompressor.h"

#include <memory>

namespace corvane { class PluginState; }

/** The instrument's five-slot effect rack: amp, compressor, equaliser, chorus and low/high-pass,
    created in that storage order and run in the order of the state's global effect order.
    Every effect starts switched off; the processor's on/off bindings switch them. */
class StudioEffectRack : public corvane::EffectRack
{
public:
    explicit StudioEffectRack (corvane::PluginState& state);
    ~StudioEffectRack() override;

    /** Hands the voice's matrix to every effect; null runs them unmodulated. */
    void setModulationMatrix (corvane::ModulationMatrix* matrix) override;

    Amp* amp = nullptr;
    corvane::ExoCompressor* compressor = nullptr;
    MultiEQ* equaliser = nullptr;
    corvane::MegaChorus* chorus = nullptr;
    LowpassHighpass* lowHigh = nullptr;

    corvane::PluginState& pluginState;

private:
    void bindParameters();

    /** Bound functions outlive the rack inside the parameters; they check this first. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
