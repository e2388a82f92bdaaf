#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Starts a verified installer as a program of its own, which keeps running
    // after this program has quit.
    class InstallerLauncher
    {
    public:
        virtual ~InstallerLauncher() = default;

        // Starts the file directly, with its own path as its only argument and
        // never through a shell, so nothing in its name is interpreted. False
        // when it did not start.
        virtual bool launch (const juce::File& installer) = 0;

        static InstallerLauncher& getSystem();
    };
}
