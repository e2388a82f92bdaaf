#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <sys/types.h>

namespace platform
{
    // The memory the framework draws a window's image into and shares with
    // the X server. A new segment of it fills page by page the first time it
    // is drawn, each first touch a trip into the kernel: a full-screen image
    // has some 2,000 pages, which here took about 30 ms of the first paint.
    //
    // The program is linked with the framework's calls that make and attach
    // such segments wrapped, so that they come here:
    // - a large segment is brought in by several threads at once as it is
    //   attached;
    // - the main window's first image can be made ahead: prepare() makes a
    //   segment of the size that image will have, and brings it in on a
    //   worker while the message thread makes the window and its content. The
    //   first segment asked for of exactly that size is that one, already
    //   attached.
    //
    // The contents of the memory are never changed. Where anything fails,
    // the framework's calls do what they would do without this.
    class WindowImageMemory final
    {
    public:
        // The bytes of a window image of this size in physical pixels, as the
        // framework makes one: 32 bits a pixel, both sides rounded up to 32.
        static std::size_t bytesForWindow (int width, int height);

        // Starts making a segment of this many bytes on a worker, for the
        // next image of exactly this size. One at a time: until the next
        // discardPrepared(), later calls are ignored.
        static void prepare (std::size_t bytes);

        // Frees the segment made ahead if no image took it (the first image
        // was of another size), waiting for its worker if need be; and
        // forgets it, taken or not.
        static void discardPrepared();

        // Brings in the pages of this memory, on several threads for a large
        // one, without changing what they hold. Returns once all are in.
        static void bringIn (void* address, std::size_t bytes);

        // What the wrapped shmget() and shmat() do.
        static int getSegment (key_t key, std::size_t bytes, int flags);
        static void* attach (int segment, const void* address, int flags);

        // Segments at least this large are brought in as they are attached.
        static constexpr std::size_t broughtInFrom = 1u << 20;
    };
}
