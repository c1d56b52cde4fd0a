#pragma once

#include <juce_core/juce_core.h>

namespace corvane::unittext
{
/** Splits typed text such as "-6 dB", "250ms" or "1.5" into its number and its unit (lower case,
    trimmed, possibly empty). False when the text does not start with a number. */
bool readNumber (const juce::String& text, double& number, juce::String& unit);

/** A frequency typed as "440", "440 hz", "1.2k" or "1.2 kHz", in hertz. */
bool readFrequency (const juce::String& text, double& hz);

/** Where hz lies on a law running from 10^logMin to 10^logMax, clamped to 0…1. */
float positionOnLogLaw (double hz, double logMin, double logMax);
} // namespace corvane::unittext
