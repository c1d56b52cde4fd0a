#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace corvane
{
/** The order in which the effect rack runs its entries, by storage index. */
class EffectRackOrder
{
public:
    EffectRackOrder (const juce::String& orderId, int numEntries);

    const juce::String& getID() const noexcept { return id; }

    /** Entries as decimal ints joined with ",". */
    juce::String toString() const;
    /** Entry k takes token k; entries after the last token go back to their own index. */
    void fromString (const juce::String& text);

    std::vector<int> getEntries() const;
    void setEntries (const std::vector<int>& newEntries);

    using Listener = std::function<void (EffectRackOrder&)>;
    void addListener (Listener l) { listeners.push_back (std::move (l)); }

    mutable std::mutex lock;

private:
    void notifyListeners();

    juce::String id;
    std::vector<int> entries;
    std::vector<Listener> listeners;
};

} // namespace corvane
