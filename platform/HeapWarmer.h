#pragma once

#include "platform/ThreadHeap.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
    // Brings the start's heaps into memory while the message thread has
    // nothing to do but wait.
    //
    // Making the desktop, the framework waits a good while on a child process
    // it starts (where no desktop settings service answers its questions),
    // and most of the start's work lies after that wait: the heaps its
    // threads fill then are touched for the first time page by page, each
    // first touch a trip into the kernel. Between that child's start and the
    // end of the wait, the pages are brought in ahead instead, one large page
    // at a time, by threads that would otherwise sit idle. Not before the
    // child is started, for the fork must not wait for them (bringing pages
    // in holds the process's memory map), and not after the wait, when the
    // message thread needs the memory map itself.
    //
    // The contents of the memory are never changed. Where no child process is
    // started, or pages cannot be brought in ahead, nothing is brought in and
    // the heaps fill as they would without this; where the child answers at
    // once (a desktop settings service is running), little is.
    class HeapWarmer final
    {
    public:
        HeapWarmer();

        // Ends the wait if nobody has yet, and waits for its threads.
        ~HeapWarmer();

        // On a thread of its own: once a child process has been started,
        // brings in the first bytes of the part of a heap a preparation grew.
        void warmAsync (ThreadHeap::Grown grown, std::size_t bytes);

        // The same on the calling thread; returns when done, or at once
        // when the wait is over.
        void warm (ThreadHeap::Grown grown, std::size_t bytes);

        // The message thread's wait is over: nothing more is brought in.
        void waitIsOver();

    private:
        bool isOver();

        // Returns true once a child process has been started since this
        // warmer was made, false when the wait ended first.
        bool waitForChildProcess();

        int childProcessesAtStart = 0;
        bool over = false;

        std::mutex threadsLock;
        std::vector<std::thread> threads;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeapWarmer)
    };
}
