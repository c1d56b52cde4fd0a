#pragma once

#include "PluginProcessor.h"
#include "TestContentFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace testsupport
{
/** Index of the first NaN, infinity or sample beyond the ceiling in any channel, or -1. */
inline int firstBadSample (const juce::AudioBuffer<float>& b, float ceiling = 1.0f)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)) || std::abs (b.getSample (ch, i)) > ceiling)
                return i;
    return -1;
}

/** Sets every host parameter to a reproducible non-default value. */
inline void randomiseParameters (juce::AudioProcessor& processor, int seed)
{
    juce::Random random (seed);
    for (auto* p : processor.getParameters())
        p->setValue (random.nextFloat());
}

inline std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

/** A processor on its own fresh content folder. */
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        contentFolder = useFreshContentFolder();
        processor = std::make_unique<ThumpvaultAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        contentFolder.deleteRecursively();
    }

    corvane::PluginState& state() { return processor->pluginState; }

    juce::File contentFolder;
    std::unique_ptr<ThumpvaultAudioProcessor> processor;
};
} // namespace testsupport
