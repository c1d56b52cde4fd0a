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
        quietRun = 0;
        return;
    }

    // Silence passes effects at rest untouched; they only move their controls on. An effect that
    // runs may still leave silence for the next one. With no effect on, or only ones that pass
    // the block unchanged either way, nobody asks. Without the shortcut silence is looked for all
    // the same, since tails end the same way with it or without.
    enum class Silence { unknown, yes, no } silence = Silence::unknown;
    bool cameInSilent = false, remembering = false;
    const auto lookForSilence = [&]
    {
        cameInSilent = isSilent (left, right, numSamples);
        silence = cameInSilent ? Silence::yes : Silence::no;
    };
    // After a silent block silence is likely again, so it is asked first. An effect that would pass
    // the block unchanged then skips it as silence: the same state either way, one call fewer.
    if (skipSilentEffects && lastBlockSilent)
        lookForSilence();
    lastBlockSilent = false;
    forEachInOrder ([&] (AudioComponent& e)
    {
        remembering = remembering || e.remembersSound;
        if (silence != Silence::yes && skipSilentEffects && e.passesUnchanged (numSamples))
            return;
        if (silence == Silence::unknown)
            lookForSilence();
        if (silence == Silence::yes && skipSilentEffects && e.skipSilence (numSamples))
        {
            ++silentBlocksSkipped;
            return;
        }
        e.process (left, right, numSamples);
        if (silence == Silence::yes && ! isSilent (left, right, numSamples))
            silence = Silence::no;
    });

    // A tail counts as under the floor only once it has stayed there a while: a single short
    // block may just hold a zero crossing.
    const bool quiet = remembering && cameInSilent
                       && (silence == Silence::yes || isUnder (left, right, numSamples, quietFloor));
    quietRun = quiet ? juce::jmin (quietRun + numSamples, 1 << 30) : 0;
    if (silence == Silence::no && quietRun >= quietWindow && endQuietTails (numSamples))
    {
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        silence = Silence::yes;
    }
    lastBlockSilent = silence == Silence::yes;
}

bool EffectRack::endQuietTails (int numSamples) noexcept
{
    // All or none: an effect still sounding further on would hear any one tail's end, and might
    // make it louder than the floor.
    bool quiet = true;
    forEachInOrder ([&quiet, numSamples] (AudioComponent& e)
                    { quiet = quiet && (! e.remembersSound || e.holdsOnlyQuietTail (numSamples)); });
    if (! quiet)
        return false;
    forEachInOrder ([] (AudioComponent& e) { e.endQuietTail(); });
    return true;
}

void EffectRack::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumSamples() <= 0)
        return;
    forEachInOrder ([&buffer] (AudioComponent& e) { e.process (buffer); });
}

void EffectRack::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    setQuietWindow (newSampleRate);
    for (auto* e : effects)
        e->prepare (newSampleRate, newBlockSize, newNumChannels);
}

void EffectRack::setSampleRate (double newSampleRate)
{
    setQuietWindow (newSampleRate);
    for (auto* e : effects)
        e->setSampleRate (newSampleRate);
}

void EffectRack::setQuietWindow (double rate) noexcept
{
    if (isUsableRate (rate))
        quietWindow = quietWindowAt (rate);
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
