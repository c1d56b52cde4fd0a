#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvane
{
/** A named text saved with the sound (the editor size, for instance). */
struct StringParameter
{
    using Listener = std::function<void (const juce::String& name, const juce::String& value)>;

    StringParameter (const juce::String& parameterName, const juce::String& initialValue)
        : name (parameterName), value (initialValue), defaultValue (initialValue), identifier (parameterName)
    {
    }

    /** Sets the value and tells every listener, last added first. */
    void apply (const juce::String& newValue)
    {
        value = newValue;
        for (int i = (int) listeners.size(); --i >= 0;)
            listeners[(size_t) i](name, value);
    }

    std::vector<Listener> listeners;
    juce::String name;
    juce::String value;
    juce::String defaultValue;
    juce::Identifier identifier;
};

} // namespace corvane
