#pragma once

#include <cstddef>

// A sanitizer owns the heap itself; the counting hooks would fight its interceptors.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define THUMPVAULT_HEAP_HOOKS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define THUMPVAULT_HEAP_HOOKS 0
 #endif
#endif
#ifndef THUMPVAULT_HEAP_HOOKS
 #define THUMPVAULT_HEAP_HOOKS 1
#endif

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
