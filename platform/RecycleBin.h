#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Where replaced files go instead of being deleted outright, so the user
    // can still get them back. Tests substitute their own.
    class RecycleBin
    {
    public:
        virtual ~RecycleBin() = default;

        // Moves the file or folder (a symbolic link itself, never its target)
        // into the bin. False when it could not be moved; the file is then left
        // where it was.
        virtual bool moveToRecycleBin (const juce::File& file) = 0;

        // The system's bin (on this build the user's freedesktop trash).
        static RecycleBin& getSystem();
    };
}
