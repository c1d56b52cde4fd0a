#pragma once

#include <cstddef>

namespace testsupport
{
/** Counts heap allocations made by the calling thread while a ScopedAllocationCount is alive.
    Every path into the heap is hooked: operator new (all forms) and malloc, calloc and realloc,
    which JUCE's HeapBlock, Array and MidiBuffer use directly. Other threads are never counted. */
struct AllocationCounter
{
    static std::size_t count() noexcept;
    static std::size_t bytes() noexcept;
    static void reset() noexcept;
};

class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;
    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};
} // namespace testsupport
