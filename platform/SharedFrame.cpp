#include "platform/SharedFrame.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
    namespace
    {
        constexpr std::uint32_t segmentMagic = 0x4b4f5246; // "KORF"
        constexpr std::uint32_t segmentVersion = 1;
        constexpr int maxReaders = 16;
        constexpr std::size_t headerBytes = 512;
        constexpr int readAttempts = 200;

        // Lives at the start of every segment. Only lock-free atomics, so two
        // processes can use it without any lock.
        struct SegmentHeader
        {
            std::uint32_t magic;
            std::uint32_t version;
            std::atomic<std::int32_t> publisherPid;
            std::atomic<std::uint32_t> closed;
            std::atomic<std::uint64_t> sequence;  // odd while a frame is being written
            std::atomic<std::uint64_t> counter;
            std::atomic<std::uint64_t> capacity;  // pixel bytes after the header
            std::atomic<std::int32_t> width;
            std::atomic<std::int32_t> height;
            std::atomic<std::int32_t> frameRateN;
            std::atomic<std::int32_t> frameRateD;
            std::atomic<std::uint32_t> fourCC;
            std::atomic<std::int32_t> readerPids[maxReaders];
        };

        static_assert (sizeof (SegmentHeader) <= headerBytes, "header must fit its reserved space");
        static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "shared atomics must be lock-free");
        static_assert (std::atomic<std::int32_t>::is_always_lock_free, "shared atomics must be lock-free");

        SegmentHeader* headerOf (void* memory) noexcept
        {
            return static_cast<SegmentHeader*> (memory);
        }

        std::uint8_t* pixelsOf (void* memory) noexcept
        {
            return static_cast<std::uint8_t*> (memory) + headerBytes;
        }

        bool processAlive (std::int32_t pid) noexcept
        {
            return pid > 0 && (::kill (pid, 0) == 0 || errno == EPERM);
        }

        bool isSaneSize (std::int64_t width, std::int64_t height) noexcept
        {
            return width >= 0 && height >= 0 && width <= SharedFrame::maxSide && height <= SharedFrame::maxSide;
        }

        // A segment is trusted only when it belongs to this user, nobody else
        // may open it, and it is large enough for its header.
        bool isTrustedSegment (int fd, struct stat& info) noexcept
        {
            if (::fstat (fd, &info) != 0)
                return false;

            return S_ISREG (info.st_mode)
                && info.st_uid == ::geteuid()
                && (info.st_mode & 0077) == 0
                && info.st_size >= (off_t) headerBytes;
        }

        bool hasValidHeader (const SegmentHeader& header, std::size_t mappedBytes) noexcept
        {
            return header.magic == segmentMagic
                && header.version == segmentVersion
                && header.capacity.load (std::memory_order_acquire) <= mappedBytes - headerBytes;
        }

        void* mapSegment (int fd, std::size_t bytes, bool writable) noexcept
        {
            auto* memory = ::mmap (nullptr, bytes, writable ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_SHARED, fd, 0);
            return memory == MAP_FAILED ? nullptr : memory;
        }

        bool sameFile (int fd, const juce::String& segmentName) noexcept
        {
            struct stat ours, named;
            auto other = ::shm_open (segmentName.toRawUTF8(), O_RDONLY, 0);

            if (other < 0)
                return false;

            auto same = ::fstat (fd, &ours) == 0 && ::fstat (other, &named) == 0
                     && ours.st_ino == named.st_ino && ours.st_dev == named.st_dev;
            ::close (other);
            return same;
        }
    }

    juce::String SharedFrame::segmentNameFor (Channel channel, const juce::String& senderName)
    {
        auto utf8 = senderName.toUTF8();
        auto hex = juce::String::toHexString (utf8.getAddress(), (int) utf8.sizeInBytes() - 1, 0);

        // An optional scope keeps independent groups of processes (parallel
        // test runs) from seeing each other's senders.
        auto scope = juce::SystemStats::getEnvironmentVariable ("KORVANTIS_SHARED_FRAME_SCOPE", {})
                         .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                         .substring (0, 32);

        return "/korvantis-" + juce::String ((int) ::geteuid()) + (scope.isEmpty() ? "" : "-" + scope)
             + (channel == Channel::spout ? "-spout-" : "-ndi-") + hex;
    }

    //==============================================================================
    SharedFramePublisher::SharedFramePublisher (SharedFrame::Channel c) : channel (c) {}

    SharedFramePublisher::~SharedFramePublisher()
    {
        close();
    }

    bool SharedFramePublisher::open (const juce::String& senderName)
    {
        close();

        auto bytes = (int) senderName.getNumBytesAsUTF8();

        if (bytes == 0 || bytes > SharedFrame::maxNameBytes)
            return false;

        auto segmentName = SharedFrame::segmentNameFor (channel, senderName);

        if (! createSegment (segmentName))
            return false;

        name = senderName;
        segment = segmentName;
        return true;
    }

    bool SharedFramePublisher::createSegment (const juce::String& segmentName)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            fd = ::shm_open (segmentName.toRawUTF8(), O_CREAT | O_EXCL | O_RDWR, 0600);

            if (fd >= 0)
                break;

            if (errno != EEXIST)
                return false;

            // Someone holds the name: a live publisher keeps it; a segment left
            // behind by one that died is ours to replace. Foreign segments are never touched.
            if (attempt > 0)
                return false;

            auto existing = ::shm_open (segmentName.toRawUTF8(), O_RDONLY, 0);

            if (existing < 0)
                continue;

            struct stat info;
            bool stale = false;

            if (isTrustedSegment (existing, info))
            {
                if (auto* memory = mapSegment (existing, headerBytes, false))
                {
                    auto* header = headerOf (memory);
                    stale = header->magic != segmentMagic
                         || header->closed.load() != 0
                         || ! processAlive (header->publisherPid.load());
                    ::munmap (memory, headerBytes);
                }
            }

            ::close (existing);

            if (! stale)
                return false;

            ::shm_unlink (segmentName.toRawUTF8());
        }

        if (fd < 0)
            return false;

        struct stat info;

        // The umask may only narrow the mode; set it explicitly anyway.
        if (::fchmod (fd, 0600) == 0 && ::ftruncate (fd, (off_t) headerBytes) == 0 && isTrustedSegment (fd, info))
            memory = mapSegment (fd, headerBytes, true);

        if (memory == nullptr)
        {
            ::close (fd);
            fd = -1;
            ::shm_unlink (segmentName.toRawUTF8());
            return false;
        }

        mappedBytes = headerBytes;
        auto* header = new (memory) SegmentHeader();
        header->magic = segmentMagic;
        header->version = segmentVersion;
        header->publisherPid.store ((std::int32_t) ::getpid());
        header->closed.store (0, std::memory_order_release);
        return true;
    }

    void SharedFramePublisher::close()
    {
        if (memory != nullptr)
        {
            headerOf (memory)->closed.store (1, std::memory_order_release);

            if (sameFile (fd, segment))
                ::shm_unlink (segment.toRawUTF8());

            ::munmap (memory, mappedBytes);
            memory = nullptr;
            mappedBytes = 0;
        }

        if (fd >= 0)
        {
            ::close (fd);
            fd = -1;
        }

        name.clear();
        segment.clear();
    }

    bool SharedFramePublisher::ensureCapacity (std::size_t pixelBytes)
    {
        auto* header = headerOf (memory);

        if (header->capacity.load() >= pixelBytes)
            return true;

        // Segments only grow: a reader may still be copying out of the old size.
        auto newBytes = headerBytes + pixelBytes;

        if (::ftruncate (fd, (off_t) newBytes) != 0)
            return false;

        auto* bigger = mapSegment (fd, newBytes, true);

        if (bigger == nullptr)
            return false;

        ::munmap (memory, mappedBytes);
        memory = bigger;
        mappedBytes = newBytes;
        headerOf (memory)->capacity.store (pixelBytes, std::memory_order_release);
        return true;
    }

    bool SharedFramePublisher::publish (const std::uint8_t* rgba, int width, int height, int strideBytes,
                                        int frameRateN, int frameRateD, std::uint32_t fourCC)
    {
        if (memory == nullptr || ! isSaneSize (width, height) || (rgba == nullptr && width * height > 0))
            return false;

        auto rowBytes = (std::size_t) width * 4;
        auto stride = strideBytes > 0 ? (std::size_t) strideBytes : rowBytes;

        if (stride < rowBytes || ! ensureCapacity (rowBytes * (std::size_t) height))
            return false;

        auto* header = headerOf (memory);
        auto* pixels = pixelsOf (memory);

        header->sequence.fetch_add (1, std::memory_order_acq_rel);
        std::atomic_thread_fence (std::memory_order_release);

        for (int row = 0; row < height; ++row)
            std::memcpy (pixels + (std::size_t) row * rowBytes, rgba + (std::size_t) row * stride, rowBytes);

        header->width.store (width, std::memory_order_relaxed);
        header->height.store (height, std::memory_order_relaxed);
        header->frameRateN.store (frameRateN, std::memory_order_relaxed);
        header->frameRateD.store (frameRateD, std::memory_order_relaxed);
        header->fourCC.store (fourCC, std::memory_order_relaxed);
        header->counter.fetch_add (1, std::memory_order_relaxed);
        header->sequence.fetch_add (1, std::memory_order_release);
        return true;
    }

    int SharedFramePublisher::getNumConnectedReaders() const
    {
        if (memory == nullptr)
            return 0;

        int count = 0;

        for (auto& slot : headerOf (memory)->readerPids)
            if (processAlive (slot.load (std::memory_order_acquire)))
                ++count;

        return count;
    }

    //==============================================================================
    SharedFrameReader::SharedFrameReader (SharedFrame::Channel c, const juce::String& senderName)
        : channel (c),
          segment (SharedFrame::segmentNameFor (c, senderName))
    {
    }

    SharedFrameReader::~SharedFrameReader()
    {
        disconnect();
    }

    bool SharedFrameReader::isRegistered (SharedFrame::Channel c, const juce::String& senderName)
    {
        if (senderName.isEmpty())
            return false;

        auto fd = ::shm_open (SharedFrame::segmentNameFor (c, senderName).toRawUTF8(), O_RDONLY, 0);

        if (fd < 0)
            return false;

        struct stat info;
        bool registered = false;

        if (isTrustedSegment (fd, info))
        {
            if (auto* memory = mapSegment (fd, headerBytes, false))
            {
                auto* header = headerOf (memory);
                registered = header->magic == segmentMagic
                          && header->version == segmentVersion
                          && header->closed.load (std::memory_order_acquire) == 0
                          && processAlive (header->publisherPid.load());
                ::munmap (memory, headerBytes);
            }
        }

        ::close (fd);
        return registered;
    }

    bool SharedFrameReader::publisherAlive() const
    {
        auto* header = headerOf (memory);
        return header->closed.load (std::memory_order_acquire) == 0 && processAlive (header->publisherPid.load());
    }

    bool SharedFrameReader::connect()
    {
        if (memory != nullptr)
        {
            if (publisherAlive())
                return true;

            disconnect();
        }

        fd = ::shm_open (segment.toRawUTF8(), O_RDWR, 0);

        if (fd < 0)
            return false;

        struct stat info;

        if (isTrustedSegment (fd, info))
        {
            memory = mapSegment (fd, (std::size_t) info.st_size, true);
            mappedBytes = memory != nullptr ? (std::size_t) info.st_size : 0;
        }

        if (memory == nullptr || ! hasValidHeader (*headerOf (memory), mappedBytes) || ! publisherAlive())
        {
            disconnect();
            return false;
        }

        claimReaderSlot();
        return true;
    }

    void SharedFrameReader::disconnect()
    {
        if (memory != nullptr)
        {
            releaseReaderSlot();
            ::munmap (memory, mappedBytes);
            memory = nullptr;
            mappedBytes = 0;
        }

        if (fd >= 0)
        {
            ::close (fd);
            fd = -1;
        }
    }

    void SharedFrameReader::claimReaderSlot()
    {
        auto me = (std::int32_t) ::getpid();
        auto* header = headerOf (memory);

        for (int i = 0; i < maxReaders; ++i)
        {
            auto current = header->readerPids[i].load();

            if ((current == 0 || ! processAlive (current))
                && header->readerPids[i].compare_exchange_strong (current, me))
            {
                readerSlot = i;
                return;
            }
        }
    }

    void SharedFrameReader::releaseReaderSlot()
    {
        if (readerSlot >= 0)
        {
            auto me = (std::int32_t) ::getpid();
            headerOf (memory)->readerPids[readerSlot].compare_exchange_strong (me, 0);
            readerSlot = -1;
        }
    }

    bool SharedFrameReader::remapIfNeeded (std::size_t neededBytes)
    {
        if (neededBytes <= mappedBytes)
            return true;

        struct stat info;

        if (! isTrustedSegment (fd, info) || (std::size_t) info.st_size < neededBytes)
            return false;

        auto* bigger = mapSegment (fd, (std::size_t) info.st_size, true);

        if (bigger == nullptr)
            return false;

        ::munmap (memory, mappedBytes);
        memory = bigger;
        mappedBytes = (std::size_t) info.st_size;
        return true;
    }

    bool SharedFrameReader::readSize (int& width, int& height)
    {
        width = height = 0;

        if (! connect())
            return false;

        auto* header = headerOf (memory);
        auto w = header->width.load (std::memory_order_acquire);
        auto h = header->height.load (std::memory_order_acquire);

        if (! isSaneSize (w, h))
            return false;

        width = w;
        height = h;
        return true;
    }

    std::uint64_t SharedFrameReader::readCounter()
    {
        if (! connect())
            return 0;

        return headerOf (memory)->counter.load (std::memory_order_acquire);
    }

    bool SharedFrameReader::readFrame (SharedFrame::Frame& frame)
    {
        if (! connect())
            return false;

        for (int attempt = 0; attempt < readAttempts; ++attempt)
        {
            auto* header = headerOf (memory);
            auto before = header->sequence.load (std::memory_order_acquire);

            if ((before & 1) != 0)
            {
                std::this_thread::yield();
                continue;
            }

            auto counter = header->counter.load (std::memory_order_relaxed);
            auto w = header->width.load (std::memory_order_relaxed);
            auto h = header->height.load (std::memory_order_relaxed);

            if (counter == 0 || ! isSaneSize (w, h))
                return false;

            auto bytes = (std::size_t) w * (std::size_t) h * 4;

            if (! remapIfNeeded (headerBytes + bytes))
                return false;

            header = headerOf (memory);
            frame.rgba.resize (bytes);
            std::memcpy (frame.rgba.data(), pixelsOf (memory), bytes);
            frame.width = w;
            frame.height = h;
            frame.counter = counter;
            frame.frameRateN = header->frameRateN.load (std::memory_order_relaxed);
            frame.frameRateD = header->frameRateD.load (std::memory_order_relaxed);
            frame.fourCC = header->fourCC.load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);

            if (header->sequence.load (std::memory_order_relaxed) == before)
                return true;
        }

        return false;
    }
}
