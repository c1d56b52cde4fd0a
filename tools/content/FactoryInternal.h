#pragma once

#include "FactoryContent.h"

#include <vector>

namespace factory::detail
{
juce::String writeWavetables (const juce::File& contentFolder);
juce::String writeLfoShapes (const juce::File& bankFolder, const juce::StringArray& shapeNames);
juce::String writeSamples (const juce::File& contentFolder);
juce::String writeSequences (const juce::File& contentFolder);
juce::String writePresets (const juce::File& contentFolder);

/** Mono WAV at 44.1 kHz; 32-bit float when floatingPoint, else 24-bit PCM. */
bool writeWav (const juce::File& file, const std::vector<float>& samples, bool floatingPoint);

/** Root of the transient samples that carry a pitch: "follow pitch" treats every single file
    as sounding at note 60, so tonal one-shots are tuned to it. */
constexpr int tonalSampleRoot = 60;
} // namespace factory::detail
