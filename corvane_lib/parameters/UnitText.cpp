/*
 * Reads typed text as a leading number plus a lower-case unit, and turns a frequency into hertz;
 * readFrequency builds on readNumber. Maps hertz to a clamped 0…1 position on a logarithmic law.
 */
#include "UnitText.h"

#include "corvane_lib/util/Numbers.h"

namespace corvane::unittext
{
bool readNumber (const juce::String& text, double& number, juce::String& unit)
{
    const auto trimmed = text.trim();
    auto numeric = trimmed.initialSectionContainingOnly ("+-0123456789.eE");
    // An exponent marker without digits after it belongs to the unit, not the number.
    while (numeric.isNotEmpty() && ! juce::CharacterFunctions::isDigit (numeric.getLastCharacter()) && numeric.getLastCharacter() != '.')
        numeric = numeric.dropLastCharacters (1);

    // Rejects text such as "-" or "." whose numeric run holds no digit.
    if (! numeric.containsAnyOf ("0123456789"))
        return false;

    number = readDouble (numeric);
    if (! std::isfinite (number))
        return false;
    unit = trimmed.substring (numeric.length()).trim().toLowerCase();
    return true;
}

bool readFrequency (const juce::String& text, double& hz)
{
    double number = 0.0;
    juce::String unit;
    if (! readNumber (text, number, unit))
        return false;

    if (unit.isEmpty() || unit == "hz")
        hz = number;
    else if (unit == "k" || unit == "khz")
        hz = number * 1000.0;
    else
        return false;
    return true;
}

float positionOnLogLaw (double hz, double logMin, double logMax)
{
    // Zero, negative or NaN hz gives 0, and so does a range whose ends are equal, which would
    // divide by zero.
    if (! (hz > 0.0) || logMax == logMin)
        return 0.0f;
    // For a law from 10 Hz to 10 kHz (logMin 1, logMax 4), 1000 Hz gives (3 − 1) / 3 ≈ 0.667.
    return (float) juce::jlimit (0.0, 1.0, (std::log10 (hz) - logMin) / (logMax - logMin));
}
} // namespace corvane::unittext
