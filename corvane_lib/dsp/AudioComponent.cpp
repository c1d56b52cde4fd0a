#include "AudioComponent.h"

namespace corvane
{
float AudioComponent::process (float) { return 0.0f; }

float AudioComponent::process() { return 0.0f; }

void AudioComponent::process (float* samples, int numSamples)
{
    if (samples == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = process (samples[i]);
}

void AudioComponent::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = process (left[i]);
        right[i] = process (right[i]);
    }
}

void AudioComponent::process (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();

    if (buffer.getNumChannels() == 1)
    {
        buffer.setNotClear();
        process (buffer.getWritePointer (0), n);
    }
    else if (buffer.getNumChannels() == 2)
    {
        buffer.setNotClear();
        process (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    }
}

void AudioComponent::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    setSampleRate (newSampleRate);
    blockSize = juce::jmax (0, newBlockSize);
    numChannels = juce::jmax (0, newNumChannels);
}

void AudioComponent::setSampleRate (double newSampleRate)
{
    if (isUsableRate (newSampleRate))
        sampleRate = newSampleRate;
}

void AudioComponent::setModulationMatrix (ModulationMatrix* matrix) { modulationMatrix = matrix; }

bool AudioComponent::skipSilence (int) noexcept
{
    return false;
}

bool AudioComponent::passesUnchanged (int) noexcept
{
    return false;
}

bool AudioComponent::holdsOnlyQuietTail (int) const noexcept
{
    return false;
}

void AudioComponent::endQuietTail() noexcept {}

} // namespace corvane
