#include "platform/ThreadHeap.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX
 #include <malloc.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform
{
#if JUCE_LINUX && defined (__GLIBC__)
namespace
{
    // Left to itself, the allocator serves blocks of this size from a mapping
    // of their own and hands memory above the top of a heap back at once; the
    // grown part would be gone again before anything used it. Raised once,
    // for the whole program: blocks up to this size come from the heaps, and
    // the heaps keep what they grew.
    void keepGrownHeaps()
    {
        static std::once_flag once;
        std::call_once (once, []
        {
            mallopt (M_MMAP_THRESHOLD, 32 << 20);
            mallopt (M_TRIM_THRESHOLD, 64 << 20);
        });
    }

    std::uintptr_t pageSize()
    {
        static const auto size = (std::uintptr_t) sysconf (_SC_PAGESIZE);
        return size;
    }
}

ThreadHeap::Grown ThreadHeap::prepareForBurst (std::size_t bytes)
{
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
#else
ThreadHeap::Grown ThreadHeap::prepareForBurst (std::size_t) { return {}; }
#endif
}
