#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Ends the sleep of a thread that waits in poll() on descriptors of its
    // own, so that it can sleep until something happens instead of waking
    // now and then to ask whether it should end. The thread polls
    // getReadEnd() besides its own descriptors; wake() makes it readable for
    // good, so every later sleep ends at once too.
    //
    // Where no pipe can be made, getReadEnd() is -1 (poll() skips it) and
    // the thread must not sleep longer than its end may wait.
    class WakePipe final
    {
    public:
        WakePipe();
        ~WakePipe();

        bool isValid() const noexcept   { return readEnd >= 0; }
        int getReadEnd() const noexcept { return readEnd; }

        // From any thread.
        void wake();

    private:
        int readEnd = -1, writeEnd = -1;

        JUCE_DECLARE_NON_COPYABLE (WakePipe)
    };
}
