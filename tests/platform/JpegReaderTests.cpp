#include "platform/JpegReader.h"

#include "support/PictureData.h"

#include <gtest/gtest.h>

// On whole files the framework's reader is sound: what it makes of them is
// what the program showed before, and still shows.
TEST (JpegReader, MakesOfWholeFilesWhatTheFrameworksReaderMakes)
{
    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] {
        { "as the framework writes it",  PictureData::jpeg (41, 27) },
        { "grey",                         PictureData::jpegOfKind (41, 27, 1, false) },
        { "progressive",                  PictureData::jpegOfKind (41, 27, 3, true) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryInputStream in (c.data, false);
        const auto expected = juce::JPEGImageFormat().decodeImage (in);
        EXPECT_TRUE (PictureData::samePicture (platform::JpegReader::read (c.data.getData(), c.data.getSize()), expected));
    }
}
