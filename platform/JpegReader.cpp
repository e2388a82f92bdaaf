#include "platform/JpegReader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace platform
{
namespace
{
    // libjpeg leaves on an error by a jump to the setjmp of the step that is
    // running (startDecoding or readRows). Nothing between those frames and
    // the jump may need destroying, so they hold plain data only.

    struct ErrorHandler
    {
        jpeg_error_mgr manager;     // first: libjpeg's pointer to it points to the whole
        std::jmp_buf jump;
    };

    // libjpeg must never get back from its error handler.
    [[noreturn]] void leaveOnError (j_common_ptr decoder)
    {
        std::longjmp (reinterpret_cast<ErrorHandler*> (decoder->err)->jump, 1);
    }

    // At the end of the data libjpeg warns and makes up the rest of the
    // picture; that data was cut short. Other warnings (stray bytes between
    // markers and the like) leave the picture whole.
    void leaveWhenCutShort (j_common_ptr decoder, int level)
    {
        if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF)
            leaveOnError (decoder);
    }

    void stayQuiet (j_common_ptr) {}

    bool startDecoding (jpeg_decompress_struct& decoder, ErrorHandler& errors, const void* data, size_t size)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        jpeg_create_decompress (&decoder);
        jpeg_mem_src (&decoder, static_cast<const unsigned char*> (data), (unsigned long) size);
        jpeg_read_header (&decoder, TRUE);
        decoder.out_color_space = JCS_RGB;
        jpeg_start_decompress (&decoder);
        return true;
    }

    bool readRows (jpeg_decompress_struct& decoder, ErrorHandler& errors, JSAMPLE* pixels, size_t rowBytes)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        while (decoder.output_scanline < decoder.output_height)
        {
            JSAMPROW row = pixels + rowBytes * decoder.output_scanline;
            jpeg_read_scanlines (&decoder, &row, 1);
        }

        jpeg_finish_decompress (&decoder);
        return true;
    }

    juce::Image toImage (int width, int height, const JSAMPLE* rows, size_t rowBytes)
    {
        juce::Image image (juce::Image::RGB, width, height, false);

        // The native image type may not give what was asked for.
        const auto hasAlpha = image.hasAlphaChannel();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = rows + rowBytes * (size_t) y;
            auto* destination = pixels.getLinePointer (y);

            for (int x = 0; x < width; ++x, source += 3, destination += pixels.pixelStride)
            {
                if (hasAlpha)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
                    pixel->setARGB (0xff, source[0], source[1], source[2]);
                    pixel->premultiply();
                }
                else
                {
                    reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0xff, source[0], source[1], source[2]);
                }
            }
        }

        return image;
    }

    juce::Image decode (jpeg_decompress_struct& decoder, ErrorHandler& errors, const void* data, size_t size)
    {
        if (! startDecoding (decoder, errors, data, size) || decoder.output_components != 3)
            return {};

        // A damaged header may claim a size no memory holds.
        const auto rowBytes = (size_t) decoder.output_width * 3;
        juce::HeapBlock<JSAMPLE> pixels;
        pixels.malloc (rowBytes * decoder.output_height);

        if (pixels == nullptr || ! readRows (decoder, errors, pixels, rowBytes))
            return {};

        return toImage ((int) decoder.output_width, (int) decoder.output_height, pixels, rowBytes);
    }
}

bool JpegReader::hasSignature (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return bytes != nullptr && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

juce::Image JpegReader::read (const void* data, size_t size)
{
    if (! hasSignature (data, size))
        return {};

    jpeg_decompress_struct decoder {};
    ErrorHandler errors {};
    decoder.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.emit_message = leaveWhenCutShort;
    errors.manager.output_message = stayQuiet;

    auto image = decode (decoder, errors, data, size);

    // Also right when creating the decoder failed: it then holds no memory.
    jpeg_destroy_decompress (&decoder);
    return image;
}
}
