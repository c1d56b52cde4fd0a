/*
 * Reads decimal text with the framework's reader, but first cuts any exponent longer than five
 * significant digits down to a fixed 99999. doubleAttribute sends XML attributes through the same
 * reader.
 */
#include "Numbers.h"

namespace corvane
{
double readDouble (const juce::String& text)
{
    // Find an exponent in the leading number the way the framework's reader walks it.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    while (p.isDigit() || *p == '.')
        ++p;
    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    auto digits = p + 1;
    if (*digits == '-' || *digits == '+')
        ++digits;
    // Leading zeros of the exponent are skipped so that only its significant digits are counted:
    // "1e000007" has one.
    while (*digits == '0')
        ++digits;
    auto end = digits;
    int significant = 0;
    while (end.isDigit())
    {
        ++end;
        ++significant;
    }
    if (significant <= 5)
        return text.getDoubleValue();

    // Keeps the mantissa, the 'e', the exponent's sign and its leading zeros, then appends 99999.
    // For example, "1e-00012345678" becomes "1e-0099999", which reads as zero.
    const auto mantissaAndSign = juce::String (text.getCharPointer(), digits);
    return (mantissaAndSign + "99999").getDoubleValue();
}

double doubleAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback)
{
    return element.hasAttribute (name) ? readDouble (element.getStringAttribute (name)) : fallback;
}

} // namespace corvane
