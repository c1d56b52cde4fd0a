#pragma once

#include <juce_core/juce_core.h>

/** Told on the message thread how a bank export or import ended. */
class ZipListener
{
public:
    virtual ~ZipListener() = default;
    /** An export has written zipFile completely. */
    virtual void success (juce::File zipFile) { juce::ignoreUnused (zipFile); }
    /** An export or import did not happen; message says why, for the user. */
    virtual void zipFailed (const juce::String& message) { juce::ignoreUnused (message); }
    /** An import has put its banks into place; summary says what was added. */
    virtual void bankImported (const juce::String& summary) { juce::ignoreUnused (summary); }
};
