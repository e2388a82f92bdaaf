#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace platform
{
    // Decodes PNG data with the system's libpng.
    //
    // The framework's PNG reader, built against the system's libpng, returns
    // from libpng's error callback; libpng then jumps into a stack frame that
    // has already ended, so a damaged file (cut short, a bad filter byte, a
    // bad checksum) crashes the program. Here every error leaves libpng
    // through a jump into a frame that is still running, and data that ends
    // early is an error rather than bytes made up.
    class PngReader
    {
    public:
        // Whether the data starts with the PNG signature.
        static bool hasSignature (const void* data, size_t size) noexcept;

        // The picture as the framework's reader makes it from whole data:
        // premultiplied ARGB when the file has alpha or a transparent colour,
        // RGB otherwise. A null image when the data is not a whole, undamaged
        // PNG or its pixels find no memory.
        static juce::Image read (const void* data, size_t size);
    };
}
