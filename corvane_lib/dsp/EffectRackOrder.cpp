#include "EffectRackOrder.h"

namespace corvane
{
EffectRackOrder::EffectRackOrder (const juce::String& orderId, int numEntries)
    : id (orderId), entries ((size_t) juce::jmax (0, numEntries))
{
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = (int) i;
}

juce::String EffectRackOrder::toString() const
{
    juce::StringArray tokens;
    for (auto e : getEntries())
        tokens.add (juce::String (e));
    return tokens.joinIntoString (",");
}

void EffectRackOrder::fromString (const juce::String& text)
{
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (size_t k = 0; k < entries.size(); ++k)
            entries[k] = (int) k < tokens.size() ? tokens[(int) k].getIntValue() : (int) k;
    }
    notifyListeners();
}

std::vector<int> EffectRackOrder::getEntries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return entries;
}

void EffectRackOrder::setEntries (const std::vector<int>& newEntries)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (size_t k = 0; k < entries.size() && k < newEntries.size(); ++k)
            entries[k] = newEntries[k];
    }
    notifyListeners();
}

void EffectRackOrder::notifyListeners()
{
    for (int i = (int) listeners.size(); --i >= 0;)
        listeners[(size_t) i](*this);
}

} // namespace corvane
