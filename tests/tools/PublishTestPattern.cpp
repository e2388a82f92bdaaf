// Publishes a test picture as a Spout sender, standing in for Arena's
// composition output: PublishTestPattern [--name NAME] [--size WxH]
// [--pattern quadrants|solid:RRGGBB] [--seconds S] [--fps N] [--no-frames]
// [--stop-file PATH] (stops once PATH exists; SIGTERM and SIGINT stop it too)
// With --no-frames the name is registered but no picture is ever sent.
#include "platform/SharedFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace
{
    // Written by the signal handler and read by the publishing loop; it is atomic so that the loop
    // sees the store.
    std::atomic<bool> stopRequested { false };

    // Handles SIGTERM and SIGINT. It only sets the flag, and the loop notices it at its next
    // check, at most one frame period later, then closes the publisher.
    void requestStop (int)
    {
        stopRequested = true;
    }

    // Holds the defaults that apply when a flag is not given: a 1920 x 1080 quadrant picture at 30
    // fps, sent until stopped.
    struct Options
    {
        juce::String name = "Arena - Composition";
        int width = 1920, height = 1080;
        juce::String pattern = "quadrants";
        double seconds = 0; // 0: until stopped
        int fps = 30;
        bool sendFrames = true;
        juce::File stopFile;
    };

    // Reads the flags in order, and a flag given twice keeps its last value. An unknown flag makes
    // the parse fail. A flag with its value missing gets an empty string: "--size" alone gives
    // width 0 and fails the size check, and "--fps" alone gives 0, which is clamped to 1.
    bool parse (const juce::StringArray& args, Options& options)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            // next() moves i past the value it consumes, so the loop's own ++i then lands on the
            // following flag.
            auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };

            if (args[i] == "--name")           options.name = next();
            else if (args[i] == "--size")
            {
                auto size = next();
                options.width = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
                // For "640x360", the text before the first "x" gives width 640 and the text after
                // it gives height 360. Without an "x", the height is 0 and the parse fails.
                options.height = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();
            }
            else if (args[i] == "--pattern")   options.pattern = next();
            else if (args[i] == "--seconds")   options.seconds = next().getDoubleValue();
            else if (args[i] == "--fps")       options.fps = juce::jlimit (1, 240, next().getIntValue());
            else if (args[i] == "--no-frames") options.sendFrames = false;
            else if (args[i] == "--stop-file") options.stopFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
            else return false;
        }

        // Rejects zero or negative sides, which also catches a malformed WxH, and any side larger
        // than a shared frame can hold.
        return options.width > 0 && options.height > 0
            && options.width <= platform::SharedFrame::maxSide && options.height <= platform::SharedFrame::maxSide;
    }

    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    std::vector<std::uint8_t> makePicture (const Options& options)
    {
        // Four bytes per pixel (R, G, B, A), stored row after row. The product is taken in size_t,
        // so 1920 x 1080 x 4 = 8294400 bytes is computed without int arithmetic.
        std::vector<std::uint8_t> rgba ((std::size_t) options.width * (std::size_t) options.height * 4);
        auto solid = options.pattern.startsWith ("solid:");
        // The colour comes from the hex digits after the first colon, with alpha forced to opaque.
        // For "quadrants" there is no colon, so the value is 0 and it is unused.
        auto colour = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) options.pattern.fromFirstOccurrenceOf (":", false, false).getHexValue32()));

        for (int y = 0; y < options.height; ++y)
        {
            for (int x = 0; x < options.width; ++x)
            {
                auto c = colour;

                if (! solid)
                {
                    // The picture is split at the halves rounded down: at width 1921, x = 960 and
                    // above is on the right.
                    auto right = x >= options.width / 2, bottom = y >= options.height / 2;
                    c = bottom ? (right ? juce::Colours::white : juce::Colour (0xff0000ff))
                               : (right ? juce::Colour (0xff00ff00) : juce::Colour (0xffff0000));
                }

                // Byte offset of pixel (x, y). For example, x = 1, y = 1 at width 1920 gives (1920
                // + 1) * 4 = 7684.
                auto* p = rgba.data() + ((std::size_t) y * (std::size_t) options.width + (std::size_t) x) * 4;
                p[0] = c.getRed(); p[1] = c.getGreen(); p[2] = c.getBlue(); p[3] = 255;
            }
        }

        return rgba;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    if (! parse (args, options))
    {
        std::cerr << "usage: PublishTestPattern [--name NAME] [--size WxH] [--pattern quadrants|solid:RRGGBB]"
                     " [--seconds S] [--fps N] [--no-frames] [--stop-file PATH]\n";
        return 2;
    }

    // The handlers are in place before the sender is registered, so a signal at any later point
    // still reaches the loop and leads to close().
    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    platform::SharedFramePublisher publisher (platform::SharedFrame::Channel::spout);

    if (! publisher.open (options.name))
    {
        std::cerr << "cannot register the sender \"" << options.name << "\"\n";
        return 1;
    }

    // The picture is built once and the same bytes are sent on every period.
    auto picture = makePicture (options);
    auto start = std::chrono::steady_clock::now();
    std::cout << "publishing" << std::endl;

    // The stop file is only checked when --stop-file was given, because the default juce::File is
    // empty.
    while (! stopRequested && ! (options.stopFile != juce::File() && options.stopFile.exists()))
    {
        if (options.sendFrames)
            publisher.publish (picture.data(), options.width, options.height);

        // The sleep uses integer division (30 fps gives 33 ms), and publish time comes on top of
        // it, so the real rate is approximate.
        std::this_thread::sleep_for (std::chrono::milliseconds (1000 / options.fps));

        // Checked after the sleep. With --no-frames this is the only work done, so the name stays
        // registered for the full time.
        if (options.seconds > 0
            && std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() >= options.seconds)
            break;
    }

    publisher.close();
    return 0;
}
