#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace corvane
{
/** A fixed-length list of floats saved with the sound as comma-separated text. */
struct FloatArrayParameter
{
    using Listener = std::function<void (FloatArrayParameter&)>;

    FloatArrayParameter (const juce::String& parameterName, int size, bool writeRaw)
        : name (parameterName), raw (writeRaw), values ((size_t) juce::jmax (0, size), 0.0f)
    {
    }

    /** Raw values keep full precision; the others are written as integer percentages. */
    juce::String toString() const;
    /** Reads the text form; an empty text changes nothing and extra tokens are ignored. */
    void setFromString (const juce::String& text);

    juce::String name;
    bool raw;
    std::vector<float> values;
    std::vector<Listener> listeners;
};

} // namespace corvane
