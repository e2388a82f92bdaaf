#include "update/RequestDeadline.h"

RequestDeadline::RequestDeadline (std::function<void()> onPassedToUse)
    : juce::Thread ("Request Deadline"),
      onPassed (std::move (onPassedToUse))
{
}

RequestDeadline::~RequestDeadline()
{
    disarm();
}

void RequestDeadline::arm (int milliseconds)
{
    disarm();
    endMs = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    startThread();
}

void RequestDeadline::disarm()
{
    // The thread only waits, or is in the middle of onPassed, so it ends at once.
    stopThread (-1);
}

void RequestDeadline::run()
{
    for (;;)
    {
        if (threadShouldExit())
            return;

        const auto left = endMs - juce::Time::getMillisecondCounterHiRes();

        if (left <= 0)
            break;

        wait (juce::jmax (1, (int) std::ceil (left)));
    }

    onPassed();
}
