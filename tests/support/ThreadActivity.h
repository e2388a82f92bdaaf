#pragma once

#include <juce_events/juce_events.h>

// Whether threads of this process sleep, as the system sees them: each time
// a thread goes to sleep (or is put aside for another) it counts one context
// switch. A thread that sleeps until it has something to do counts none
// while nothing happens, however long that spell lasts on a busy machine;
// one that wakes now and then to look counts one at every look.
namespace ThreadActivity
{
    // The context switches so far of the threads of this process with this
    // name (of which the system keeps fifteen characters); -1 while none runs.
    inline long long contextSwitchesOf (const juce::String& threadName)
    {
        long long switches = -1;

        for (auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trimEnd() != threadName)
                continue;

            switches = juce::jmax (switches, 0LL);

            for (auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.contains ("ctxt_switches:"))
                    switches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }

        return switches;
    }

    // Runs the message loop for the spell, as an idle program's runs; true
    // when the named threads run all along and did not switch once.
    inline bool restThroughout (const juce::String& threadName, int spellMs)
    {
        const auto before = contextSwitchesOf (threadName);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (spellMs);
        return before >= 0 && contextSwitchesOf (threadName) == before;
    }

    // Runs the message loop until the named threads have rested through a
    // whole spell; false when the deadline passes first.
    inline bool pumpUntilAtRest (const juce::String& threadName, int spellMs, int deadlineMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

        while (juce::Time::getMillisecondCounter() < end)
            if (restThroughout (threadName, spellMs))
                return true;

        return false;
    }
}
