// The framework's X11 declarations: its display, its lock and its table of
// the X library's functions, so that this asks the very connection the
// framework reads from.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/XEventQueueWatch.h"
#include "platform/SocketArrivals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_EventLoopInternal_linux.h>

 #include <poll.h>
 #include <sys/ioctl.h>
#endif

namespace platform
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // What the server sent that nobody has read from the socket yet; -1
        // when the socket cannot tell.
        int bytesUnreadOn (int connection)
        {
            int bytes = 0;
            return ::ioctl (connection, FIONREAD, &bytes) == 0 ? bytes : -1;
        }
    }
   #endif

    XEventQueueWatch::XEventQueueWatch (int longestSleep)
        : juce::Thread (threadName),
          longestSleepMs (juce::jmax (intervalMs, longestSleep))
    {
       #if JUCE_LINUX || JUCE_BSD
        display = juce::XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return;

        connection = juce::X11Symbols::getInstance()->xConnectionNumber (static_cast<::Display*> (display));
        startThread (juce::Thread::Priority::high);
       #endif
    }

    XEventQueueWatch::~XEventQueueWatch()
    {
        // Before the framework closes the display.
        signalThreadShouldExit();
        wakeForEnd.wake();
        stopThread (1000);
    }

    void XEventQueueWatch::run()
    {
        SocketArrivals arrivals (connection);

        while (! threadShouldExit())
        {
            // Forgotten before the look: what arrives after it ends the sleep.
            arrivals.forgetSoFar();

            if (handOverIfQueuedAndCheckQuiet())
                sleepUntilSomethingArrives (arrivals.getDescriptor());

            // Between looks, and after a wake: what woke the watch is mostly
            // an answer some thread waits for, read and done with by the next
            // look, which then does not wait for the display's lock.
            wait (intervalMs);
        }
    }

    bool XEventQueueWatch::handOverIfQueuedAndCheckQuiet()
    {
       #if JUCE_LINUX || JUCE_BSD
        int queued = 0, unread = 0;

        {
            // Under the lock no call of the library is halfway through
            // moving what it read into the queue.
            juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = countQueuedEvents (display);
            unread = bytesUnreadOn (connection);
        }

        // One message at a time: the message thread may be busy for a
        // while, and the first hand-over takes everything queued by then.
        if (queued > 0 && ! handOverPosted->exchange (true))
        {
            juce::MessageManager::callAsync ([posted = handOverPosted]
            {
                posted->store (false);
                handOverQueuedEvents();
            });
        }

        // What is still on the socket may yet be read by a call that strands
        // it, and has arrived already: it will not wake a sleeping watch. So
        // the watch goes on looking every interval until it has been read
        // and handled.
        return queued == 0 && unread == 0;
       #else
        return true;
       #endif
    }

    void XEventQueueWatch::sleepUntilSomethingArrives (int arrivals)
    {
       #if JUCE_LINUX || JUCE_BSD
        // Without a way to learn of arrivals, or to be woken for its end, the
        // watch looks at the queue every interval instead.
        if (arrivals < 0 || ! wakeForEnd.isValid())
            return;

        // Events a call had read into the library's own buffers before the
        // last look, and that it moves into the queue later, come with no
        // arrival: the longest sleep bounds how long those wait.
        pollfd fds[] = { { arrivals, POLLIN, 0 }, { wakeForEnd.getReadEnd(), POLLIN, 0 } };
        ::poll (fds, 2, longestSleepMs);
       #else
        juce::ignoreUnused (arrivals);
       #endif
    }

    int XEventQueueWatch::countQueuedEvents (void* display)
    {
       #if JUCE_LINUX || JUCE_BSD
        if (display == nullptr)
            return 0;

        // Only what was read already: asking the socket would be one more
        // read of the very kind that strands events.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (static_cast<::Display*> (display), QueuedAlready);
       #else
        juce::ignoreUnused (display);
        return 0;
       #endif
    }

    bool XEventQueueWatch::handOverQueuedEvents()
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (countQueuedEvents (display) <= 0)
            return false;

        // The framework's handler of the socket empties the whole queue.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
        return true;
       #else
        return false;
       #endif
    }
}
