#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
/** Names that come from outside (typed by the user, read from a preset, a state block or a
    shared file) and become file names. A name is only ever a single file name inside a folder
    the caller owns: it can never point anywhere else. */
namespace SafeNames
{
    /** Longer names are refused (also keeps them inside every file system's name limit). */
    constexpr int maxLength = 128;

    /** Why this cannot be used as a file name; empty when it can. The name is checked as given,
        after trimming surrounding white space. */
    juce::String whyRefused (const juce::String& name);

    /** folder/<name><extension> (an extension already ending the name is not doubled), or a
        failure that says why the name is refused. Nothing is touched on disk. */
    juce::Result childFile (const juce::File& folder, const juce::String& name,
                            const juce::String& extension, juce::File& result);
} // namespace SafeNames

} // namespace corvane
