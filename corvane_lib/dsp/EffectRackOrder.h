#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace corvane
{
/** The order in which the effect rack runs its effects: entry p is the storage index of the
    effect processed at position p.

    Orders built here (the default, swaps, setEntries) are permutations of 0 … size − 1. A
    stored order is read position by position instead (see fromString), so an old or partial
    text may name an effect twice and skip another: "2,1" plays 2,1,2,3,4, as the presets that
    hold it always have. Every entry is a valid storage index either way. The whole order lives
    in one atomic word: the audio thread reads it without a lock and never sees half a move. */
class EffectRackOrder
{
public:
    static constexpr int maxEntries = 16;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void effectOrderChanged() = 0;
    };

    /** A consistent copy of the order, taken with one atomic read. */
    struct Snapshot
    {
        std::array<int, maxEntries> entries {};
        int size = 0;
        int operator[] (int position) const noexcept { return entries[(size_t) position]; }
    };

    /** Starts with the default order 0, 1, … numEntries − 1 (at most maxEntries). */
    EffectRackOrder (const juce::String& orderId, int numEntries);

    const juce::String& getID() const noexcept { return id; }
    int size() const noexcept { return numEntries; }

    Snapshot getSnapshot() const noexcept;
    /** Calls visit (storage index) for the first `positions` positions (at most size()), in
        order, from one atomic read and without building a snapshot: the audio thread's walk. */
    template <typename Visit>
    void visitEntries (int positions, Visit&& visit) const noexcept
    {
        const auto word = packed.load (std::memory_order_acquire);
        const int count = juce::jmin (positions, numEntries);
        for (int p = 0; p < count; ++p)
            visit (entryIn (word, p));
    }
    int getEntry (int position) const noexcept;
    juce::Array<int> getEntries() const;

    /** Moves an effect one position earlier or later; listeners are told in every case. */
    void swapUp (int effectIndex);
    void swapDown (int effectIndex);

    /** Takes the valid entries in order (each storage index once, others skipped) and fills
        the remaining positions with the unused indices in ascending order. */
    void setEntries (const juce::Array<int>& newEntries);

    /** Entries as decimal integers joined with ",". */
    juce::String toString() const;
    /** Reads a saved order: position k takes token k; invalid tokens and positions past the
        list take their own index (so "2,1" gives 2,1,2,3,4 and an empty text the default). */
    void fromString (const juce::String& text);

    void addListener (Listener* l);
    void removeListener (Listener* l);

private:
    static std::uint64_t pack (const Snapshot& s) noexcept;
    /** The storage index at one position of a packed order: four bits a position. */
    static int entryIn (std::uint64_t word, int position) noexcept { return (int) ((word >> (4 * position)) & 0xf); }
    Snapshot unpack (std::uint64_t word) const noexcept;
    void store (const Snapshot& s) noexcept { packed.store (pack (s), std::memory_order_release); }
    void notifyListeners();

    juce::String id;
    int numEntries;
    std::atomic<std::uint64_t> packed { 0 };
    /** Serialises writers; readers never take it. */
    juce::CriticalSection lock;
    juce::Array<Listener*> listeners;
};

} // namespace corvane
