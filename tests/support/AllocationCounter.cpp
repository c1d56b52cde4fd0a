/*
 * When THUMPVAULT_HEAP_HOOKS is set, replaces malloc, calloc, realloc, free and every global
 * operator new and delete with versions that forward to glibc's own entry points. On the way
 * through, each allocation calls note, which adds one to a shared count and the requested size to
 * a shared byte total, but only on a thread whose thread_local switch is on. ScopedAllocationCount
 * turns that switch on for its lifetime. AllocationCounter reads and zeroes the totals, so a test
 * resets, opens a scope, runs code and then reads count().
 */
#include "AllocationCounter.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>

// glibc's own entry points, so that the replacements below can forward to them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Thread-local, so allocations made by other threads while a scope is alive are never counted.
thread_local bool counting = false;
/** THUMPVAULT_ALLOCATION_TRAP=1 stops a debugger at the first counted allocation. */
bool trap = false;
// Atomic because several threads may each hold a scope at once; relaxed order is enough since only
// the totals are read.
std::atomic<std::size_t> allocations { 0 };
std::atomic<std::size_t> allocatedBytes { 0 };

// Records the size asked for, not what the allocator actually reserves; calloc (4, 16) adds 64.
inline void note (std::size_t size) noexcept
{
    if (counting)
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        allocatedBytes.fetch_add (size, std::memory_order_relaxed);
        if (trap)
            std::raise (SIGTRAP);
    }
}

// A zero-byte request is served as one byte so operator new still returns a distinct non-null
// pointer, and failure throws as throwing new must.
void* allocateOrThrow (std::size_t size)
{
    note (size);
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::size_t alignment)
{
    note (size);
    void* p = nullptr;
    // posix_memalign rejects alignments below sizeof (void*), so on a 64-bit build a request for
    // 4-byte alignment is raised to 8.
    if (posix_memalign (&p, alignment < sizeof (void*) ? sizeof (void*) : alignment, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace testsupport
{
std::size_t AllocationCounter::count() noexcept { return allocations.load(); }
std::size_t AllocationCounter::bytes() noexcept { return allocatedBytes.load(); }
void AllocationCounter::reset() noexcept { allocations = 0; allocatedBytes = 0; }

ScopedAllocationCount::ScopedAllocationCount() noexcept
{
    // Static, so the environment is read once per process at the first scope; later changes to the
    // variable are ignored.
    static const bool trapRequested = std::getenv ("THUMPVAULT_ALLOCATION_TRAP") != nullptr;
    trap = trapRequested;
    counting = true;
}
ScopedAllocationCount::~ScopedAllocationCount() noexcept { counting = false; }
} // namespace testsupport

#if THUMPVAULT_HEAP_HOOKS
extern "C"
{
void* malloc (std::size_t size)
{
    note (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    note (n * size);
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    note (size);
    return __libc_realloc (p, size);
}

// Frees pass straight through and are never counted; only allocations are.
void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms count the same way but return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { note (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { note (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, (std::size_t) a); }
// Every delete form ignores size and alignment hints; glibc's free releases blocks from both
// __libc_malloc and posix_memalign.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#endif
