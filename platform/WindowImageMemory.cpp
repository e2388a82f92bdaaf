#include "platform/WindowImageMemory.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

// The real calls, which the linker's wrapping of shmget and shmat leaves
// reachable under these names.
extern "C" int __real_shmget (key_t key, std::size_t bytes, int flags);
extern "C" void* __real_shmat (int segment, const void* address, int flags);

extern "C" int __wrap_shmget (key_t key, std::size_t bytes, int flags)
{
    return platform::WindowImageMemory::getSegment (key, bytes, flags);
}

extern "C" void* __wrap_shmat (int segment, const void* address, int flags)
{
    return platform::WindowImageMemory::attach (segment, address, flags);
}

namespace platform
{
namespace
{
    void* const failedAttach = reinterpret_cast<void*> (-1);

    // How the framework asks for an image's segment: one every user may read
    // and write. Over TCP the X server cannot tell which user a client runs
    // as, and attaches only such a segment; one kept to this user would be
    // refused there, and the window would never show what is drawn into it.
    // The segment made ahead is made the same way, and handed over only to a
    // request made that way.
    constexpr int imageSegmentFlags = IPC_CREAT | 0777;

    // The segment made ahead. Never destroyed: its worker may still run while
    // the program's statics go away.
    struct Prepared
    {
        std::mutex lock;
        std::thread worker;
        std::size_t bytes = 0;     // asked for; 0 until prepare() is called
        int segment = -1;          // -1 until made, or when it could not be
        void* address = failedAttach;
        bool handedOver = false;   // the framework got its id
        bool attached = false;     // ... and its memory
    };

    Prepared& prepared()
    {
        static auto* p = new Prepared();
        return *p;
    }

    // Called with the lock held: from here on the segment and its address
    // are settled.
    void waitForWorker (Prepared& p)
    {
        if (p.worker.joinable())
            p.worker.join();
    }

    void makeAhead (Prepared& p, std::size_t bytes)
    {
        // Marked for removal at once, as soon as it is attached: the segment
        // then goes with the last process that has it attached (the X server
        // attaches such a segment still), and never outlives the program.
        const auto segment = __real_shmget (IPC_PRIVATE, bytes, imageSegmentFlags);

        if (segment < 0)
            return;

        auto* address = __real_shmat (segment, nullptr, 0);
        shmctl (segment, IPC_RMID, nullptr);

        if (address == failedAttach)
            return;

        WindowImageMemory::bringIn (address, bytes);
        p.segment = segment;
        p.address = address;
    }

    std::size_t segmentSize (int segment)
    {
        shmid_ds status {};
        return shmctl (segment, IPC_STAT, &status) == 0 ? (std::size_t) status.shm_segsz : 0;
    }

    // A write that leaves what it writes to as it was, but brings the page in
    // as a writer; atomic, so that it cannot undo a write of anyone else.
    void touchPages (char* start, char* end, std::size_t pageSize)
    {
        for (auto* page = start; page < end; page += pageSize)
            __atomic_fetch_or (reinterpret_cast<unsigned*> (page), 0u, __ATOMIC_RELAXED);
    }
}

std::size_t WindowImageMemory::bytesForWindow (int width, int height)
{
    const auto roundedUp = [] (int side) { return (std::size_t) ((std::max (side, 0) + 31) & ~31); };
    return roundedUp (width) * 4 * roundedUp (height);
}

void WindowImageMemory::prepare (std::size_t bytes)
{
    auto& p = prepared();
    const std::lock_guard<std::mutex> guard (p.lock);

    if (p.bytes != 0 || bytes == 0)
        return;

    p.bytes = bytes;

    try
    {
        p.worker = std::thread ([&p, bytes] { makeAhead (p, bytes); });
    }
    catch (const std::system_error&)
    {
        // Without a worker, the image's memory is made as it would be without this.
    }
}

void WindowImageMemory::discardPrepared()
{
    auto& p = prepared();
    const std::lock_guard<std::mutex> guard (p.lock);
    waitForWorker (p);

    if (! p.attached && p.address != failedAttach)
        shmdt (p.address);

    p.bytes = 0;
    p.segment = -1;
    p.address = failedAttach;
    p.handedOver = false;
    p.attached = false;
}

void WindowImageMemory::bringIn (void* address, std::size_t bytes)
{
    const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    auto* start = static_cast<char*> (address);
    const auto pages = bytes / pageSize;

    // More threads than this gain nothing: the kernel hands out the pages
    // one after another.
    const auto parts = bytes < broughtInFrom ? 1u : std::clamp (std::thread::hardware_concurrency(), 1u, 4u);
    const auto partStart = [&] (unsigned part) { return start + pages * part / parts * pageSize; };

    std::vector<std::thread> helpers;

    for (auto part = 1u; part < parts; ++part)
    {
        try
        {
            helpers.emplace_back (touchPages, partStart (part), partStart (part + 1), pageSize);
        }
        catch (const std::system_error&)
        {
            touchPages (partStart (part), partStart (part + 1), pageSize);
        }
    }

    touchPages (start, partStart (1), pageSize);

    for (auto& helper : helpers)
        helper.join();
}

int WindowImageMemory::getSegment (key_t key, std::size_t bytes, int flags)
{
    auto& p = prepared();

    if (key == IPC_PRIVATE && bytes != 0)
    {
        const std::lock_guard<std::mutex> guard (p.lock);

        if (bytes == p.bytes && flags == imageSegmentFlags && ! p.handedOver)
        {
            waitForWorker (p);

            if (p.segment >= 0)
            {
                p.handedOver = true;
                return p.segment;
            }
        }
    }

    return __real_shmget (key, bytes, flags);
}

void* WindowImageMemory::attach (int segment, const void* address, int flags)
{
    auto& p = prepared();

    {
        const std::lock_guard<std::mutex> guard (p.lock);

        // The framework attaches the segment it got once, where the system
        // chooses, for reading and writing: just as it was attached ahead.
        if (p.handedOver && ! p.attached && segment == p.segment && address == nullptr && flags == 0)
        {
            p.attached = true;
            return p.address;
        }
    }

    auto* attached = __real_shmat (segment, address, flags);

    if (attached != failedAttach && (flags & SHM_RDONLY) == 0)
    {
        const auto bytes = segmentSize (segment);

        if (bytes >= broughtInFrom)
            bringIn (attached, bytes);
    }

    return attached;
}
}
