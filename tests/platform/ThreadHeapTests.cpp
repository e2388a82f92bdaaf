#include "platform/ThreadHeap.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
    // The address ranges the kernel says large pages were asked for ("hg" in
    // a mapping's VmFlags).
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> rangesMarkedForLargePages()
    {
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> marked;
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/smaps").loadFileAsString());
        std::pair<std::uintptr_t, std::uintptr_t> current;

        for (auto& line : lines)
        {
            auto first = line.upToFirstOccurrenceOf (" ", false, false);

            if (first.containsChar ('-') && first.containsOnly ("0123456789abcdef-"))
                current = { (std::uintptr_t) first.upToFirstOccurrenceOf ("-", false, false).getHexValue64(),
                            (std::uintptr_t) first.fromFirstOccurrenceOf ("-", false, false).getHexValue64() };
            else if (line.startsWith ("VmFlags:")
                     && juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (":", false, false), true).contains ("hg"))
                marked.push_back (current);
        }

        return marked;
    }

    // On a new thread, as the program's start does: optionally prepares the
    // heap, then makes 8 MB of small allocations, and counts those that land
    // in memory marked for large pages.
    int allocationsOnLargePages (bool prepare, int& made)
    {
        int onLargePages = 0;

        std::thread ([&]
        {
            if (prepare)
                platform::ThreadHeap::prepareForBurst (platform::ThreadHeap::largestBurstBytes);

            std::vector<std::unique_ptr<char[]>> blocks;

            for (int i = 0; i < 2048; ++i)
                blocks.push_back (std::make_unique<char[]> (4000));

            auto marked = rangesMarkedForLargePages();

            for (auto& block : blocks)
                for (auto& [start, end] : marked)
                    if (start <= (std::uintptr_t) block.get() && (std::uintptr_t) block.get() < end)
                        ++onLargePages;

            made = (int) blocks.size();
        }).join();

        return onLargePages;
    }

    // A sanitizer brings an allocator of its own in place of the one whose
    // heaps the preparation grows and marks.
    constexpr bool allocatorIsReplacedBySanitizer()
    {
       #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
        return true;
       #elif defined (__has_feature)
        #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
        return true;
        #else
        return false;
        #endif
       #else
        return false;
       #endif
    }

    bool systemOffersLargePagesOnRequest()
    {
        auto setting = juce::File ("/sys/kernel/mm/transparent_hugepage/enabled").loadFileAsString();
        return setting.contains ("[always]") || setting.contains ("[madvise]");
    }
}

TEST (ThreadHeap, AThreadsAllocationsAfterABurstIsPreparedLieInLargePages)
{
    if (allocatorIsReplacedBySanitizer())
        GTEST_SKIP() << "does not apply under a sanitizer, whose own allocator takes the place of the heaps prepared";

    if (! systemOffersLargePagesOnRequest())
        GTEST_SKIP() << "this system gives no large pages on request";

    // Unprepared first: a thread's heap may be one an earlier thread left.
    int made = 0;
    EXPECT_EQ (allocationsOnLargePages (false, made), 0);

    // The burst's allocations come from the part grown and marked; a few may
    // still be served from free space the heap had before.
    auto onLargePages = allocationsOnLargePages (true, made);
    EXPECT_GT (onLargePages, made * 9 / 10) << onLargePages << " of " << made;
}

TEST (ThreadHeap, HandingBackReturnsTheGrownPartAndTheAllocatorsOwnSettings)
{
    if (allocatorIsReplacedBySanitizer())
        GTEST_SKIP() << "does not apply under a sanitizer, whose own allocator takes the place of the heaps prepared";

    ASSERT_NE (platform::ThreadHeap::prepareForBurst (platform::ThreadHeap::largestBurstBytes).start, nullptr);

    // While the burst lasts, a large block comes from the heap; a smaller
    // burst than worth it grows nothing.
    const auto heapBlockBefore = mallinfo2().uordblks;
    auto during = std::make_unique<char[]> (4u << 20);
    EXPECT_GE (mallinfo2().uordblks - heapBlockBefore, 4u << 20);
    during.reset();
    EXPECT_EQ (platform::ThreadHeap::prepareForBurst (platform::ThreadHeap::smallestBurstBytes - 1).start, nullptr);

    // The message thread's heap grown by a burst and left free...
    auto grown = platform::ThreadHeap::prepareForBurst (platform::ThreadHeap::largestBurstBytes);
    ASSERT_NE (grown.start, nullptr);
    const auto keptBefore = mallinfo2().keepcost;
    EXPECT_GE (keptBefore, platform::ThreadHeap::largestBurstBytes / 2);

    platform::ThreadHeap::handBack();

    // ...goes back to the system, and large blocks are the allocator's own
    // mappings again.
    EXPECT_LT (mallinfo2().keepcost, keptBefore / 4) << mallinfo2().keepcost << " kept of " << keptBefore;
    const auto heapBlockAfter = mallinfo2().uordblks;
    auto after = std::make_unique<char[]> (4u << 20);
    EXPECT_LT (mallinfo2().uordblks - heapBlockAfter, 1u << 20);
    EXPECT_GE (mallinfo2().hblkhd, 4u << 20);
}
