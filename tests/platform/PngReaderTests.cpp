/*
 * Checks that PngReader gives the same picture as the framework's PNGImageFormat for each colour
 * type, bit depth, transparency and interlace mode in the table. Each case builds a 37 by 23 file
 * with PictureData::Png and decodes it with both readers.
 */
#include "platform/PngReader.h"

#include "support/PictureData.h"

#include <gtest/gtest.h>

// On whole files the framework's reader is sound: what it makes of them is
// what the program showed before, and still shows.
TEST (PngReader, MakesOfEveryKindOfWholeFileWhatTheFrameworksReaderMakes)
{
    // colourType follows the PNG header values: 2 is RGB, 6 RGBA, 0 grey, 4 grey and alpha, 3
    // palette; with palette, transparentColour means per-entry alphas.
    struct Case { const char* name; int colourType, bitDepth; bool transparentColour, interlaced; };
    const Case cases[] {
        { "RGB",                            2,  8, false, false },
        { "RGBA",                           6,  8, false, false },
        { "RGBA, 16 bits",                  6, 16, false, false },
        { "grey",                           0,  8, false, false },
        { "grey, 1 bit",                    0,  1, false, false },
        { "grey and alpha",                 4,  8, false, false },
        { "palette, 4 bits",                3,  4, false, false },
        { "palette with alphas",            3,  8, true,  false },
        { "RGB with a transparent colour",  2,  8, true,  false },
        { "grey with a transparent value",  0,  8, true,  false },
        { "RGB, interlaced",                2,  8, false, true  },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PictureData::Png png;
        png.width = 37;
        png.height = 23;
        png.colourType = c.colourType;
        png.bitDepth = c.bitDepth;
        png.transparentColour = c.transparentColour;
        png.interlaced = c.interlaced;
        const auto data = png.make();

        // The framework's decode is the expected picture, compared to PngReader's through
        // samePicture.
        juce::MemoryInputStream in (data, false);
        const auto expected = juce::PNGImageFormat().decodeImage (in);
        EXPECT_TRUE (PictureData::samePicture (platform::PngReader::read (data.getData(), data.getSize()), expected));
    }
}
