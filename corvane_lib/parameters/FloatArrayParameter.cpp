/*
 * Converts the array to and from its comma-separated text, and calls every listener after each
 * read of non-empty text.
 */
#include "FloatArrayParameter.h"
#include "corvane_lib/util/Numbers.h"

namespace corvane
{
juce::String FloatArrayParameter::toString() const
{
    juce::StringArray tokens;
    // Without raw, 0.257 is written as 25, because the cast truncates and anything below one
    // percent is lost.
    for (auto v : values)
        tokens.add (raw ? juce::String (v) : juce::String ((int) (v * 100.0f)));
    return tokens.joinIntoString (",");
}

void FloatArrayParameter::setFromString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    const auto count = juce::jmin ((size_t) tokens.size(), values.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto& token = tokens[(int) i];
        values[i] = raw ? (float) readDouble (token) : (float) token.getIntValue() * 0.01f;
    }

    // Listeners run from last to first, after every value has been written; tokens missing from
    // the text leave their values unchanged.
    for (int i = (int) listeners.size(); --i >= 0;)
        listeners[(size_t) i](*this);
}

} // namespace corvane
