#pragma once

#include "AudioComponent.h"

namespace corvane
{
/** Holds a rack slot whose effect has not been built yet: audio passes unchanged. */
class PassThroughEffect : public AudioComponent
{
public:
    float process (float sample) override { return sample; }
    void process (float*, int) override {}
    void process (float*, float*, int) override {}
    void process (juce::AudioBuffer<float>&) override {}
    using AudioComponent::process;
};

} // namespace corvane
