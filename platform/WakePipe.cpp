#include "platform/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform
{
    WakePipe::WakePipe()
    {
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
        {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }

    WakePipe::~WakePipe()
    {
        for (auto end : { readEnd, writeEnd })
            if (end >= 0)
                ::close (end);
    }

    void WakePipe::wake()
    {
        // One byte is enough, and it is never read: the pipe stays readable.
        // A full pipe is readable already.
        if (writeEnd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] auto written = ::write (writeEnd, &byte, 1);
        }
    }
}
