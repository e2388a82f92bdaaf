#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace platform
{
    // Decodes JPEG data with the system's libjpeg.
    //
    // The framework's JPEG reader lets libjpeg's error handler return, which
    // libjpeg does not expect: data cut short in its tables ends in a division
    // by zero, and data cut short in its picture gives rows of whatever the
    // memory held. Here every error leaves libjpeg through a jump into a frame
    // that is still running, and data that ends early is an error.
    class JpegReader
    {
    public:
        // Whether the data starts like a JPEG file (a start-of-image marker
        // followed by another marker).
        static bool hasSignature (const void* data, size_t size) noexcept;

        // The picture as an RGB image, as the framework's reader makes it from
        // whole data; a null image when the data is not a whole, undamaged
        // JPEG or its pixels find no memory.
        static juce::Image read (const void* data, size_t size);
    };
}
