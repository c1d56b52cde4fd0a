#include "EffectRack.h"

#include "Silence.h"

namespace corvane
{
EffectRack::~EffectRack()
{
    // Last added first.
    const juce::ScopedLock sl (lock);
    for (int i = effects.size(); --i >= 0;)
        effects.remove (i);
}

void EffectRack::addEffect (const juce::String& effectName, AudioComponent* effect)
{
    if (effect == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    effect->name = effectName;
    effects.add (effect);
    numEffects = effects.size();
}

template <typename Call>
void EffectRack::forEachInOrder (Call&& call)
{
    if (order == nullptr)
    {
        for (int s = 0; s < numEffects; ++s)
            if (auto* e = effects.getUnchecked (s); e->enabled.load (std::memory_order_relaxed))
                call (*e);
        return;
    }

    order->visitEntries (numEffects, [&] (int s)
    {
        if (s < 0 || s >= numEffects)
            return;
        if (auto* e = effects.getUnchecked (s); e->enabled.load (std::memory_order_relaxed))
            call (*e);
    });
}

void EffectRack::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
    {
        lastBlockSilent = false;
        return;
    }

    // Silence passes effects at rest untouched; they only move their controls on. An effect that
    // runs may still leave silence for the next one. With no effect on, or only ones that pass
    // the block unchanged either way, nobody asks.
    enum class Silence { unknown, yes, no } silence = skipSilentEffects ? Silence::unknown : Silence::no;
    // After a silent block silence is likely again, so it is asked first. An effect that would pass
    // the block unchanged then skips it as silence: the same state either way, one call fewer.
    if (skipSilentEffects && lastBlockSilent)
        silence = isSilent (left, right, numSamples) ? Silence::yes : Silence::no;
    lastBlockSilent = false;
    forEachInOrder ([&] (AudioComponent& e)
    {
        if (silence != Silence::yes && skipSilentEffects && e.passesUnchanged (numSamples))
            return;
        if (silence == Silence::unknown)
            silence = isSilent (left, right, numSamples) ? Silence::yes : Silence::no;
        if (silence == Silence::yes && e.skipSilence (numSamples))
        {
            ++silentBlocksSkipped;
            return;
        }
        e.process (left, right, numSamples);
        if (silence == Silence::yes && ! isSilent (left, right, numSamples))
            silence = Silence::no;
    });
    lastBlockSilent = silence == Silence::yes;
}

void EffectRack::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumSamples() <= 0)
        return;
    forEachInOrder ([&buffer] (AudioComponent& e) { e.process (buffer); });
}

void EffectRack::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    for (auto* e : effects)
        e->prepare (newSampleRate, newBlockSize, newNumChannels);
}

void EffectRack::setSampleRate (double newSampleRate)
{
    for (auto* e : effects)
        e->setSampleRate (newSampleRate);
}

bool EffectRack::setEffectEnabled (const juce::String& effectName, bool shouldBeEnabled)
{
    const juce::ScopedLock sl (lock);
    for (auto* e : effects)
        if (e->name == effectName)
        {
            e->enabled = shouldBeEnabled;
            return true;
        }
    return false;
}

AudioComponent* EffectRack::getEffect (const juce::String& effectName) const
{
    const juce::ScopedLock sl (lock);
    for (auto* e : effects)
        if (e->name == effectName)
            return e;
    return nullptr;
}

} // namespace corvane
