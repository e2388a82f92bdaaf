#pragma once

#include "platform/WakePipe.h"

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
    // waits, unhandled, until some unrelated input arrives. This watch has
    // the message thread hand what it finds in the queue to the framework's
    // handler.
    //
    // Only what the server sends can end up there, so the watch sleeps until
    // something arrives on the connection (and learns of it even when
    // another thread reads it first, see SocketArrivals), looks at the queue
    // every few milliseconds until all of it has been taken from both the
    // socket and the queue, and sleeps again. While nobody touches the
    // program the server sends nothing but the answers to the program's own
    // questions, and the watch stays asleep between them; as a backstop it
    // looks once every longestSleepMs all the same (see
    // sleepUntilSomethingArrives).
    //
    // Other window systems deliver their input without such a queue; there
    // the watch does nothing.
    class XEventQueueWatch final : private juce::Thread
    {
    public:
        // How late, at worst, an event left in the queue is handled while
        // something arrives from the server.
        static constexpr int intervalMs = 4;

        // How long the watch sleeps at most while nothing arrives.
        static constexpr int defaultLongestSleepMs = 1000;

        // The name of the watch's thread (the system keeps fifteen characters).
        static constexpr const char* threadName = "X queue watch";

        // Watches the framework's display from now on; make it on the
        // message thread once the framework's desktop exists.
        explicit XEventQueueWatch (int longestSleepMs = defaultLongestSleepMs);
        ~XEventQueueWatch() override;

        // On the message thread: hands over what waits in the queue now;
        // true when something did.
        static bool handOverQueuedEvents();

    private:
        void run() override;
        bool handOverIfQueuedAndCheckQuiet();
        void sleepUntilSomethingArrives (int arrivals);
        static int countQueuedEvents (void* display);

        void* display = nullptr;
        int connection = -1;
        WakePipe wakeForEnd;
        const int longestSleepMs;

        // Shared with the message it posts, which may outlive the watch.
        std::shared_ptr<std::atomic<bool>> handOverPosted = std::make_shared<std::atomic<bool>> (false);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueueWatch)
    };
}
