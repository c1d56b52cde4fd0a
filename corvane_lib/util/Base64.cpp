/*
 * Checks the byte-count prefix of the framework's base-64 text before letting it decode.
 */
#include "Base64.h"

namespace corvane
{
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& out)
{
    const auto dot = text.indexOfChar ('.');
    if (dot < 1 || dot > 10)
        return false;

    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789"))
        return false;

    const auto bytes = count.getLargeIntValue();
    const auto dataChars = (juce::int64) (text.length() - dot - 1);
    // The count may exceed three bytes per four data characters by at most 3; with 8 data
    // characters, up to 9 bytes pass.
    if (bytes > (dataChars * 3) / 4 + 3)
        return false;

    return out.fromBase64Encoding (text);
}

} // namespace corvane
