#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// A display of a test's own in front of the test's X server: every connection
// a program makes to it is relayed to the server, except that one of them can
// be held back before it is set up. The program then waits inside the X
// library's opening of the display, at a known step of its start, for as
// long as the test likes.
class XConnectionRelay
{
public:
    // Relays to the X server DISPLAY names (one on this machine), and holds
    // back the connection made with this number, counted from 1, until
    // release() is called.
    explicit XConnectionRelay (int connectionToHold);
    ~XConnectionRelay();

    bool isRunning() const noexcept     { return listener >= 0; }

    // What DISPLAY holds for a program to reach the server through the relay.
    juce::String displayName() const    { return "127.0.0.1:" + juce::String (displayNumber); }

    // True once the connection to hold was made, false when it was not
    // within the time.
    bool waitUntilHolding (int timeoutMs) const;

    // Lets the held connection through, and every later one at once.
    void release()                      { released = true; }

private:
    void run();

    int listener = -1;
    int displayNumber = -1;
    const int connectionToHold;
    juce::String serverSocketPath;
    std::atomic<bool> holding { false }, released { false }, stopping { false };
    std::thread relaying;

    JUCE_DECLARE_NON_COPYABLE (XConnectionRelay)
};
