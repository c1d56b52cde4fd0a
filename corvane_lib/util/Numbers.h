#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
/** The framework's decimal reader (String::getDoubleValue) without its one flaw: an exponent of
    ten or more digits overflows an int inside it, which is undefined behaviour. Such an exponent
    is read as 99999 instead, giving the infinity or zero the text means; everything else reads
    exactly as the framework reads it. */
double readDouble (const juce::String& text);

/** readDouble of an attribute, or the fallback when the attribute is missing. */
double doubleAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback = 0.0);

} // namespace corvane
