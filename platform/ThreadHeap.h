#pragma once

#include <cstddef>

namespace platform
{
    // The heaps of the program's start, grown ahead for its burst of
    // allocations and handed back once the start is over.
    //
    // A thread that builds a large structure from nothing (a document read,
    // a window's worth of components) touches each fresh page of its heap for
    // the first time, and every first touch of a small page costs a trip into
    // the kernel; on a virtual machine a costly one. Where the system offers
    // large pages on request, the heap is grown by the given number of bytes
    // at once and that part marked for large pages, so such a burst takes a
    // few hundred times fewer of those trips. Growing commits the part to the
    // process (HeapWarmer may bring it into memory); to keep it for the
    // burst, the allocator is told to keep what its heaps grow and to serve
    // large blocks from them.
    //
    // handBack() ends that: the allocator's own settings come back and what
    // the start left free goes back to the system. Meant for the few threads
    // of the program's start only. Where large pages cannot be had, nothing
    // changes.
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

        // The start is over: from now on the allocator gives memory back as
        // it does by itself, beginning with the free part of the heaps now.
        static void handBack();

        // Below this, a burst does not pay for the growing and marking.
        static constexpr std::size_t smallestBurstBytes = 2u << 20;

        // Blocks up to this size come from the heaps while a burst lasts.
        static constexpr std::size_t largestBurstBytes = 24u << 20;
    };
}
