#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvane { class PluginState; class ExoAudioParameter; }

/** The instrument's host parameters, in host order: one row each. */
namespace ParameterCatalogue
{
enum class Kind { base, percent, seconds, millis, decibels, onOff, freq, freqType, beatType };

struct Entry
{
    juce::String id;
    const char* name;
    Kind kind;
    float defaultValue;      // ranged, except for the typed kinds, whose default is normalised
    float minimum, maximum, interval, skew;
    bool isModulationDestination;
    float minusInfinityDb;   // decibel parameters only
};

/** Every host parameter the processor registers, index = host index. */
const std::vector<Entry>& entries();

/** Registers entries [first, last] with the state, destinations through the destination form. */
void registerRange (corvane::PluginState& state, int first, int last);

/** Builds the parameter object one entry describes. */
corvane::ExoAudioParameter* createParameter (const Entry& entry, corvane::PluginState& state);
} // namespace ParameterCatalogue
