#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// The shared memory segments a process made, as the system lists them.
namespace SharedMemorySegments
{
    struct Listed
    {
        int id = -1;
        int perms = 0;              // with 01000 once marked for removal
        std::size_t size = 0;
        int attachments = 0;
        std::size_t resident = 0;   // bytes of it in memory
    };

    inline juce::Array<Listed> of (pid_t creator)
    {
        // The system's files claim no size: read to the end, not by size.
        juce::Array<Listed> found;
        std::ifstream file ("/proc/sysvipc/shm");
        std::string line;
        std::getline (file, line);

        while (std::getline (file, line))
        {
            // key shmid perms size cpid lpid nattch uid gid cuid cgid atime dtime ctime rss swap
            std::istringstream fields (line);
            long key = 0, cpid = 0, skip = 0;
            std::string perms;
            Listed s;
            fields >> key >> s.id >> perms >> s.size >> cpid >> skip >> s.attachments;

            for (int i = 0; i < 7; ++i)
                fields >> skip;

            fields >> s.resident;

            if (fields && cpid == (long) creator)
            {
                s.perms = (int) std::stol (perms, nullptr, 8);
                found.add (s);
            }
        }

        return found;
    }

    // A segment of this process as listed; with an id of -1 when it is not.
    inline Listed find (int segment)
    {
        for (auto& s : of (getpid()))
            if (s.id == segment)
                return s;

        return {};
    }
}
