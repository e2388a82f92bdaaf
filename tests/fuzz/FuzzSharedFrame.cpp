// A frame segment as another process of the user may leave it: its header
// fields (frame size, counters, capacity, reader slots) and pixels come from
// the input, behind an identity that names a live publisher, or the whole
// file comes from the input. A reader then attaches and copies frames out,
// and the publisher publishes into whatever it finds.

#include "FuzzSupport.h"

#include "platform/SharedFrame.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
    using platform::SharedFrame::Channel;

    // The header's layout: what identifies the publisher and the sender comes
    // first (magic, version, process id, closed flag, start time) and last
    // (the name); the fields between are the frame's and the readers'.
    constexpr std::size_t headerBytes = 512;
    constexpr std::size_t frameFieldsBegin = 24, frameFieldsEnd = 200;
    const juce::String senderName ("Fuzz");

    juce::MemoryBlock segmentFrom (const juce::MemoryBlock& validHeader, const std::uint8_t* data, std::size_t size)
    {
        // The first byte chooses: the input over the frame fields of a valid
        // header, followed by pixels; or the input as the whole file.
        if (size > 0 && (data[0] & 1) != 0)
            return juce::MemoryBlock (data + 1, size - 1);

        juce::MemoryBlock segment (validHeader);
        auto fields = std::min (size > 0 ? size - 1 : 0, frameFieldsEnd - frameFieldsBegin);

        if (fields > 0)
            segment.copyFrom (data + 1, (int) frameFieldsBegin, fields);

        if (size > 1 + fields)
            segment.append (data + 1 + fields, size - 1 - fields);

        return segment;
    }

    void readEverything (platform::SharedFrameReader& reader)
    {
        int width = 0, height = 0;
        platform::SharedFrame::Frame frame;
        reader.readSize (width, height);
        reader.readCounter();
        reader.readFrame (frame);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Keeps the run's senders apart from real ones.
    ::setenv ("KORVANTIS_SHARED_FRAME_SCOPE", ("fuzz" + juce::String (::getpid())).toRawUTF8(), 1);

    platform::SharedFramePublisher publisher (Channel::spout);

    if (! publisher.open (senderName))
        std::abort();

    juce::MemoryBlock validHeader;
    auto file = publisher.getSegmentFile();

    if (! file.loadFileAsData (validHeader) || validHeader.getSize() != headerBytes)
        std::abort();

    auto segment = segmentFrom (validHeader, data, size);
    auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);

    if (fd < 0 || ::ftruncate (fd, (off_t) segment.getSize()) != 0
        || ::pwrite (fd, segment.getData(), segment.getSize(), 0) != (ssize_t) segment.getSize())
        std::abort();

    ::close (fd);

    platform::SharedFrameReader reader (Channel::spout, senderName);
    readEverything (reader);

    const std::uint8_t pixels[2 * 2 * 4] {};
    publisher.publish (pixels, 2, 2);
    readEverything (reader);

    platform::SharedFrameReader::isRegistered (Channel::spout, senderName);
    return 0;
}
