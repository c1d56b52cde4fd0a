/*
 * Builds the five effects, hands them to the base rack, and wires each plug-in state parameter to
 * a setter on its effect. Each binding captures a weak pointer to the rack's alive flag, so calls
 * arriving after the rack is destroyed are dropped. The order of construction matters: the
 * compressor's fixed settings and the equaliser's parameters exist before binding, and the run
 * order is read from the state last.
 */
#include "StudioEffectRack.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/parameters/PluginState.h"

StudioEffectRack::StudioEffectRack (corvane::PluginState& state) : pluginState (state)
{
    // The typed members keep a direct pointer to each effect for the binding below.
    addEffect (AMP, amp = new Amp());
    addEffect (COMPRESSOR, compressor = new corvane::ExoCompressor());
    addEffect (EQUALIZER, equaliser = new MultiEQ (3));
    addEffect (CHORUS, chorus = new corvane::MegaChorus());
    addEffect (LOWPASSHIGHPASS, lowHigh = new LowpassHighpass());

    compressor->applyFixedSettings();
    // The equaliser's band parameters are created in the state here, before bindParameters binds
    // them by id.
    equaliser->createParameters (pluginState);
    bindParameters();

    order = pluginState.getEffectOrder (GLOBAL_EFFECT_ORDER);
}

StudioEffectRack::~StudioEffectRack()
{
    *alive = false;
}

void StudioEffectRack::bindParameters()
{
    // Bound functions hold only this weak token. After the destructor sets the flag to false, or
    // once the flag is freed, the check fails and the setter is skipped.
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
    // Each destination field keeps what bindToFunction returns for its parameter id.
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

    // The band parameters are not modulation destinations.
    auto* eq = equaliser;
    // Frequency, bandwidth and gain are bound band by band, and each lambda captures its band
    // index b by value.
    for (int b = 0; b < eq->numBands; ++b)
        bind (eq->bandIds[b].frequency, [eq, b] (float v) { eq->setFrequencyAsRatio (b, v); });
    for (int b = 0; b < eq->numBands; ++b)
        bind (eq->bandIds[b].bandwidth, [eq, b] (float v) { eq->setBandwidth (b, v); });
    for (int b = 0; b < eq->numBands; ++b)
        bind (eq->bandIds[b].gain, [eq, b] (float v) { eq->setGainAsRatio (b, v); });

    auto* ch = chorus;
    ch->rateDestination = bind (CHORUS_RATE, [ch] (float v) { ch->setRate (v); });
    ch->depthDestination = bind (CHORUS_DEPTH, [ch] (float v) { ch->setDepth (v); });
    ch->mixDestination = bind (CHORUS_MIX, [ch] (float v) { ch->setMix (v); });
    ch->crossoverDestination = bind (CHORUS_LOWPASS, [ch] (float v) { ch->setCrossoverFrequency (v); });
    // Offset and feedback have no parameter in this rack and are marked unused.
    ch->offsetDestination = corvane::MegaChorus::unusedDestination;
    ch->feedbackDestination = corvane::MegaChorus::unusedDestination;

    auto* lh = lowHigh;
    lh->lowpassCutoffDestination = bind (LOWPASS_CUTOFF, [lh] (float v) { lh->setLowpassCutoff (v); });
    lh->highpassCutoffDestination = bind (HIGHPASS_CUTOFF, [lh] (float v) { lh->setHighpassCutoff (v); });
    lh->lowpassResonanceDestination = bind (LOWPASS_RES, [lh] (float v) { lh->setLowpassResonance (v); });
    lh->highpassResonanceDestination = bind (HIGHPASS_RES, [lh] (float v) { lh->setHighpassResonance (v); });
}

void StudioEffectRack::setModulationMatrix (corvane::ModulationMatrix* matrix)
{
    // Every effect in the base rack's list receives the same matrix, including null.
    for (auto* e : effects)
        e->setModulationMatrix (matrix);
}
