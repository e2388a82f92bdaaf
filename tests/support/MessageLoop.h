#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Waiting in tests for what the message thread does. A test waits for the
// condition itself, never for a fixed time: on a machine busy with other
// builds a timer or a worker may take many times as long as usual, and the
// deadline is there only so that a fault ends the test instead of hanging it.
namespace MessageLoop
{
    constexpr int generousDeadlineMs = 30000;

    // Runs the message loop until the condition holds; false when the time is up.
    inline bool pumpUntil (const std::function<bool()>& condition, int deadlineMs = generousDeadlineMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    // Runs the message loop until every message posted before this call has
    // been handled. The positive sign a "nothing happens" check waits for:
    // whatever an earlier step posted has had its chance to happen.
    inline bool handleMessagesPostedSoFar (int deadlineMs = generousDeadlineMs)
    {
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        return pumpUntil ([handled] { return handled->load(); }, deadlineMs);
    }
}
