#pragma once

#include "platform/ProcessTable.h"
#include "platform/RecycleBin.h"
#include "resolume/PluginInstallerUi.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Installs the FFGL plug-ins carried inside the program into Arena's effects
// folder ("Extra Effects/Korvantis" in the Arena folder), replacing older
// versions. Meant for a worker thread: every operation blocks until done.
//
// Replacing can be held up by a running Arena that keeps the old files open;
// the installer then asks the user to close Arena and retries every second
// until the old files are gone, the user quits, or shouldStop() turns true.
// By default shouldStop follows juce::Thread::currentThreadShouldExit, so a
// joinable juce::Thread ends the wait with signalThreadShouldExit/stopThread.
class PluginInstaller
{
public:
    PluginInstaller (const juce::File& arenaFolder,
                     PluginInstallerUi& ui,
                     platform::RecycleBin& recycleBin = platform::RecycleBin::getSystem(),
                     platform::ProcessTable& processes = platform::ProcessTable::getSystem());
    ~PluginInstaller();

    // "FFGLKorvantis", "FFGLKorvantisTestCard".
    static juce::StringArray getPluginNames();

    // The start-up check: outdated plug-ins are replaced, otherwise they are
    // unpacked only when one is missing. True when the plug-ins are in place
    // (the caller then records the installed version).
    bool installOrUpdate (bool pluginsOutdated);

    // Removes the installed plug-ins and unpacks fresh ones. False without a
    // word when there is no Arena folder, or when stopped before the old
    // files were gone.
    bool updatePlugins (const juce::StringArray& pluginNames);

    // True when every plug-in is in the effects folder or the plug-in folder
    // afterwards. A file named as the plug-in counts whatever its extension
    // ("FFGLKorvantis.dll", but also "FFGLKorvantis.txt"); unpacks the
    // "<name>.dll" files without overwriting when one is missing.
    bool installPluginsIfMissing (const juce::StringArray& pluginNames);

    // Moves the old files to the recycle bin and deletes the plug-in folder,
    // retrying each second. True once they are gone; false when stopped or
    // the user chose to quit.
    bool removeOldPlugins (const juce::File& effectsFolder, const juce::StringArray& fileNames);

    // Unpacks the archive into the plug-in folder. Only entries named exactly
    // as one of fileNames are written; any other entry, a damaged one, or a
    // missing expected one fails the whole unpack (with a dialog).
    bool unzipPlugins (const juce::File& effectsFolder, bool overwrite, const juce::StringArray& fileNames);

    juce::File getEffectsFolder() const;
    juce::File getPluginFolder() const;

    // Replaces the embedded archive (tests).
    void setArchive (const juce::MemoryBlock& zipData);

    // Polled before every pass of the retry loop.
    std::function<bool()> shouldStop;

    // Waits between passes. The default waits in short slices and returns
    // early when shouldStop turns true or the user answers the dialog.
    std::function<void (int milliseconds)> pause;

    static constexpr int retryIntervalMs = 1000;

private:
    struct DialogAnswer;

    bool hasArenaFolder() const;
    bool moveOldFilesToRecycleBin (const juce::File& effectsFolder, const juce::StringArray& fileNames);
    juce::String askToCloseArena (uint32_t arenaProcessId);
    bool unpackEntries (const juce::File& pluginFolder, bool overwrite, const juce::StringArray& fileNames);
    void defaultPause (int milliseconds);

    juce::File arenaFolder;
    PluginInstallerUi& ui;
    platform::RecycleBin& recycleBin;
    platform::ProcessTable& processes;
    juce::MemoryBlock archive;

    // Shared with the dialog callback, which may run after this installer is gone.
    std::shared_ptr<DialogAnswer> answer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstaller)
};
