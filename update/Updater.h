#pragma once

#include "app/PreferencesHandler.h"

// Asks the maker's update service for the latest release.
class Updater : public PreferencesHandler
{
public:
    Updater() = default;
    ~Updater() override = default;

    // The update service is not reachable from this build: the check reports nothing.
    void checkForUpdates (bool silent)  { juce::ignoreUnused (silent); }
};
