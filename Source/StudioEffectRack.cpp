#include "StudioEffectRack.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/PassThroughEffect.h"
#include "corvane_lib/parameters/PluginState.h"

StudioEffectRack::StudioEffectRack (corvane::PluginState& state) : pluginState (state)
{
    addEffect (AMP, amp = new Amp());
    addEffect (COMPRESSOR, compressor = new corvane::ExoCompressor());
    addEffect (EQUALIZER, equaliser = new corvane::PassThroughEffect());
    addEffect (CHORUS, chorus = new corvane::PassThroughEffect());
    addEffect (LOWPASSHIGHPASS, lowHigh = new corvane::PassThroughEffect());

    compressor->applyFixedSettings();
    bindParameters();

    order = pluginState.getEffectOrder (GLOBAL_EFFECT_ORDER);
}

StudioEffectRack::~StudioEffectRack()
{
    *alive = false;
}

void StudioEffectRack::bindParameters()
{
    const std::weak_ptr<bool> token = alive;
    auto bind = [this, token] (const juce::String& id, auto setter)
    {
        return pluginState.bindToFunction (id, [token, setter] (float v)
        {
            if (const auto a = token.lock(); a != nullptr && *a)
                setter (v);
        });
    };

    auto* c = compressor;
    amp->overdrive.destination = bind (OVERDRIVE_AMT, [o = &amp->overdrive] (float v) { o->setAmount (v); });
    amp->waveshaper.destination = bind (DISTORTION_AMT, [w = &amp->waveshaper] (float v) { w->setAmount (v); });
    c->inputGainDestination = bind (COMP_INPUTGAIN, [c] (float v) { c->setInputGainDecibels (v); });
    c->thresholdDestination = bind (COMP_THRESHOLD, [c] (float v) { c->setThresholdDecibels (v); });
    c->makeupDestination = bind (COMP_MAKEUP, [c] (float v) { c->setMakeupDecibels (v); });
    c->attackDestination = bind (COMP_ATTACK, [c] (float v) { c->setAttackMs (v); });
    c->releaseDestination = bind (COMP_RELEASE, [c] (float v) { c->setReleaseMs (v); });
    // No parameter drives these; the index no destination ever receives keeps them at 0.
    c->ratioDestination = 129;
    c->saturationDestination = 129;
}

void StudioEffectRack::setModulationMatrix (corvane::ModulationMatrix* matrix)
{
    for (auto* e : effects)
        e->setModulationMatrix (matrix);
}
