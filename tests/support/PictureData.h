#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <zlib.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Picture files made byte by byte: whole ones of every PNG colour type, and
// damaged ones of the kinds that crashed the framework's readers.
namespace PictureData
{
    // A PNG of random pixels, written chunk by chunk so that each part can be
    // damaged on purpose. Random pixels hardly compress: 100 x 100 RGB pixels
    // give some 30 KB.
    struct Png
    {
        int width = 100, height = 100;
        int bitDepth = 8;
        int colourType = 2;             // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
        bool transparentColour = false; // a tRNS chunk (for a palette: an alpha for each entry)
        bool interlaced = false;
        int badFilterRow = -1;          // this row's filter byte is 9, which no filter has
        bool badDataChecksum = false;   // the IDAT chunk's CRC is wrong

        juce::MemoryBlock make() const
        {
            juce::MemoryOutputStream out;
            const unsigned char signature[] { 137, 80, 78, 71, 13, 10, 26, 10 };
            out.write (signature, sizeof (signature));

            juce::MemoryOutputStream header;
            writeBigEndian (header, (juce::uint32) width);
            writeBigEndian (header, (juce::uint32) height);
            for (int value : { bitDepth, colourType, 0, 0, interlaced ? 1 : 0 })
                header.writeByte ((char) value);
            writeChunk (out, "IHDR", header.getMemoryBlock());

            juce::Random random (width * 31 + height * 7 + colourType);

            if (colourType == 3)
                writeChunk (out, "PLTE", randomBytes (random, 3 * (size_t) (1 << bitDepth)));

            const auto pixels = pixelRows (random);

            if (transparentColour)
                writeChunk (out, "tRNS", transparency (random, pixels));

            uLongf packedSize = compressBound ((uLong) pixels.getSize());
            juce::MemoryBlock packed (packedSize);
            compress (static_cast<Bytef*> (packed.getData()), &packedSize,
                      static_cast<const Bytef*> (pixels.getData()), (uLong) pixels.getSize());
            packed.setSize (packedSize);
            writeChunk (out, "IDAT", packed, badDataChecksum);
            writeChunk (out, "IEND", {});
            return out.getMemoryBlock();
        }

    private:
        int channels() const
        {
            switch (colourType)
            {
                case 2:  return 3;
                case 4:  return 2;
                case 6:  return 4;
                default: return 1;
            }
        }

        size_t rowBytes (int pixelsInRow) const
        {
            return ((size_t) pixelsInRow * (size_t) channels() * (size_t) bitDepth + 7) / 8;
        }

        // Each row of each pass: a filter byte, then random samples.
        juce::MemoryBlock pixelRows (juce::Random& random) const
        {
            struct Pass { int x, y, xStep, yStep; };
            const std::vector<Pass> passes = interlaced
                ? std::vector<Pass> { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                      { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } }
                : std::vector<Pass> { { 0, 0, 1, 1 } };

            juce::MemoryBlock rows;
            int row = 0;

            for (auto& pass : passes)
            {
                const auto passWidth = (width - pass.x + pass.xStep - 1) / pass.xStep;
                const auto passHeight = (height - pass.y + pass.yStep - 1) / pass.yStep;

                if (passWidth <= 0)
                    continue;

                for (int y = 0; y < passHeight; ++y, ++row)
                {
                    const char filter = (char) (row == badFilterRow ? 9 : 0);
                    rows.append (&filter, 1);
                    rows.append (randomBytes (random, rowBytes (passWidth)).getData(), rowBytes (passWidth));
                }
            }

            return rows;
        }

        // For grey and RGB the colour of the first pixel, so that some pixels
        // are transparent; for a palette a random alpha for each entry.
        juce::MemoryBlock transparency (juce::Random& random, const juce::MemoryBlock& rows) const
        {
            if (colourType == 3)
                return randomBytes (random, (size_t) (1 << bitDepth));

            juce::MemoryOutputStream out;
            const auto samples = colourType == 2 ? 3 : 1;

            for (int i = 0; i < samples; ++i)
                out.writeShortBigEndian ((short) (bitDepth == 8 ? (juce::uint8) rows[(size_t) (1 + i)] : 0));

            return out.getMemoryBlock();
        }

        static juce::MemoryBlock randomBytes (juce::Random& random, size_t size)
        {
            juce::MemoryBlock bytes (size);

            for (size_t i = 0; i < size; ++i)
                bytes[i] = (char) random.nextInt (256);

            return bytes;
        }

        static void writeBigEndian (juce::OutputStream& out, juce::uint32 value)
        {
            out.writeIntBigEndian ((int) value);
        }

        static void writeChunk (juce::OutputStream& out, const char* type, const juce::MemoryBlock& data,
                                bool badChecksum = false)
        {
            writeBigEndian (out, (juce::uint32) data.getSize());
            juce::MemoryBlock typeAndData (type, 4);
            typeAndData.append (data.getData(), data.getSize());
            out.write (typeAndData.getData(), typeAndData.getSize());

            auto checksum = (juce::uint32) crc32 (0, static_cast<const Bytef*> (typeAndData.getData()),
                                                   (uInt) typeAndData.getSize());
            writeBigEndian (out, badChecksum ? checksum ^ 1u : checksum);
        }
    };

    // A JPEG of random pixels as the framework writes it: some 85 KB for 400 x 300.
    inline juce::MemoryBlock jpeg (int width = 400, int height = 300)
    {
        juce::Image picture (juce::Image::RGB, width, height, false);
        juce::Random random (width + height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (picture, out);
        return out.getMemoryBlock();
    }

    // A JPEG of random samples written with libjpeg itself, for the kinds
    // the framework does not write: grey (1 component) or progressive.
    inline juce::MemoryBlock jpegOfKind (int width, int height, int components, bool progressive)
    {
        jpeg_compress_struct encoder {};
        jpeg_error_mgr errors {};
        encoder.err = jpeg_std_error (&errors);
        jpeg_create_compress (&encoder);

        unsigned char* output = nullptr;
        unsigned long outputSize = 0;
        jpeg_mem_dest (&encoder, &output, &outputSize);
        encoder.image_width = (JDIMENSION) width;
        encoder.image_height = (JDIMENSION) height;
        encoder.input_components = components;
        encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults (&encoder);

        if (progressive)
            jpeg_simple_progression (&encoder);

        jpeg_start_compress (&encoder, TRUE);
        juce::Random random (width * components);
        std::vector<JSAMPLE> row ((size_t) (width * components));

        while (encoder.next_scanline < encoder.image_height)
        {
            for (auto& sample : row)
                sample = (JSAMPLE) random.nextInt (256);

            auto* rowPointer = row.data();
            jpeg_write_scanlines (&encoder, &rowPointer, 1);
        }

        jpeg_finish_compress (&encoder);
        jpeg_destroy_compress (&encoder);
        juce::MemoryBlock data (output, outputSize);
        std::free (output);
        return data;
    }

    // Where a JPEG's first scan begins (its SOS marker): before it lie the
    // tables and the frame header, after it the picture.
    inline size_t jpegScanStart (const juce::MemoryBlock& data)
    {
        for (size_t i = 2; i + 1 < data.getSize(); ++i)
            if ((juce::uint8) data[i] == 0xff && (juce::uint8) data[i + 1] == 0xda)
                return i;

        return data.getSize();
    }

    inline juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t size)
    {
        return juce::MemoryBlock (data.getData(), juce::jmin (size, data.getSize()));
    }

    // A 1 x 1 GIF whose picture data starts with an LZW code size of 16 bits,
    // where 12 is the most there is.
    inline juce::MemoryBlock gifWithAnImpossibleCodeSize()
    {
        const unsigned char bytes[] { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                      ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                      16, 2, 0x4c, 0x01, 0, ';' };
        return juce::MemoryBlock (bytes, sizeof (bytes));
    }

    // Whether two images have the same format, size and pixels.
    inline ::testing::AssertionResult samePicture (const juce::Image& actual, const juce::Image& expected)
    {
        if (! actual.isValid() || ! expected.isValid())
            return ::testing::AssertionFailure() << (actual.isValid() ? "the expected" : "the") << " image is null";

        if (actual.getFormat() != expected.getFormat() || actual.getBounds() != expected.getBounds())
            return ::testing::AssertionFailure() << "format " << (int) actual.getFormat() << " vs " << (int) expected.getFormat()
                                                 << ", size " << actual.getBounds().toString() << " vs " << expected.getBounds().toString();

        for (int y = 0; y < actual.getHeight(); ++y)
            for (int x = 0; x < actual.getWidth(); ++x)
                if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): "
                                                         << actual.getPixelAt (x, y).toString() << " vs "
                                                         << expected.getPixelAt (x, y).toString();

        return ::testing::AssertionSuccess();
    }

    struct Damaged
    {
        std::string name;
        std::string fileName;           // what a user would have named it
        std::function<juce::MemoryBlock()> make;
    };

    inline void PrintTo (const Damaged& damaged, std::ostream* out)     { *out << damaged.name; }

    // Each of them once crashed the program, or made a guide of whatever the
    // memory held.
    inline std::vector<Damaged> damagedPictures()
    {
        return {
            { "PngCutShort", "stage.png", [] { return firstBytes (Png().make(), 3000); } },
            { "PngWithABadFilterByte", "stage.png", [] { Png png; png.badFilterRow = 50; return png.make(); } },
            { "PngWithABadChecksum", "stage.png", [] { Png png; png.badDataChecksum = true; return png.make(); } },
            { "PngHeaderOnly", "stage.png", [] { return firstBytes (Png().make(), 33); } },
            { "PngSignatureThenJunk", "stage.png", []
                {
                    auto junk = firstBytes (Png().make(), 8);
                    juce::Random random (3);

                    for (int i = 0; i < 2000; ++i)
                    {
                        const auto byte = (char) random.nextInt (256);
                        junk.append (&byte, 1);
                    }

                    return junk;
                } },
            { "JpegCutInItsTables", "stage.jpg", [] { auto whole = jpeg(); return firstBytes (whole, jpegScanStart (whole) - 60); } },
            { "JpegCutInItsPicture", "stage.jpg", [] { auto whole = jpeg(); return firstBytes (whole, whole.getSize() / 2); } },
            { "GifNamedAsAPng", "stage.png", [] { return gifWithAnImpossibleCodeSize(); } },
        };
    }

    inline std::string damagedName (const ::testing::TestParamInfo<Damaged>& info)   { return info.param.name; }
}
