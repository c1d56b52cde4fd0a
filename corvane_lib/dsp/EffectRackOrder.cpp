#include "EffectRackOrder.h"

namespace corvane
{
EffectRackOrder::EffectRackOrder (const juce::String& orderId, int entryCount)
    : id (orderId), numEntries (juce::jlimit (0, maxEntries, entryCount))
{
    setEntries ({});
}

std::uint64_t EffectRackOrder::pack (const Snapshot& s) noexcept
{
    std::uint64_t word = 0;
    for (int p = 0; p < s.size; ++p)
        word |= (std::uint64_t) (s.entries[(size_t) p] & 0xf) << (4 * p);
    return word;
}

EffectRackOrder::Snapshot EffectRackOrder::unpack (std::uint64_t word) const noexcept
{
    Snapshot s;
    s.size = numEntries;
    for (int p = 0; p < numEntries; ++p)
        s.entries[(size_t) p] = entryIn (word, p);
    return s;
}

EffectRackOrder::Snapshot EffectRackOrder::getSnapshot() const noexcept
{
    return unpack (packed.load (std::memory_order_acquire));
}

int EffectRackOrder::getEntry (int position) const noexcept
{
    if (position < 0 || position >= numEntries)
        return -1;
    return getSnapshot()[position];
}

juce::Array<int> EffectRackOrder::getEntries() const
{
    const auto s = getSnapshot();
    juce::Array<int> result;
    for (int p = 0; p < s.size; ++p)
        result.add (s[p]);
    return result;
}

void EffectRackOrder::swapUp (int effectIndex)
{
    {
        const juce::ScopedLock sl (lock);
        auto s = getSnapshot();
        for (int p = 1; p < s.size; ++p)
            if (s[p] == effectIndex)
            {
                std::swap (s.entries[(size_t) p], s.entries[(size_t) p - 1]);
                store (s);
                break;
            }
    }
    notifyListeners();
}

void EffectRackOrder::swapDown (int effectIndex)
{
    {
        const juce::ScopedLock sl (lock);
        auto s = getSnapshot();
        for (int p = 0; p < s.size; ++p)
            if (s[p] == effectIndex)
            {
                if (p < s.size - 1)
                {
                    std::swap (s.entries[(size_t) p], s.entries[(size_t) p + 1]);
                    store (s);
                }
                break;
            }
    }
    notifyListeners();
}

void EffectRackOrder::setEntries (const juce::Array<int>& newEntries)
{
    {
        const juce::ScopedLock sl (lock);
        Snapshot s;
        std::array<bool, maxEntries> used {};

        for (auto e : newEntries)
        {
            if (s.size == numEntries)
                break;
            if (e < 0 || e >= numEntries || used[(size_t) e])
                continue;
            used[(size_t) e] = true;
            s.entries[(size_t) s.size++] = e;
        }
        for (int e = 0; e < numEntries; ++e)
            if (! used[(size_t) e])
                s.entries[(size_t) s.size++] = e;

        store (s);
    }
    notifyListeners();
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
    // Position k takes stored entry k, as saved orders have always been read; anything that is
    // not an effect index (junk, out of range) and every position past the list keeps its own
    // index, so the rack only ever runs effects that exist.
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    {
        const juce::ScopedLock sl (lock);
        Snapshot s;
        s.size = numEntries;
        for (int k = 0; k < numEntries; ++k)
        {
            const auto token = tokens[k].trim();
            const auto valid = token.isNotEmpty() && token.containsOnly ("0123456789") && token.length() < 3;
            const auto entry = valid ? token.getIntValue() : k;
            s.entries[(size_t) k] = juce::isPositiveAndBelow (entry, numEntries) ? entry : k;
        }
        store (s);
    }
    notifyListeners();
}

void EffectRackOrder::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void EffectRackOrder::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

void EffectRackOrder::notifyListeners()
{
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked (i)->effectOrderChanged();
    }
}

} // namespace corvane
