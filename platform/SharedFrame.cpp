/*
 * Shares video frames between processes through files in /dev/shm. A publisher makes an unnamed
 * file, writes a SegmentHeader with its sender name and identity, and links the file under a name
 * built from channel, user, optional scope and a hash of the sender name. It then writes frames
 * under a sequence lock. Readers find a live segment by name, map it, claim a slot in the header's
 * reader array, and copy frames, retrying when the sequence moved. All access to mapped memory
 * goes through withBusGuard, and a publisher counts as live by pid plus start time and an unset
 * closed flag.
 */
#include "platform/SharedFrame.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
    namespace
    {
        constexpr std::uint32_t segmentMagic = 0x4b4f5246; // "KORF"
        // inspect rejects any other version, so a layout change needs a new number.
        constexpr std::uint32_t segmentVersion = 2;
        // Length of the reader array. A reader that finds every slot held by a live process still
        // connects but is not counted.
        constexpr int maxReaders = 16;
        // Pixels start at this offset, and a file smaller than this is never trusted.
        constexpr std::size_t headerBytes = 512;
        // Upper bound on pixel bytes: maxSide squared times 4 bytes per RGBA pixel.
        constexpr std::size_t maxPixelBytes = (std::size_t) SharedFrame::maxSide * SharedFrame::maxSide * 4;
        // How many times readFrame retries while a frame is being written or changes under it.
        constexpr int readAttempts = 200;

        // Lives at the start of every segment. Only lock-free atomics, so two
        // processes can use it without any lock. Readers are recorded as their
        // process id (low half) and the low half of their start time.
        struct SegmentHeader
        {
            std::uint32_t magic;
            std::uint32_t version;
            std::atomic<std::int32_t> publisherPid;
            std::atomic<std::uint32_t> closed;
            std::atomic<std::uint64_t> publisherStartTime;
            std::atomic<std::uint64_t> sequence;  // odd while a frame is being written
            // Frames published so far; readFrame treats 0 as nothing published yet.
            std::atomic<std::uint64_t> counter;
            std::atomic<std::uint64_t> capacity;  // pixel bytes after the header
            std::atomic<std::int32_t> width;
            std::atomic<std::int32_t> height;
            std::atomic<std::int32_t> frameRateN;
            std::atomic<std::int32_t> frameRateD;
            std::atomic<std::uint32_t> fourCC;
            // Each entry is 0 or a readerIdentity; slots are taken and released only by
            // compare-exchange.
            std::atomic<std::uint64_t> readers[maxReaders];
            // Set before the file gets a name and never changed afterwards, so it need not be
            // atomic.
            std::uint32_t nameBytes;
            char name[SharedFrame::maxNameBytes];
        };

        static_assert (sizeof (SegmentHeader) <= headerBytes, "header must fit its reserved space");
        static_assert (offsetof (SegmentHeader, publisherPid) == 8, "the publisher's id stays where version 1 had it");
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

        //==============================================================================
        // Another process of the same user may shrink a segment while it is
        // mapped here; touching the lost pages then raises SIGBUS. Every access
        // to a mapping runs inside withBusGuard, which turns such a fault into
        // a failed access. A SIGBUS outside a guard goes to whoever handled it
        // before, so real faults still end the program as they would have.
        thread_local sigjmp_buf* activeBusGuard = nullptr;
        // Saved when the handler is installed and put back by onBusError for a fault outside any
        // guard.
        struct sigaction previousBusAction {};
        std::once_flag busHandlerInstalled;

        // Runs as the signal handler. The jump restores the signal mask saved by sigsetjmp (its
        // second argument is 1), so SIGBUS is unblocked again for later guards.
        void onBusError (int, siginfo_t*, void*)
        {
            if (auto* guard = activeBusGuard)
                siglongjmp (*guard, 1);

            // Not a guarded access: the faulting instruction runs again under
            // the previous handling.
            ::sigaction (SIGBUS, &previousBusAction, nullptr);
        }

        void installBusHandler()
        {
            std::call_once (busHandlerInstalled, []
            {
                struct sigaction action {};
                action.sa_sigaction = onBusError;
                // SA_NODEFER leaves SIGBUS unblocked while the handler runs.
                action.sa_flags = SA_SIGINFO | SA_NODEFER;
                sigemptyset (&action.sa_mask);
                ::sigaction (SIGBUS, &action, &previousBusAction);
            });
        }

        // Runs the access; false when it touched memory that is gone. The
        // access must not own anything with a destructor: a fault skips it.
        template <typename Access>
        bool withBusGuard (Access&& access) noexcept
        {
            // Installed lazily and once per process through call_once, on the first guarded
            // access.
            installBusHandler();

            // Guards nest: the enclosing guard is saved and put back on both exits.
            auto* outer = activeBusGuard;
            sigjmp_buf jump;

            // Returns a second time, non-zero, when onBusError jumps here; the access is then
            // abandoned part way.
            if (sigsetjmp (jump, 1) != 0)
            {
                activeBusGuard = outer;
                return false;
            }

            activeBusGuard = &jump;
            // The signal fences stop the compiler from moving the mapped accesses outside the
            // window in which activeBusGuard points at this jump.
            std::atomic_signal_fence (std::memory_order_seq_cst);
            access();
            std::atomic_signal_fence (std::memory_order_seq_cst);
            activeBusGuard = outer;
            return true;
        }

        //==============================================================================
        // A process is known by its id and its start time (clock ticks after
        // boot), so a new process that got a dead one's id is not taken for it.
        std::uint64_t startTimeOf (std::int32_t pid) noexcept
        {
            // 0 is returned whenever the start time cannot be read.
            if (pid <= 0)
                return 0;

            char path[64];
            std::snprintf (path, sizeof (path), "/proc/%d/stat", (int) pid);
            auto fd = ::open (path, O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                return 0;

            char text[1024];
            // A single read, leaving one byte for the terminator written below.
            auto length = ::read (fd, text, sizeof (text) - 1);
            ::close (fd);

            if (length <= 0)
                return 0;

            text[length] = 0;

            // The command name in parentheses may hold anything; the fields
            // after it are separated by single blanks: state is the 3rd field,
            // the start time the 22nd.
            auto* p = std::strrchr (text, ')');

            // Starts at the last ')', which ends field 2.
            if (p == nullptr)
                return 0;

            // Each blank found moves one field on: after 20 blanks, p sits just before field 22.
            for (int field = 2; field < 22 && p != nullptr; ++field)
                p = std::strchr (p + 1, ' ');

            return p != nullptr ? std::strtoull (p + 1, nullptr, 10) : 0;
        }

        bool isRunning (std::int32_t pid, std::uint64_t startTime) noexcept
        {
            if (pid <= 0 || (::kill (pid, 0) != 0 && errno != EPERM))
                return false;

            // A pid that exists but started at another time is a different process that reuses the
            // id.
            return startTimeOf (pid) == startTime;
        }

        std::uint64_t readerIdentity (std::int32_t pid, std::uint64_t startTime) noexcept
        {
            // Packs the low 32 bits of the start time above the 32-bit pid: pid 1234 (0x4d2) with
            // start time 0x100000005 gives 0x00000005000004d2.
            return ((startTime & 0xffffffffu) << 32) | (std::uint32_t) pid;
        }

        bool isRunningReader (std::uint64_t identity) noexcept
        {
            // The low half is the pid; the identity is rebuilt from that pid's current start time
            // and must match in full.
            auto pid = (std::int32_t) (identity & 0xffffffffu);

            if (pid <= 0 || (::kill (pid, 0) != 0 && errno != EPERM))
                return false;

            return readerIdentity (pid, startTimeOf (pid)) == identity;
        }

        // Not cached: a forked child is another process with its own start time.
        std::uint64_t ownStartTime() noexcept
        {
            return startTimeOf ((std::int32_t) ::getpid());
        }

        bool isSaneSize (std::int64_t width, std::int64_t height) noexcept
        {
            // Zero sizes pass, so an empty frame is allowed.
            return width >= 0 && height >= 0 && width <= SharedFrame::maxSide && height <= SharedFrame::maxSide;
        }

        //==============================================================================
        // A segment is trusted only when it is a file of this user that nobody
        // else may open, and large enough for its header.
        bool isTrustedSegment (int fd, struct stat& info) noexcept
        {
            if (::fstat (fd, &info) != 0)
                return false;

            // The file must belong to this effective user with no group or other permission bits,
            // and be at least a header long so the header is backed by the file.
            return S_ISREG (info.st_mode)
                && info.st_uid == ::geteuid()
                && (info.st_mode & 0077) == 0
                && info.st_size >= (off_t) headerBytes;
        }

        void* mapSegment (int fd, std::size_t bytes, bool writable) noexcept
        {
            // MAP_SHARED, so writes reach every process that maps the same file.
            auto* memory = ::mmap (nullptr, bytes, writable ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_SHARED, fd, 0);
            return memory == MAP_FAILED ? nullptr : memory;
        }

        // Maps at most a header and the largest frame, whatever the file claims.
        std::size_t mappableBytes (const struct stat& info) noexcept
        {
            // A file that claims more than a header plus the largest frame is mapped only up to
            // that limit.
            return std::min ((std::size_t) info.st_size, headerBytes + maxPixelBytes);
        }

        bool namesSender (const SegmentHeader& header, const juce::String& senderName) noexcept
        {
            auto utf8 = senderName.toRawUTF8();
            auto bytes = std::strlen (utf8);

            // Lengths are compared first and must fit the header's array, so memcmp never reads
            // past header.name.
            return header.nameBytes == bytes && bytes <= sizeof (header.name)
                && std::memcmp (header.name, utf8, bytes) == 0;
        }

        // What a segment says about itself, read under the bus guard.
        struct SegmentState
        {
            bool readable = false, valid = false, live = false;
        };

        // The capacity is checked against the size of the file when a segment
        // is found; once attached, a reader maps more as the segment grows.
        SegmentState inspect (void* memory, std::size_t segmentBytes, const juce::String& senderName) noexcept
        {
            SegmentState state;
            std::int32_t pid = 0;
            std::uint64_t startTime = 0;
            // Starts as closed, so a fault before the load leaves the segment not live.
            std::uint32_t closed = 1;

            state.readable = withBusGuard ([&]
            {
                auto* header = headerOf (memory);
                state.valid = header->magic == segmentMagic
                           && header->version == segmentVersion
                           && header->capacity.load (std::memory_order_acquire) <= segmentBytes - headerBytes
                           && namesSender (*header, senderName);
                pid = header->publisherPid.load (std::memory_order_acquire);
                startTime = header->publisherStartTime.load (std::memory_order_acquire);
                closed = header->closed.load (std::memory_order_acquire);
            });

            // After a fault, valid may hold a partial result, so it counts only when the guarded
            // read finished.
            state.valid = state.readable && state.valid;
            // isRunning touches no mapped memory, so it runs after the guarded reads.
            state.live = state.valid && closed == 0 && isRunning (pid, startTime);
            return state;
        }

        //==============================================================================
        // One segment file found for a sender, opened without following links.
        struct Candidate
        {
            juce::String fileName;
            int fd = -1;
            struct stat info {};
        };

        // Calls visit for every trusted file named for the sender; visit
        // returns false to stop. Files of others, links and folders are never
        // opened or touched.
        template <typename Visit>
        void forEachSegmentOf (SharedFrame::Channel channel, const juce::String& senderName, bool writable, Visit&& visit)
        {
            auto folder = SharedFrame::getSegmentFolder().getFullPathName();
            auto prefix = SharedFrame::segmentNamePrefixFor (channel, senderName);
            auto* directory = ::opendir (folder.toRawUTF8());

            if (directory == nullptr)
                return;

            juce::StringArray names;

            // A byte-wise prefix match; the random hex ending after the prefix differs for every
            // segment.
            while (auto* entry = ::readdir (directory))
                if (std::strncmp (entry->d_name, prefix.toRawUTF8(), (size_t) prefix.getNumBytesAsUTF8()) == 0)
                    names.add (juce::String::fromUTF8 (entry->d_name));

            auto folderFd = ::dirfd (directory);

            for (auto& fileName : names)
            {
                Candidate candidate;
                candidate.fileName = fileName;
                // openat on the folder's descriptor keeps the lookup in that folder. O_NOFOLLOW
                // fails on symbolic links, and O_NONBLOCK keeps a FIFO under a matching name from
                // blocking the open.
                candidate.fd = ::openat (folderFd, fileName.toRawUTF8(),
                                         (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);

                if (candidate.fd < 0)
                    continue;

                auto keepGoing = true;

                if (isTrustedSegment (candidate.fd, candidate.info))
                    keepGoing = visit (candidate, folderFd);

                // visit may take the descriptor by setting candidate.fd to -1, as connect does, so
                // the descriptor is closed only if it is still here.
                if (candidate.fd >= 0)
                    ::close (candidate.fd);

                if (! keepGoing)
                    break;
            }

            ::closedir (directory);
        }

        SegmentState inspectCandidate (const Candidate& candidate, const juce::String& senderName)
        {
            // Only the header is mapped, read-only, for the check.
            auto* memory = mapSegment (candidate.fd, headerBytes, false);

            if (memory == nullptr)
                return {};

            // The capacity is checked against the file size, capped as in mappableBytes, not
            // against this header-only mapping.
            auto state = inspect (memory, mappableBytes (candidate.info), senderName);
            ::munmap (memory, headerBytes);
            return state;
        }

        bool sameFile (const struct stat& a, const struct stat& b) noexcept
        {
            // Inode and device together identify a file whatever name it has.
            return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
        }

        juce::String randomHex()
        {
            std::uint64_t value = 0;

            // juce::Random is used when getrandom fails or returns fewer bytes; the value only
            // names files, and createSegment retries on a clash.
            if (::getrandom (&value, sizeof (value), 0) != (ssize_t) sizeof (value))
                value = (std::uint64_t) juce::Random().nextInt64();

            // Always 16 hex digits: 0x1f becomes "000000000000001f".
            return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
        }
    }

    juce::File SharedFrame::getSegmentFolder()
    {
        // Every segment lives directly in this memory-backed folder.
        return juce::File ("/dev/shm");
    }

    juce::String SharedFrame::segmentNamePrefixFor (Channel channel, const juce::String& senderName)
    {
        // An optional scope keeps independent groups of processes (parallel
        // test runs) from seeing each other's senders.
        auto scope = juce::SystemStats::getEnvironmentVariable ("KORVANTIS_SHARED_FRAME_SCOPE", {})
                         .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                         .substring (0, 32);

        // The name itself is in the header; the file name only narrows the search.
        auto nameHash = juce::String::toHexString ((juce::int64) senderName.hashCode64()).paddedLeft ('0', 16);

        // The scope keeps only letters and digits, at most 32, so it cannot add separators or path
        // characters. For user 1000 with no scope on the NDI channel this gives "...-1000-ndi-"
        // followed by the 16-digit name hash and '-'; createSegment appends randomHex.
        return "korvantis-" + juce::String ((int) ::geteuid()) + (scope.isEmpty() ? "" : "-" + scope)
             + (channel == Channel::spout ? "-spout-" : "-ndi-") + nameHash + "-";
    }

    //==============================================================================
    SharedFramePublisher::SharedFramePublisher (SharedFrame::Channel c) : channel (c) {}

    SharedFramePublisher::~SharedFramePublisher()
    {
        // Marks the segment closed and removes its file through close.
        close();
    }

    bool SharedFramePublisher::open (const juce::String& senderName)
    {
        // A second open first gives up any segment this publisher already holds.
        close();

        auto bytes = (int) senderName.getNumBytesAsUTF8();

        // Empty names and names longer than the header's name array are refused.
        if (bytes == 0 || bytes > SharedFrame::maxNameBytes)
            return false;

        // A live publisher keeps the name; segments left by dead ones are removed.
        auto taken = false;

        forEachSegmentOf (channel, senderName, false, [&] (Candidate& candidate, int folderFd)
        {
            auto state = inspectCandidate (candidate, senderName);

            if (state.live)
                taken = true;
            else if (state.valid)
                ::unlinkat (folderFd, candidate.fileName.toRawUTF8(), 0);

            // The scan stops at the first live owner.
            return ! taken;
        });

        if (taken || ! createSegment (senderName))
            return false;

        // Two publishers starting at once both got here: neither keeps the name.
        if (! isOnlyLivePublisher (senderName))
        {
            // close also unlinks the file just linked, so after a tie this publisher leaves no
            // segment behind.
            close();
            return false;
        }

        name = senderName;
        return true;
    }

    bool SharedFramePublisher::createSegment (const juce::String& senderName)
    {
        auto folder = SharedFrame::getSegmentFolder().getFullPathName();

        // Made unnamed and only linked into the folder once its header is
        // complete, so no reader or publisher ever sees it half made.
        fd = ::open (folder.toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        if (! initialiseHeader (senderName))
        {
            close();
            return false;
        }

        // linkat with AT_SYMLINK_FOLLOW on this /proc/self/fd path gives the unnamed file a name
        // in the folder.
        auto procPath = "/proc/self/fd/" + juce::String (fd);

        // Up to four random names are tried; only EEXIST, a clash with an existing name, leads to
        // another try.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            auto file = SharedFrame::getSegmentFolder().getChildFile (SharedFrame::segmentNamePrefixFor (channel, senderName) + randomHex());

            if (::linkat (AT_FDCWD, procPath.toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) == 0)
            {
                segmentFile = file;
                return true;
            }

            if (errno != EEXIST)
                break;
        }

        close();
        return false;
    }

    bool SharedFramePublisher::initialiseHeader (const juce::String& senderName)
    {
        struct stat info;

        // The umask may only narrow the mode; set it explicitly anyway.
        if (::fchmod (fd, 0600) != 0 || ::ftruncate (fd, (off_t) headerBytes) != 0 || ! isTrustedSegment (fd, info))
            return false;

        // The first mapping covers only the header; ensureCapacity grows it for pixels.
        memory = mapSegment (fd, headerBytes, true);

        if (memory == nullptr)
            return false;

        mappedBytes = headerBytes;
        // ftruncate filled the file with zeros, and placement new value-initialises the header as
        // well, so sequence, counter, sizes and reader slots all start at 0.
        auto* header = new (memory) SegmentHeader();
        header->magic = segmentMagic;
        header->version = segmentVersion;
        header->nameBytes = (std::uint32_t) senderName.getNumBytesAsUTF8();
        std::memcpy (header->name, senderName.toRawUTF8(), header->nameBytes);
        header->publisherPid.store ((std::int32_t) ::getpid());
        header->publisherStartTime.store (ownStartTime());
        header->closed.store (0, std::memory_order_release);
        return true;
    }

    bool SharedFramePublisher::isOnlyLivePublisher (const juce::String& senderName) const
    {
        struct stat ours;

        if (::fstat (fd, &ours) != 0)
            return false;

        auto alone = true;

        forEachSegmentOf (channel, senderName, false, [&] (Candidate& candidate, int)
        {
            // The publisher's own file is recognised by inode and device, not by name, and
            // skipped.
            if (! sameFile (candidate.info, ours) && inspectCandidate (candidate, senderName).live)
                alone = false;

            return alone;
        });

        return alone;
    }

    void SharedFramePublisher::close()
    {
        if (memory != nullptr)
        {
            auto* header = headerOf (memory);
            // closed is set before unmapping, so readers see the segment as not live even while
            // its name still exists.
            withBusGuard ([header] { header->closed.store (1, std::memory_order_release); });
            ::munmap (memory, mappedBytes);
            memory = nullptr;
            mappedBytes = 0;
        }

        if (fd >= 0)
        {
            // Only our own file goes, never one that took its name since.
            struct stat ours, named;

            // lstat, not stat, so a symbolic link placed under the name is compared as itself and
            // never matches.
            if (segmentFile != juce::File() && ::fstat (fd, &ours) == 0
                && ::lstat (segmentFile.getFullPathName().toRawUTF8(), &named) == 0 && sameFile (ours, named))
                ::unlink (segmentFile.getFullPathName().toRawUTF8());

            ::close (fd);
            fd = -1;
        }

        name.clear();
        segmentFile = juce::File();
    }

    bool SharedFramePublisher::ensureCapacity (std::size_t pixelBytes)
    {
        // What is mapped here is the capacity: the header's copy is for
        // readers, and any process of the user may have changed it.
        if (mappedBytes - headerBytes >= pixelBytes)
            return true;

        // Segments only grow: a reader may still be copying out of the old size.
        auto newBytes = headerBytes + pixelBytes;

        // A 1920x1080 frame needs 8294400 pixel bytes, so the file grows to 512 + 8294400 bytes.
        if (::ftruncate (fd, (off_t) newBytes) != 0)
            return false;

        // The old mapping stays until the larger one succeeds, so a failure leaves the publisher
        // usable at the old size.
        auto* bigger = mapSegment (fd, newBytes, true);

        if (bigger == nullptr)
            return false;

        ::munmap (memory, mappedBytes);
        memory = bigger;
        mappedBytes = newBytes;
        // capacity is stored for readers only once the file and the mapping are large enough.
        return withBusGuard ([&] { headerOf (memory)->capacity.store (pixelBytes, std::memory_order_release); });
    }

    bool SharedFramePublisher::publish (const std::uint8_t* rgba, int width, int height, int strideBytes,
                                        int frameRateN, int frameRateD, std::uint32_t fourCC)
    {
        // rgba may be null only when there are no pixels, as in a 0x720 frame.
        if (memory == nullptr || ! isSaneSize (width, height) || (rgba == nullptr && width * height > 0))
            return false;

        auto rowBytes = (std::size_t) width * 4;
        // A stride of 0 or less means tightly packed rows. Width 100 with stride 512 copies 400
        // bytes out of each 512.
        auto stride = strideBytes > 0 ? (std::size_t) strideBytes : rowBytes;

        // Rows are stored packed, so the segment needs rowBytes * height, not stride * height.
        if (stride < rowBytes || ! ensureCapacity (rowBytes * (std::size_t) height))
            return false;

        auto* header = headerOf (memory);
        auto* pixels = pixelsOf (memory);

        return withBusGuard ([&]
        {
            // The first increment makes sequence odd, telling readers a frame is being written;
            // the increment after all fields makes it even again.
            header->sequence.fetch_add (1, std::memory_order_acq_rel);
            std::atomic_thread_fence (std::memory_order_release);

            // The rowBytes test skips the loop for frames of zero width.
            for (int row = 0; row < height && rowBytes > 0; ++row)
                std::memcpy (pixels + (std::size_t) row * rowBytes, rgba + (std::size_t) row * stride, rowBytes);

            header->width.store (width, std::memory_order_relaxed);
            header->height.store (height, std::memory_order_relaxed);
            header->frameRateN.store (frameRateN, std::memory_order_relaxed);
            header->frameRateD.store (frameRateD, std::memory_order_relaxed);
            header->fourCC.store (fourCC, std::memory_order_relaxed);
            // readCounter returns this, and readFrame treats 0 as nothing published.
            header->counter.fetch_add (1, std::memory_order_relaxed);
            // Release ordering makes the pixels and fields visible to a reader that acquires the
            // new even value.
            header->sequence.fetch_add (1, std::memory_order_release);
        });
    }

    int SharedFramePublisher::getNumConnectedReaders() const
    {
        if (memory == nullptr)
            return 0;

        std::uint64_t readers[maxReaders] {};
        auto* header = headerOf (memory);

        // The slots are copied under the guard; the liveness checks on /proc run afterwards,
        // outside it.
        if (! withBusGuard ([&] { for (int i = 0; i < maxReaders; ++i) readers[i] = header->readers[i].load (std::memory_order_acquire); }))
            return 0;

        int count = 0;

        for (auto identity : readers)
            if (identity != 0 && isRunningReader (identity))
                ++count;

        return count;
    }

    //==============================================================================
    SharedFrameReader::SharedFrameReader (SharedFrame::Channel c, const juce::String& name)
        : channel (c), senderName (name)
    {
    }

    SharedFrameReader::~SharedFrameReader()
    {
        disconnect();
    }

    bool SharedFrameReader::isRegistered (SharedFrame::Channel c, const juce::String& senderName)
    {
        // The same name limits as in SharedFramePublisher::open.
        if (senderName.isEmpty() || senderName.getNumBytesAsUTF8() > (size_t) SharedFrame::maxNameBytes)
            return false;

        auto registered = false;

        forEachSegmentOf (c, senderName, false, [&] (Candidate& candidate, int)
        {
            // Stops at the first live segment.
            registered = inspectCandidate (candidate, senderName).live;
            return ! registered;
        });

        return registered;
    }

    bool SharedFrameReader::publisherAlive() const
    {
        // The largest possible size is passed, so the capacity check still holds for a segment
        // that grew after connecting.
        return inspect (memory, headerBytes + maxPixelBytes, senderName).live;
    }

    bool SharedFrameReader::connect()
    {
        // A mapping is kept while its publisher lives. Otherwise it is dropped and the search runs
        // again, so a restarted publisher's new segment is found.
        if (memory != nullptr)
        {
            if (publisherAlive())
                return true;

            disconnect();
        }

        if (senderName.isEmpty() || senderName.getNumBytesAsUTF8() > (size_t) SharedFrame::maxNameBytes)
            return false;

        auto attached = false;

        // Opened writable because readers write their identity into the reader array.
        forEachSegmentOf (channel, senderName, true, [&] (Candidate& candidate, int)
        {
            if (! inspectCandidate (candidate, senderName).live)
                return true;

            // The segment is checked (fstat) before it is mapped, and never
            // mapped beyond its size.
            auto bytes = mappableBytes (candidate.info);
            memory = mapSegment (candidate.fd, bytes, true);
            mappedBytes = memory != nullptr ? bytes : 0;

            // The check runs again on the full mapping, since the segment may have closed after
            // the header-only look.
            if (memory != nullptr && inspect (memory, bytes, senderName).live)
            {
                // The descriptor moves to the reader, and -1 stops forEachSegmentOf from closing
                // it.
                fd = candidate.fd;
                candidate.fd = -1;
                attached = true;
            }
            else if (memory != nullptr)
            {
                ::munmap (memory, mappedBytes);
                memory = nullptr;
                mappedBytes = 0;
            }

            return ! attached;
        });

        if (attached)
            claimReaderSlot();

        return attached;
    }

    void SharedFrameReader::disconnect()
    {
        if (memory != nullptr)
        {
            // The slot is released before unmapping, while the header is still reachable.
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
        auto me = readerIdentity ((std::int32_t) ::getpid(), ownStartTime());
        auto* header = headerOf (memory);

        // Stops at the first slot won. A slot is free when it is 0 or its recorded process is
        // gone.
        for (int i = 0; i < maxReaders && readerSlot < 0; ++i)
        {
            std::uint64_t current = 0;

            if (! withBusGuard ([&] { current = header->readers[i].load(); }))
                return;

            if (current != 0 && isRunningReader (current))
                continue;

            auto claimed = false;

            // Compare-exchange from the exact value seen, so two readers reaching the same free
            // slot cannot both take it; the loser goes on to the next slot.
            if (! withBusGuard ([&] { claimed = header->readers[i].compare_exchange_strong (current, me); }))
                return;

            if (claimed)
                readerSlot = i;
        }
    }

    void SharedFrameReader::releaseReaderSlot()
    {
        if (readerSlot >= 0)
        {
            auto me = readerIdentity ((std::int32_t) ::getpid(), ownStartTime());
            auto* header = headerOf (memory);
            auto slot = readerSlot;
            // Clears the slot only if it still holds this process's identity, so a slot another
            // reader has since taken is left alone.
            withBusGuard ([&] { header->readers[slot].compare_exchange_strong (me, 0); });
            readerSlot = -1;
        }
    }

    bool SharedFrameReader::remapIfNeeded (std::size_t neededBytes)
    {
        // neededBytes includes the header.
        if (neededBytes <= mappedBytes)
            return true;

        struct stat info;

        // The file is checked again because its owner or mode may have changed. A file smaller
        // than the frame needs gives false, and readFrame reports no frame.
        if (! isTrustedSegment (fd, info) || (std::size_t) info.st_size < neededBytes)
            return false;

        auto bytes = mappableBytes (info);
        auto* bigger = mapSegment (fd, bytes, true);

        if (bigger == nullptr)
            return false;

        ::munmap (memory, mappedBytes);
        memory = bigger;
        mappedBytes = bytes;
        return neededBytes <= mappedBytes;
    }

    bool SharedFrameReader::readSize (int& width, int& height)
    {
        width = height = 0;

        if (! connect())
            return false;

        auto* header = headerOf (memory);
        std::int32_t w = 0, h = 0;

        // A fault means the segment shrank; disconnecting makes the next call search again.
        if (! withBusGuard ([&] { w = header->width.load (std::memory_order_acquire); h = header->height.load (std::memory_order_acquire); }))
        {
            disconnect();
            return false;
        }

        // An out-of-range size gives false but keeps the connection.
        if (! isSaneSize (w, h))
            return false;

        width = w;
        height = h;
        return true;
    }

    std::uint64_t SharedFrameReader::readCounter()
    {
        // 0 also stands for nothing published yet, since the counter starts at 0.
        if (! connect())
            return 0;

        auto* header = headerOf (memory);
        std::uint64_t counter = 0;

        if (! withBusGuard ([&] { counter = header->counter.load (std::memory_order_acquire); }))
        {
            disconnect();
            return 0;
        }

        return counter;
    }

    bool SharedFrameReader::readFrame (SharedFrame::Frame& frame)
    {
        if (! connect())
            return false;

        for (int attempt = 0; attempt < readAttempts; ++attempt)
        {
            std::uint64_t before = 0, after = 0, counter = 0;
            std::int32_t w = 0, h = 0;

            auto* header = headerOf (memory);

            if (! withBusGuard ([&]
                {
                    // Sequence-lock read: the sequence first, with acquire, then the fields. An
                    // odd value means a write is under way.
                    before = header->sequence.load (std::memory_order_acquire);
                    counter = header->counter.load (std::memory_order_relaxed);
                    w = header->width.load (std::memory_order_relaxed);
                    h = header->height.load (std::memory_order_relaxed);
                }))
            {
                disconnect();
                return false;
            }

            if ((before & 1) != 0)
            {
                std::this_thread::yield();
                continue;
            }

            // Nothing published yet, or a bad size, ends the read at once without retrying.
            if (counter == 0 || ! isSaneSize (w, h))
                return false;

            auto bytes = (std::size_t) w * (std::size_t) h * 4;

            // Maps more when the frame is larger than what this reader mapped when it connected.
            if (! remapIfNeeded (headerBytes + bytes))
                return false;

            frame.rgba.resize (bytes);
            // Re-read because remapIfNeeded may have moved the mapping.
            header = headerOf (memory);
            auto* pixels = pixelsOf (memory);
            auto* destination = frame.rgba.data();
            int rateN = 0, rateD = 0;
            std::uint32_t fourCC = 0;

            if (! withBusGuard ([&]
                {
                    if (bytes > 0)
                        std::memcpy (destination, pixels, bytes);

                    rateN = header->frameRateN.load (std::memory_order_relaxed);
                    rateD = header->frameRateD.load (std::memory_order_relaxed);
                    fourCC = header->fourCC.load (std::memory_order_relaxed);
                    // The acquire fence keeps the copy and field loads before the second sequence
                    // load, so an unchanged even sequence means nothing was written during the
                    // copy.
                    std::atomic_thread_fence (std::memory_order_acquire);
                    after = header->sequence.load (std::memory_order_relaxed);
                }))
            {
                disconnect();
                return false;
            }

            // Equal, even values mean the copy holds one whole frame; otherwise the loop tries
            // again.
            if (after == before)
            {
                frame.width = w;
                frame.height = h;
                frame.counter = counter;
                frame.frameRateN = rateN;
                frame.frameRateD = rateD;
                frame.fourCC = fourCC;
                return true;
            }
        }

        // Every attempt met a write. frame.rgba may then hold a partial copy, while the other
        // frame fields keep their old values.
        return false;
    }
}
