#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>

// Runs the document holder's saves on a thread of its own, one after
// another in the order they were asked for, and hands each result back on
// the message thread. A save is a job that writes the files from a snapshot
// it holds, and tells whether every file was written.
class DocumentSaver : private juce::AsyncUpdater
{
public:
    using Job = std::function<bool()>;

    DocumentSaver();

    // Waits for every save asked for: none is ever dropped.
    ~DocumentSaver() override;

    // Queues a save. Its number and result reach onFinished later, on the
    // message thread, in the order of the saves.
    void save (int number, Job job);

    // Blocks until every save asked for is written, then hands all results
    // over at once (deliverResults false: they are dropped unheard).
    void waitUntilSaved (bool deliverResults = true);

    std::function<void (int number, bool written)> onFinished;

private:
    class Worker;

    struct Result
    {
        int number;
        bool written;
    };

    bool runNextJob();
    bool isIdle() const;
    void handleAsyncUpdate() override;

    juce::CriticalSection lock;
    std::deque<std::pair<int, Job>> queue;
    std::vector<Result> results;
    bool busy = false;
    juce::WaitableEvent workAvailable, workDone;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentSaver)
};
