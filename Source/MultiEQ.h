#pragma once

#include "Biquad.h"
#include "corvane_lib/dsp/AudioComponent.h"

namespace corvane { class PluginState; }

/** Three peaking bands in series. The equaliser registers its own band parameters with the
    state; the rack binds them. The display reads `filters`, `numBands`, the frequency range,
    `eqSampleRate` and `bandIds`. */
class MultiEQ : public corvane::AudioComponent
{
public:
    struct BandIds
    {
        juce::String frequency, gain, bandwidth;
    };

    static constexpr int maxBands = 8;

    explicit MultiEQ (int bandsInUse = 3);

    /** Adds, band by band, the gain, frequency and bandwidth parameters ("EQ-gain1",
        "EQ-freq1", "EQBandwidth1", …) as host parameters, and records their IDs. */
    void createParameters (corvane::PluginState& state);

    void process (float* left, float* right, int numSamples) override;
    /** Channels 0 and 1; a mono buffer has its one channel filtered. */
    void process (juce::AudioBuffer<float>& buffer) override;
    /** Skips silence once every band's memories are empty. */
    bool skipSilence (int numSamples) noexcept override;
    bool holdsOnlyQuietTail (int numSamples) const noexcept override;
    void endQuietTail() noexcept override;
    using corvane::AudioComponent::process;

    void setSampleRate (double newSampleRate) override;

    /** Maps 0 … 1 onto the gain range; 0.5 is 0 dB. */
    void setGainAsRatio (int band, float ratio) noexcept;
    /** Maps 0 … 1 logarithmically onto minFrequency … maxFrequency. */
    void setFrequencyAsRatio (int band, float ratio) noexcept;
    void setBandwidth (int band, float q) noexcept;
    double ratioToFrequency (double ratio) const noexcept;

    /** Clears every filter's memories (before a preset is applied, while processing is off). */
    void reset() noexcept;

    juce::Array<BandIds> bandIds;
    juce::String prefix { "EQ" };
    corvane::PluginState* pluginState = nullptr;
    double minFrequency = 20.0, maxFrequency = 20000.0;
    double minGainDb = -18.0, maxGainDb = 18.0;
    double eqSampleRate = 44100.0;
    int numBands = 3;
    std::array<Biquad, maxBands> filters;

private:
    bool isBand (int band) const noexcept { return band >= 0 && band < numBands; }

    /** Every band's memories were seen empty and no block has been processed since. */
    bool memoriesEmpty = false;
};
