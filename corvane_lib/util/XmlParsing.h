#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
/** Parses a whole XML document and refuses one that stops before its root element is closed.
    The framework's parser accepts a truncated document as a shorter one, which would turn a
    damaged preset or host state into a silent reset of everything it lacks. */
std::unique_ptr<juce::XmlElement> parseCompleteXml (const juce::String& text, juce::String& error);

/** Documents nested deeper than this are refused; every document of the instrument is shallow. */
constexpr int maxNestingDepth = 256;

/** Text from bytes that should be UTF-8. The framework's strings step over the terminator of a
    multi-byte sequence cut short (reading past the end of their memory), so every malformed
    sequence becomes U+FFFD here instead; a leading byte-order mark is dropped. */
juce::String textFromUtf8 (const void* data, size_t numBytes);

/** The same for a file, read as UTF-8; a missing or unreadable file is an error too. */
std::unique_ptr<juce::XmlElement> parseCompleteXml (const juce::File& file, juce::String& error);

} // namespace corvane
