#include "platform/HeapWarmer.h"

#if JUCE_LINUX
 #include <pthread.h>
 #include <sys/mman.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <system_error>

namespace platform
{
namespace
{
    // Counts the child processes started by forking, for every warmer. Never
    // destroyed: a fork may come while the program's statics go away.
    struct ChildProcesses
    {
        std::mutex lock;
        std::condition_variable changed;
        int started = 0;
    };

    ChildProcesses& childProcesses()
    {
        static auto* processes = []
        {
            auto* p = new ChildProcesses();

           #if JUCE_LINUX
            // Runs in the parent, right after each fork.
            pthread_atfork (nullptr, []
            {
                auto& counted = childProcesses();

                {
                    const std::lock_guard<std::mutex> guard (counted.lock);
                    ++counted.started;
                }

                counted.changed.notify_all();
            }, nullptr);
           #endif

            return p;
        }();

        return *processes;
    }

    // One large page per call: a call holds the process's memory map for as
    // long as it works, and the message thread must not wait long for it.
    bool bringInOneStep (std::uintptr_t& at, std::uintptr_t end)
    {
       #if JUCE_LINUX && defined (MADV_POPULATE_WRITE)
        constexpr std::uintptr_t largePage = 2u << 20;
        const auto next = std::min (end, (at + largePage) & ~(largePage - 1));

        if (madvise (reinterpret_cast<void*> (at), next - at, MADV_POPULATE_WRITE) != 0)
            return false;

        at = next;
        return true;
       #else
        juce::ignoreUnused (at, end);
        return false;
       #endif
    }
}

HeapWarmer::HeapWarmer()
{
    auto& counted = childProcesses();
    const std::lock_guard<std::mutex> guard (counted.lock);
    childProcessesAtStart = counted.started;
}

HeapWarmer::~HeapWarmer()
{
    waitIsOver();

    std::vector<std::thread> finishing;

    {
        const std::lock_guard<std::mutex> guard (threadsLock);
        finishing.swap (threads);
    }

    for (auto& thread : finishing)
        thread.join();
}

void HeapWarmer::warmAsync (ThreadHeap::Grown grown, std::size_t bytes)
{
    if (grown.start == nullptr || bytes == 0)
        return;

    if (isOver())
        return;

    const std::lock_guard<std::mutex> guard (threadsLock);

    try
    {
        threads.emplace_back ([this, grown, bytes] { warm (grown, bytes); });
    }
    catch (const std::system_error&)
    {
        // Without a thread, the heap fills as it would without this.
    }
}

void HeapWarmer::warm (ThreadHeap::Grown grown, std::size_t bytes)
{
    if (grown.start == nullptr || ! waitForChildProcess())
        return;

    auto at = reinterpret_cast<std::uintptr_t> (grown.start);
    const auto end = at + std::min (bytes, grown.bytes);

    while (at < end && ! isOver())
        if (! bringInOneStep (at, end))
            return;
}

void HeapWarmer::waitIsOver()
{
    auto& counted = childProcesses();

    {
        const std::lock_guard<std::mutex> guard (counted.lock);
        over = true;
    }

    counted.changed.notify_all();
}

bool HeapWarmer::isOver()
{
    auto& counted = childProcesses();
    const std::lock_guard<std::mutex> guard (counted.lock);
    return over;
}

bool HeapWarmer::waitForChildProcess()
{
    auto& counted = childProcesses();
    std::unique_lock<std::mutex> guard (counted.lock);
    counted.changed.wait (guard, [this, &counted] { return over || counted.started != childProcessesAtStart; });
    return ! over;
}
}
