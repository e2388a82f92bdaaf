#include "app/DocumentSaver.h"

class DocumentSaver::Worker final : public juce::Thread
{
public:
    explicit Worker (DocumentSaver& s) : juce::Thread ("Document Saver"), saver (s) {}

    void run() override
    {
        // Asleep until a save is asked for, or the saver goes away: both
        // signal the event, which stays signalled until this waits on it.
        while (! threadShouldExit())
            if (! saver.runNextJob())
                saver.workAvailable.wait();
    }

private:
    DocumentSaver& saver;
};

DocumentSaver::DocumentSaver()
    : worker (std::make_unique<Worker> (*this))
{
    worker->startThread();
}

DocumentSaver::~DocumentSaver()
{
    waitUntilSaved (false);
    worker->signalThreadShouldExit();
    workAvailable.signal();
    worker->stopThread (-1);
    cancelPendingUpdate();
}

void DocumentSaver::save (int number, Job job)
{
    {
        const juce::ScopedLock sl (lock);
        queue.emplace_back (number, std::move (job));
    }

    workAvailable.signal();
}

bool DocumentSaver::runNextJob()
{
    std::pair<int, Job> next;

    {
        const juce::ScopedLock sl (lock);

        if (queue.empty())
            return false;

        next = std::move (queue.front());
        queue.pop_front();
        busy = true;
    }

    auto written = next.second();

    // The job and the snapshot it holds go here, not on the message thread.
    next.second = nullptr;

    {
        const juce::ScopedLock sl (lock);
        results.push_back ({ next.first, written });
        busy = false;
    }

    workDone.signal();
    triggerAsyncUpdate();
    return true;
}

bool DocumentSaver::isIdle() const
{
    const juce::ScopedLock sl (lock);
    return queue.empty() && ! busy;
}

void DocumentSaver::waitUntilSaved (bool deliverResults)
{
    while (! isIdle())
        workDone.wait (10);

    // The worker may still be about to ask for the asynchronous delivery;
    // that one then finds nothing left to hand over.
    cancelPendingUpdate();

    if (deliverResults)
    {
        handleAsyncUpdate();
        return;
    }

    const juce::ScopedLock sl (lock);
    results.clear();
}

void DocumentSaver::handleAsyncUpdate()
{
    std::vector<Result> finished;

    {
        const juce::ScopedLock sl (lock);
        finished.swap (results);
    }

    for (auto& result : finished)
        if (onFinished)
            onFinished (result.number, result.written);
}
