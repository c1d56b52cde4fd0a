#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
/** Appends the files matching a wildcard inside a folder (or its whole tree), sorted by name. */
void listFilesAsFileArray (const juce::File& folder, juce::Array<juce::File>& out,
                           const juce::String& wildcard, bool topLevelOnly);

} // namespace corvane
