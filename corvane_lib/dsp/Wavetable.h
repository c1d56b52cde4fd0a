#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace juce { class AudioProcessor; }

namespace corvane
{
/** A single-cycle table saved with the sound. */
class Wavetable
{
public:
    static constexpr int defaultSize = 256;

    explicit Wavetable (const juce::String& id, int size = defaultSize);
    virtual ~Wavetable() = default;

    const juce::String& getID() const noexcept { return id; }

    /** Adds this table's element (its floats as base-64 bytes) to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Replaces the table from its element; returns false and changes nothing when the data
        does not decode. */
    bool readFromXml (const juce::XmlElement& element);

    using Listener = std::function<void (Wavetable&)>;
    void addListener (Listener l) { listeners.push_back (std::move (l)); }
    void notifyListeners();

    juce::String id;
    juce::String name;
    std::vector<float> values;
    bool savedWithData = false;
    bool isLFOShape = false;
    juce::File folder;
    juce::StringArray availableNames;
    juce::AudioProcessor* processor = nullptr;

private:
    std::vector<Listener> listeners;
};

} // namespace corvane
