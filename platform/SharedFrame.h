#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace platform
{
    // Local frame sharing between processes of the same user: a publisher
    // owns a shared memory segment (a file of mode 0600 in /dev/shm) holding
    // the sender name, the frame size, a frame counter and RGBA rows with row 0
    // at the top; readers map it, copy whole frames out and count as
    // connections while attached. This is the transport behind the Spout and
    // NDI stand-ins.
    //
    // A segment's file name starts with a part anyone can work out from the
    // user and the sender name and ends in a random part, so nobody can take a
    // name before its publisher does; only files of this user, closed to
    // others, with a valid header naming the sender are ever used or removed.
    // A publisher is known by its process id and start time, so a process
    // that merely reuses the id of a dead publisher does not keep its name.
    namespace SharedFrame
    {
        // Separate name spaces, so a Spout sender and an NDI source may share a name.
        enum class Channel
        {
            spout,
            ndi
        };

        // Largest side of a frame, published or accepted from a segment: a
        // frame is at most 256 MB.
        constexpr int maxSide = 8192;

        // Longest sender name accepted, in UTF-8 bytes (keeps segment names short).
        constexpr int maxNameBytes = 100;

        // The folder of the segments.
        juce::File getSegmentFolder();

        // The predictable start of the file names of a sender's segments, for
        // this user. The environment variable KORVANTIS_SHARED_FRAME_SCOPE,
        // when set, separates groups of processes (used by parallel test runs).
        juce::String segmentNamePrefixFor (Channel, const juce::String& senderName);

        struct Frame
        {
            int width = 0;
            int height = 0;
            std::uint64_t counter = 0;      // increases with every published frame
            int frameRateN = 0;
            int frameRateD = 0;
            std::uint32_t fourCC = 0;
            std::vector<std::uint8_t> rgba; // width * height * 4 bytes, row 0 at the top
        };
    }

    //==============================================================================
    class SharedFramePublisher
    {
    public:
        explicit SharedFramePublisher (SharedFrame::Channel);
        ~SharedFramePublisher();

        // Registers the name. Fails when another live publisher holds it, the
        // name is too long or the segment cannot be made; a segment left by a
        // publisher that died is taken over.
        bool open (const juce::String& senderName);
        void close();

        bool isOpen() const noexcept               { return memory != nullptr; }
        juce::String getName() const               { return name; }
        juce::File getSegmentFile() const          { return segmentFile; }

        // Publishes one frame of width x height RGBA pixels, rows of
        // strideBytes (0 = width * 4), row 0 at the top.
        bool publish (const std::uint8_t* rgba, int width, int height, int strideBytes = 0,
                      int frameRateN = 0, int frameRateD = 0, std::uint32_t fourCC = 0);

        // Readers attached now (each live reading process counts once per reader).
        int getNumConnectedReaders() const;

    private:
        bool createSegment (const juce::String& senderName);
        bool initialiseHeader (const juce::String& senderName);
        bool ensureCapacity (std::size_t pixelBytes);
        bool isOnlyLivePublisher (const juce::String& senderName) const;

        SharedFrame::Channel channel;
        juce::String name;
        juce::File segmentFile;
        int fd = -1;
        void* memory = nullptr;
        std::size_t mappedBytes = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedFramePublisher)
    };

    //==============================================================================
    class SharedFrameReader
    {
    public:
        SharedFrameReader (SharedFrame::Channel, const juce::String& senderName);
        ~SharedFrameReader();

        // True when a live publisher of the name exists and its segment passed
        // every check (owner, permissions, header, sizes). Re-attaches after the
        // publisher went away and a new one appeared. A segment that shrinks
        // under a reader is let go of, never read beyond its end.
        bool connect();
        void disconnect();
        bool isConnected() const noexcept          { return memory != nullptr; }

        // The size the publisher announces now (0 x 0 before its first frame
        // or when not connected); the values are validated.
        bool readSize (int& width, int& height);

        // The counter of the latest published frame (0 when not connected or
        // nothing was published yet), so a reader can skip copying a frame it has.
        std::uint64_t readCounter();

        // Copies the latest complete frame. False when not connected, nothing
        // was published yet or the frame kept changing while being copied.
        bool readFrame (SharedFrame::Frame& frame);

        // Whether a publisher currently holds the name (without attaching to it).
        static bool isRegistered (SharedFrame::Channel, const juce::String& senderName);

    private:
        bool publisherAlive() const;
        bool attach (const juce::File& segmentFile);
        bool remapIfNeeded (std::size_t neededBytes);
        void claimReaderSlot();
        void releaseReaderSlot();

        SharedFrame::Channel channel;
        juce::String senderName;
        int fd = -1;
        void* memory = nullptr;
        std::size_t mappedBytes = 0;
        int readerSlot = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedFrameReader)
    };
}
