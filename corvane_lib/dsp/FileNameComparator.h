#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
/** Orders files by their names without extension, naturally ("Saw 2" before "Saw 10"), for
    juce::Array::sort. */
struct FileNameComparator
{
    static int compareElements (const juce::File& first, const juce::File& second);
};

} // namespace corvane
