#pragma once

#include <cstddef>

namespace platform
{
    // The heap of the calling thread, made ready for a burst of allocations.
    //
    // A thread that builds a large structure from nothing (a document read,
    // a window's worth of components) touches each fresh page of its heap for
    // the first time, and every first touch of a small page costs a trip into
    // the kernel. Where the system offers large pages on request, the heap is
    // grown by the given number of bytes at once and that part marked for
    // large pages, so such a burst takes a few hundred times fewer of those
    // trips. Nothing is touched or committed ahead: memory the thread never
    // uses is not taken from the system.
    //
    // The allocator's heaps are shared by all threads and kept once grown, so
    // this is meant for the few threads of the program's start, not for every
    // thread. Where large pages cannot be had, nothing changes.
    class ThreadHeap
    {
    public:
        // The part of the heap a preparation grew and marked: free space the
        // thread's next allocations are served from. Empty where nothing
        // was grown.
        struct Grown
        {
            void* start = nullptr;
            std::size_t bytes = 0;
        };

        static Grown prepareForBurst (std::size_t bytes);

        // How much the start's threads grow their heaps by.
        static constexpr std::size_t startupBurstBytes = 24u << 20;
    };
}
