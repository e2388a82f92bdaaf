#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace platform
{
    // Keeps input from waiting in the X client library's queue.
    //
    // Whenever any call on the display's connection waits for the server's
    // answer (the framework's pointer query from a timer, a sync after a
    // paint, an OpenGL buffer swap on the render thread), the library reads
    // every event that has arrived into its own queue. Read outside the
    // framework's handler of the connection's socket, those events leave
    // nothing on the socket to wake the message loop: a click or a key then
    // waits, unhandled, until some unrelated input arrives. This watch looks
    // at the queue a few times per frame from a thread of its own, so that
    // an idle program stays asleep, and has the message thread hand what it
    // finds to the framework's handler.
    //
    // Other window systems deliver their input without such a queue; there
    // the watch does nothing.
    class XEventQueueWatch final : private juce::Thread
    {
    public:
        // Watches the framework's display from now on; make it on the
        // message thread once the framework's desktop exists.
        XEventQueueWatch();
        ~XEventQueueWatch() override;

        // How late, at worst, an event left in the queue is handled.
        static constexpr int intervalMs = 4;

        // On the message thread: hands over what waits in the queue now;
        // true when something did.
        static bool handOverQueuedEvents();

    private:
        void run() override;
        static int countQueuedEvents (void* display);

        void* display = nullptr;

        // Shared with the message it posts, which may outlive the watch.
        std::shared_ptr<std::atomic<bool>> handOverPosted = std::make_shared<std::atomic<bool>> (false);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueueWatch)
    };
}
