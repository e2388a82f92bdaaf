#include "platform/ThreadHeap.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX
 #include <malloc.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform
{
#if JUCE_LINUX && defined (__GLIBC__)
namespace
{
    // The allocator's own starting values for both thresholds.
    constexpr int allocatorsOwnThreshold = 128 << 10;

    std::mutex settingsLock;
    bool bursting = false;

    // Left to itself, the allocator serves a block of a burst's size from a
    // mapping of its own and hands memory above the top of a heap back at
    // once; the grown part would be gone again before anything used it.
    void keepGrownHeaps()
    {
        const std::lock_guard<std::mutex> guard (settingsLock);

        if (bursting)
            return;

        bursting = true;
        mallopt (M_MMAP_THRESHOLD, (int) (ThreadHeap::largestBurstBytes + (8u << 20)));
        mallopt (M_TRIM_THRESHOLD, (int) (2 * ThreadHeap::largestBurstBytes + (16u << 20)));
    }

    std::uintptr_t pageSize()
    {
        static const auto size = (std::uintptr_t) sysconf (_SC_PAGESIZE);
        return size;
    }
}

ThreadHeap::Grown ThreadHeap::prepareForBurst (std::size_t bytes)
{
    bytes = std::min (bytes, largestBurstBytes);

    if (bytes < smallestBurstBytes)
        return {};

    keepGrownHeaps();

    // One block grows the heap by the whole burst; marked, then given back,
    // it stays in the heap as free space for what the thread allocates next.
    auto* block = static_cast<char*> (std::malloc (bytes));

    if (block == nullptr)
        return {};

    const auto page = pageSize();
    const auto from = ((std::uintptr_t) block + page - 1) & ~(page - 1);
    const auto to = ((std::uintptr_t) block + bytes) & ~(page - 1);

    if (to <= from)
    {
        std::free (block);
        return {};
    }

    madvise (reinterpret_cast<void*> (from), to - from, MADV_HUGEPAGE);
    std::free (block);
    return { reinterpret_cast<void*> (from), (std::size_t) (to - from) };
}

void ThreadHeap::handBack()
{
    {
        const std::lock_guard<std::mutex> guard (settingsLock);

        if (! bursting)
            return;

        bursting = false;
        mallopt (M_MMAP_THRESHOLD, allocatorsOwnThreshold);
        mallopt (M_TRIM_THRESHOLD, allocatorsOwnThreshold);
    }

    malloc_trim (0);
}
#else
ThreadHeap::Grown ThreadHeap::prepareForBurst (std::size_t) { return {}; }
void ThreadHeap::handBack() {}
#endif
}
