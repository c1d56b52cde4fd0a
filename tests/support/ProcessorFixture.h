#pragma once

#include "PluginProcessor.h"
#include "TestContentFolder.h"

#include <gtest/gtest.h>

namespace testsupport
{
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
