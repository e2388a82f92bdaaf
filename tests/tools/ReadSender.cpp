// Reads the picture of a named local sender into a PNG:
// ReadSender NAME OUT.png [--ndi] [--timeout MS] [--skip N]
// Waits until N further frames have arrived after connecting (default 2),
// so the picture is a fresh one. While connected it counts as an NDI receiver.
// Prints "WIDTHxHEIGHT rate N/D fourcc HEX" and exits 0, or exits 1 on timeout.
#include "platform/SharedFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <iostream>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: ReadSender NAME OUT.png [--ndi] [--timeout MS] [--skip N]\n";
        return 2;
    }

    auto name = juce::String::fromUTF8 (argv[1]);
    auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    auto channel = platform::SharedFrame::Channel::spout;
    int timeoutMs = 5000, skip = 2;

    // Unknown arguments are skipped, as is a --timeout or --skip given without a value.
    for (int i = 3; i < argc; ++i)
    {
        juce::String arg (argv[i]);

        if (arg == "--ndi")                             channel = platform::SharedFrame::Channel::ndi;
        else if (arg == "--timeout" && i + 1 < argc)    timeoutMs = juce::String (argv[++i]).getIntValue();
        else if (arg == "--skip" && i + 1 < argc)       skip = juce::jmax (0, juce::String (argv[++i]).getIntValue());
    }

    platform::SharedFrameReader reader (channel, name);
    platform::SharedFrame::Frame frame;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    // Holds the counter of the first usable frame. Later frames are compared against it, not
    // counted by reads.
    std::uint64_t firstCounter = 0;
    bool haveFirst = false, done = false;

    while (! done && std::chrono::steady_clock::now() < deadline)
    {
        // Polls every 2 ms and ignores reads that fail or report a zero side.
        if (reader.readFrame (frame) && frame.width > 0 && frame.height > 0)
        {
            if (! haveFirst)
            {
                firstCounter = frame.counter;
                haveFirst = true;
            }

            // Example: if the first counter is 100 and skip is 2, the first frame with counter 102
            // or more ends the wait. Because the counter can jump, one read may cover several
            // frames. With skip 0, the first frame is taken.
            done = frame.counter >= firstCounter + (std::uint64_t) skip;
        }

        if (! done)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    if (! done)
    {
        std::cerr << "no frame from \"" << name << "\"\n";
        return 1;
    }

    // The frame's RGBA bytes are copied pixel by pixel into a software ARGB image. The inner block
    // ends the BitmapData before the image is encoded.
    juce::Image image (juce::Image::ARGB, frame.width, frame.height, false, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
            {
                auto* p = frame.rgba.data() + ((std::size_t) y * (std::size_t) frame.width + (std::size_t) x) * 4;
                pixels.setPixelColour (x, y, juce::Colour (p[0], p[1], p[2], p[3]));
            }
    }

    // The old file is deleted first because juce::FileOutputStream appends to an existing file.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // The fourcc is printed as hexadecimal, as the usage line describes.
    std::cout << frame.width << "x" << frame.height << " rate " << frame.frameRateN << "/" << frame.frameRateD
              << " fourcc " << juce::String::toHexString ((int) frame.fourCC) << std::endl;
    return 0;
}
