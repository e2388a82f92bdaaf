#include "platform/HeapWarmer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    constexpr std::size_t megabyte = 1u << 20;

    // Fresh memory no page of which is in memory yet, standing for the part
    // of a heap a preparation grew.
    class UntouchedMemory
    {
    public:
        explicit UntouchedMemory (std::size_t size)
            : bytes (size),
              start (mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
        {
        }

        ~UntouchedMemory()
        {
            if (start != MAP_FAILED)
                munmap (start, bytes);
        }

        bool isValid() const { return start != MAP_FAILED; }

        platform::ThreadHeap::Grown grown() const { return { start, bytes }; }

        char* at (std::size_t offset) const { return static_cast<char*> (start) + offset; }

        // How many of the pages between from and to are in memory.
        std::size_t pagesInMemory (std::size_t from, std::size_t to) const
        {
            const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
            std::vector<unsigned char> resident ((to - from) / page);

            if (mincore (at (from), to - from, resident.data()) != 0)
                return 0;

            std::size_t count = 0;

            for (auto r : resident)
                count += (r & 1u);

            return count;
        }

        std::size_t pagesBetween (std::size_t from, std::size_t to) const
        {
            return (to - from) / (std::size_t) sysconf (_SC_PAGESIZE);
        }

    private:
        std::size_t bytes;
        void* start;
    };

    // What the framework does while it makes the desktop: starts a child.
    void startChildProcess()
    {
        auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
            _exit (0);

        int status = 0;
        waitpid (child, &status, 0);
    }

    template <typename Condition>
    bool becomesTrue (Condition condition, std::chrono::milliseconds within = std::chrono::seconds (20))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::yield();
        }

        return true;
    }
}

TEST (HeapWarmer, BringsInNothingWhenTheWaitEndsBeforeAnyChildProcess)
{
    UntouchedMemory memory (8 * megabyte);
    ASSERT_TRUE (memory.isValid());

    {
        platform::HeapWarmer warmer;
        warmer.warmAsync (memory.grown(), 8 * megabyte);

        // Its thread has time enough to bring in all of it, were it not
        // waiting for the child: this cannot fail spuriously, only miss a
        // fault on a machine too busy to run the thread at all meanwhile.
        EXPECT_FALSE (becomesTrue ([&] { return memory.pagesInMemory (0, 8 * megabyte) > 0; },
                                   std::chrono::milliseconds (300)));
        warmer.waitIsOver();

        // The calling thread's own warming returns at once as well.
        warmer.warm (memory.grown(), 8 * megabyte);
    }

    EXPECT_EQ (memory.pagesInMemory (0, 8 * megabyte), 0u);
}

TEST (HeapWarmer, OnceAChildProcessIsStartedBringsInTheBytesAskedForAndChangesNothing)
{
    UntouchedMemory memory (16 * megabyte);
    ASSERT_TRUE (memory.isValid());

    // A page already in use keeps what it holds.
    std::memcpy (memory.at (4096), "kept", 5);

    platform::HeapWarmer warmer;
    warmer.warmAsync (memory.grown(), 8 * megabyte);

    // Not before the child: the fork must not wait for it.
    EXPECT_LE (memory.pagesInMemory (0, 8 * megabyte), 1u);

    startChildProcess();

    EXPECT_TRUE (becomesTrue ([&] { return memory.pagesInMemory (0, 8 * megabyte) == memory.pagesBetween (0, 8 * megabyte); }))
        << memory.pagesInMemory (0, 8 * megabyte) << " of " << memory.pagesBetween (0, 8 * megabyte);

    warmer.waitIsOver();
    EXPECT_STREQ (memory.at (4096), "kept");
    EXPECT_EQ (memory.pagesInMemory (8 * megabyte, 16 * megabyte), 0u);
}
