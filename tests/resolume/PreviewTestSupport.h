#pragma once

#include "platform/SharedFrame.h"
#include "tests/support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <unistd.h>

namespace PreviewTestSupport
{
    // Gives this test process senders of its own, so parallel test processes
    // (and the tools they start, which inherit the environment) never meet.
    inline void useOwnSenderScope()
    {
        ::setenv ("KORVANTIS_SHARED_FRAME_SCOPE", ("t" + juce::String ((int) ::getpid())).toRawUTF8(), 1);
    }

    using MessageLoop::pumpUntil;

    inline void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    inline juce::File toolPath (const juce::String& name)
    {
        return juce::File (KORV_TEST_TOOLS_DIR).getChildFile (name);
    }

    // A tool process that publishes a picture until the object goes.
    struct PatternPublisher
    {
        explicit PatternPublisher (juce::StringArray extraArgs)
        {
            stopFile.deleteFile();
            extraArgs.insert (0, toolPath ("PublishTestPattern").getFullPathName());
            extraArgs.add ("--stop-file");
            extraArgs.add (stopFile.getFullPathName());
            started = process.start (extraArgs, 0);
        }

        ~PatternPublisher()
        {
            stopFile.create();

            if (! process.waitForProcessToFinish (5000))
                process.kill();

            stopFile.deleteFile();
        }

        juce::File stopFile { juce::File::createTempFile (".stop") };
        juce::ChildProcess process;
        bool started = false;
    };

    inline juce::Colour pixelAt (const platform::SharedFrame::Frame& frame, int x, int y)
    {
        auto* p = frame.rgba.data() + ((size_t) y * (size_t) frame.width + (size_t) x) * 4;
        return juce::Colour::fromRGBA (p[0], p[1], p[2], p[3]);
    }
}
