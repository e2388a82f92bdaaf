#pragma once

// Counts the calls of the C library's setlocale made by threads other than
// the one counting. The framework's text layout reads the display language
// through setlocale, which frees and replaces the locale's name and so may
// be called by one thread only: a call from any other thread while the
// message thread lays text out is a race in the C library. The test process
// puts its own setlocale in front of the C library's to see every call.
namespace LocaleCallCounter
{
    // Starts counting afresh; the calling thread's own calls are not counted.
    void start();
    void stop();

    int callsFromOtherThreads();
}
