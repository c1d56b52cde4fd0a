#pragma once

#include "AudioComponent.h"
#include "EffectRackOrder.h"

namespace corvane
{
/** A chain of stereo effects that run in place, one after another, in the order an
    EffectRackOrder gives; each runs only while its enabled flag is set. The rack owns its
    effects. Processing takes no lock: the order is read as one atomic snapshot per block. */
class EffectRack : public AudioComponent
{
public:
    EffectRack() = default;
    ~EffectRack() override;

    /** Names the effect and takes ownership of it; used while the rack is being built. */
    void addEffect (const juce::String& effectName, AudioComponent* effect);

    void process (float* left, float* right, int numSamples) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    using AudioComponent::process;

    /** Passed on to every effect in storage order; the rack's own fields stay as they are. */
    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    void setSampleRate (double newSampleRate) override;

    /** Switches the first effect with this name on or off; false when there is none. */
    bool setEffectEnabled (const juce::String& effectName, bool shouldBeEnabled);
    AudioComponent* getEffect (const juce::String& effectName) const;
    AudioComponent* getEffect (int storageIndex) const noexcept { return effects[storageIndex]; }
    int getNumEffects() const noexcept { return numEffects; }

    /** Without an order the effects run in storage order. Not owned. */
    EffectRackOrder* order = nullptr;
    /** Guards adding effects and switching them; never taken by the audio thread. */
    juce::CriticalSection lock;

    /** Off, every enabled effect processes every block: the reference the shortcut is tested
        against. */
    bool skipSilentEffects = true;
    /** Effect blocks skipped on silence so far; tests and benchmarks read it. */
    std::uint64_t silentBlocksSkipped = 0;

    /** The last block came in silent and every effect left it so; false also when the rack did
        not look (no effect changed the block either way). */
    bool leftSilence() const noexcept { return lastBlockSilent; }

protected:
    template <typename Call>
    void forEachInOrder (Call&& call);
    /** When every effect holds only a tail under the floor, ends them all. */
    bool endQuietTails (int numSamples) noexcept;
    void setQuietWindow (double rate) noexcept;
    /** Half a period of 25 Hz, the lowest a bass tail rings at here. */
    static int quietWindowAt (double rate) noexcept { return juce::jmax (1, (int) (0.02 * rate)); }

    int numEffects = 0;
    bool lastBlockSilent = false;
    /** Samples in a row that came in silent and went out under the floor while some effect on
        could still hold sound, and how many it takes before the tails may end: 20 ms. */
    int quietRun = 0, quietWindow = quietWindowAt (sampleRate);
    juce::OwnedArray<AudioComponent> effects;
};

} // namespace corvane
