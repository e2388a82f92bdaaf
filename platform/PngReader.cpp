/*
 * Decodes a PNG held in memory into a juce::Image through libpng. read checks the signature,
 * creates libpng's structs with an error callback that long-jumps, and feeds bytes through a
 * Source. decode then runs three steps in order: readHeader sets transformations so every row
 * becomes 8-bit RGBA, one pixel block with row pointers is allocated, and readRows fills it.
 * toImage copies the rows into the image. readHeader and readRows each set their own jump target,
 * so a libpng error returns false from whichever step is running, and read destroys the structs on
 * every path after creating them.
 */
#include "platform/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace platform
{
namespace
{
    // libpng leaves on an error by a jump to the setjmp of the step that is
    // running (readHeader or readRows). Nothing between those frames and the
    // jump may need destroying, so they hold plain data only.

    struct Source
    {
        const png_byte* bytes;
        size_t size;
        // Bytes already handed to libpng; readFromSource keeps it no greater than size.
        size_t position;
    };

    void readFromSource (png_structp png, png_bytep destination, png_size_t length)
    {
        auto& source = *static_cast<Source*> (png_get_io_ptr (png));

        // Written as size - position so the test cannot wrap. A read past the end raises a libpng
        // error, which leaves through leaveOnError instead of returning short data.
        if (length > source.size - source.position)
            png_error (png, "the data ends early");

        std::memcpy (destination, source.bytes + source.position, length);
        source.position += length;
    }

    // libpng must never get back from its error callback.
    [[noreturn]] void leaveOnError (png_structp png, png_const_charp)
    {
        // Jumps to the buffer that png_jmpbuf holds, set by whichever of readHeader or readRows is
        // running; that setjmp then returns 1.
        png_longjmp (png, 1);
    }

    // Warnings are dropped, so they neither print nor stop decoding.
    void ignoreWarning (png_structp, png_const_charp) {}

    struct Header
    {
        png_uint_32 width = 0, height = 0;
        bool hasAlpha = false;
    };

    // Reads the header and asks libpng for 8-bit RGBA rows, whatever the file holds.
    bool readHeader (png_structp png, png_infop info, Header& header)
    {
        // setjmp returns 0 on the first pass; after a libpng error it returns again, non-zero, and
        // the header counts as unreadable.
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        png_read_info (png, info);

        int bitDepth = 0, colourType = 0;
        png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

        png_bytep transparentAlphas = nullptr;
        png_color_16p transparentColour = nullptr;
        int numTransparent = 0;
        png_get_tRNS (png, info, &transparentAlphas, &numTransparent, &transparentColour);
        // A tRNS chunk makes even RGB, grey or palette files transparent. A palette with 3
        // transparent entries gives numTransparent 3 and so hasAlpha.
        header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTransparent != 0;

        if (bitDepth == 16)
            png_set_strip_16 (png);

        // Expansion turns palette indices into RGB, widens 1-, 2- and 4-bit grey to 8 bits, and
        // turns tRNS into a real alpha channel.
        if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (png, info, PNG_INFO_tRNS) != 0)
            png_set_expand (png);

        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (png);

        // The 0xff filler goes after the colour bytes only where no alpha exists, so each pixel is
        // 4 bytes, matching rowBytes in decode.
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        return true;
    }

    bool readRows (png_structp png, png_infop info, png_bytepp rows)
    {
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;

        png_read_image (png, rows);
        png_read_end (png, info);
        return true;
    }

    juce::Image toImage (const Header& header, const png_bytep* rows)
    {
        const auto width = (int) header.width, height = (int) header.height;
        // The last argument clears the image only when it has alpha; every pixel is written below
        // anyway.
        juce::Image image (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, header.hasAlpha);

        // The native image type may not give what was asked for.
        const auto hasAlpha = image.hasAlphaChannel();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = rows[y];
            auto* destination = pixels.getLinePointer (y);

            // The source steps 4 bytes (R, G, B, A) per pixel; the destination steps by the
            // image's own pixel stride, which need not be 4.
            for (int x = 0; x < width; ++x, source += 4, destination += pixels.pixelStride)
            {
                if (hasAlpha)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
                    // setARGB takes alpha first while rows are RGBA, hence index 3 before 0..2.
                    // Premultiplying then scales the colours: (255, 0, 0) at alpha 128 keeps red
                    // at about 128.
                    pixel->setARGB (source[3], source[0], source[1], source[2]);
                    pixel->premultiply();
                }
                else
                {
                    // Used when the image holds no alpha; the fourth source byte is then not
                    // copied.
                    reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0, source[0], source[1], source[2]);
                }
            }
        }

        return image;
    }

    juce::Image decode (png_structp png, png_infop info)
    {
        Header header;

        if (! readHeader (png, info, header))
            return {};

        // A damaged header may claim a size no memory holds.
        const auto rowBytes = (size_t) header.width * 4;
        juce::HeapBlock<png_byte> pixels;
        juce::HeapBlock<png_bytep> rows;
        // rowBytes is widened to size_t before the multiplication, so a large width does not wrap
        // in 32 bits; width 100 gives 400 bytes per row.
        pixels.malloc (rowBytes * header.height);
        rows.malloc (header.height);

        // A null block means allocation failed, and the result is a null image rather than a
        // decode into nothing.
        if (pixels == nullptr || rows == nullptr)
            return {};

        // Each pointer lies rowBytes further into the one pixel block, since png_read_image
        // expects one pointer per row.
        for (png_uint_32 y = 0; y < header.height; ++y)
            rows[y] = pixels + rowBytes * y;

        // The jump on an error lands inside readRows, so the blocks in this frame are never
        // skipped and are freed when decode returns.
        if (! readRows (png, info, rows))
            return {};

        return toImage (header, rows);
    }
}

bool PngReader::hasSignature (const void* data, size_t size) noexcept
{
    constexpr size_t signatureBytes = 8;
    // Short or null data is rejected before png_sig_cmp reads 8 bytes from it.
    return data != nullptr && size >= signatureBytes
        && png_sig_cmp (static_cast<png_const_bytep> (data), 0, signatureBytes) == 0;
}

juce::Image PngReader::read (const void* data, size_t size)
{
    if (! hasSignature (data, size))
        return {};

    // leaveOnError and ignoreWarning replace libpng's default handlers, so errors jump out and
    // warnings are silent.
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leaveOnError, ignoreWarning);

    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);

    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    // source lives in this frame and outlives decode, the only time libpng reads through it.
    Source source { static_cast<const png_byte*> (data), size, 0 };
    png_set_read_fn (png, &source, readFromSource);

    auto image = decode (png, info);
    // Runs after decode whether it succeeded or not, freeing both structs.
    png_destroy_read_struct (&png, &info, nullptr);
    return image;
}
}
