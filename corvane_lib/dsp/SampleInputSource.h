#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
struct Sample;

/** The sample's audio as an in-memory 32-bit WAV image (for thumbnails); null without audio. */
juce::MemoryInputStream* sampleToInputStream (Sample* sample);

/** Lets a thumbnail read a sample record as if it were a file. The sample is not owned. */
class SampleInputSource : public juce::InputSource
{
public:
    explicit SampleInputSource (Sample* s) : sample (s) {}

    juce::InputStream* createInputStream() override;
    juce::InputStream* createInputStreamFor (const juce::String& relatedItemPath) override;
    juce::int64 hashCode() const override;

    Sample* sample = nullptr;
};

} // namespace corvane
