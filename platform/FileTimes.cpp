/*
 * Reads a file's modification time through stat, folding seconds and nanoseconds into
 * milliseconds; an empty path or failed stat gives 0.
 */
#include "platform/FileTimes.h"

#include <sys/stat.h>

namespace platform
{
    juce::int64 getLastWriteTimeMs (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return 0;

        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;

        return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
    }
}
