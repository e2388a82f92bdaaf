#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace platform
{
    // Local frame sharing between processes of the same user: a publisher
    // owns a named POSIX shared memory segment (mode 0600) holding the frame
    // size, a frame counter and RGBA rows with row 0 at the top; readers map
    // it, copy whole frames out and count as connections while attached.
    // This is the transport behind the Spout and NDI stand-ins.
    namespace SharedFrame
    {
        // Separate name spaces, so a Spout sender and an NDI source may share a name.
        enum class Channel
        {
            spout,
            ndi
        };

        // Largest side accepted from a segment; anything bigger is treated as corrupt.
        constexpr int maxSide = 16384;

        // Longest sender name accepted, in UTF-8 bytes (keeps segment names short).
        constexpr int maxNameBytes = 100;

        // The segment name of a sender: private to this user and injective in the
        // name. The environment variable KORVANTIS_SHARED_FRAME_SCOPE, when set,
        // separates groups of processes (used by parallel test runs).
        juce::String segmentNameFor (Channel, const juce::String& senderName);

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

        // Publishes one frame of width x height RGBA pixels, rows of
        // strideBytes (0 = width * 4), row 0 at the top.
        bool publish (const std::uint8_t* rgba, int width, int height, int strideBytes = 0,
                      int frameRateN = 0, int frameRateD = 0, std::uint32_t fourCC = 0);

        // Readers attached now (each live reading process counts once per reader).
        int getNumConnectedReaders() const;

    private:
        bool createSegment (const juce::String& segmentName);
        bool ensureCapacity (std::size_t pixelBytes);

        SharedFrame::Channel channel;
        juce::String name, segment;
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
        // publisher went away and a new one appeared.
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
        bool remapIfNeeded (std::size_t neededBytes);
        void claimReaderSlot();
        void releaseReaderSlot();

        SharedFrame::Channel channel;
        juce::String segment;
        int fd = -1;
        void* memory = nullptr;
        std::size_t mappedBytes = 0;
        int readerSlot = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedFrameReader)
    };
}
