#pragma once

#include "platform/InstallerLauncher.h"

namespace platform
{
    // This build's launcher: marks the file executable for its owner and
    // spawns it in a session of its own, without our open files.
    class SpawnInstallerLauncher final : public InstallerLauncher
    {
    public:
        bool launch (const juce::File& installer) override;
    };
}
