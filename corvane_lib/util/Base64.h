#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
/** Decodes the framework's base-64 text form ("<byte count>.<data>"), refusing texts whose byte
    count is not a plain number or promises more bytes than the data can hold: the framework
    would otherwise allocate whatever a damaged or hostile document asks for. */
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& out);

} // namespace corvane
