#include "resolume/OutputSetupWatcher.h"

#include "platform/FileTimes.h"

OutputSetupWatcher::~OutputSetupWatcher()
{
    stopTimer();
}

void OutputSetupWatcher::watch (const juce::File& setupFile)
{
    modificationTimes.clear();

    if (setupFile.getFullPathName().isNotEmpty())
    {
        // A preset lives in "<Arena>/Presets/Advanced Output/", Arena's own
        // setup in "<Arena>/Preferences/": three levels up is the Arena folder
        // for a preset.
        auto advancedOutput = setupFile.getParentDirectory().getParentDirectory().getParentDirectory()
                                       .getChildFile ("Preferences/AdvancedOutput.xml");

        for (auto& file : { setupFile, advancedOutput })
            modificationTimes[file] = platform::getLastWriteTimeMs (file);
    }

    startTimer (1000);
}

void OutputSetupWatcher::timerCallback()
{
    if (modificationTimes.empty())
        return;

    bool changed = false;

    for (auto& [file, storedTime] : modificationTimes)
    {
        auto time = platform::getLastWriteTimeMs (file);

        // Older or missing (0) files are ignored: only a real rewrite counts.
        if (time > storedTime)
        {
            storedTime = time;
            changed = true;
        }
    }

    // Called after the scan, because the handler may call watch() and rebuild the map.
    if (changed && onChanged != nullptr)
        onChanged();
}

juce::Array<juce::File> OutputSetupWatcher::getWatchedFiles() const
{
    juce::Array<juce::File> files;

    for (auto& entry : modificationTimes)
        files.add (entry.first);

    return files;
}
