#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Calls a function once a given time has passed since it was armed, on a
// thread of its own, unless it was disarmed first. A service that keeps a
// transfer trickling in is never stopped by the network library's stall
// time-out; this is what ends such a request.
class RequestDeadline : private juce::Thread
{
public:
    // onPassed runs on the deadline's thread and must be safe to call from there.
    explicit RequestDeadline (std::function<void()> onPassed);

    // Disarms.
    ~RequestDeadline() override;

    // Starts counting afresh; a count still running is disarmed first.
    void arm (int milliseconds);

    // Returns once onPassed has run or never will.
    void disarm();

private:
    void run() override;

    const std::function<void()> onPassed;
    double endMs = 0;   // on the high-resolution millisecond counter

    JUCE_DECLARE_NON_COPYABLE (RequestDeadline)
};
