// The framework's X11 declarations: its display, its lock and its table of
// the X library's functions, so that this asks the very connection the
// framework reads from.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

namespace platform
{
    XEventQueueWatch::XEventQueueWatch()
        : juce::Thread ("X event queue watch")
    {
       #if JUCE_LINUX || JUCE_BSD
        display = juce::XWindowSystem::getInstance()->getDisplay();

        if (display != nullptr)
            startThread (juce::Thread::Priority::high);
       #endif
    }

    XEventQueueWatch::~XEventQueueWatch()
    {
        // Before the framework closes the display.
        stopThread (1000);
    }

    void XEventQueueWatch::run()
    {
        while (! threadShouldExit())
        {
            // One message at a time: the message thread may be busy for a
            // while, and the first hand-over takes everything queued by then.
            if (countQueuedEvents (display) > 0 && ! handOverPosted->exchange (true))
            {
                juce::MessageManager::callAsync ([posted = handOverPosted]
                {
                    posted->store (false);
                    handOverQueuedEvents();
                });
            }

            wait (intervalMs);
        }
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
