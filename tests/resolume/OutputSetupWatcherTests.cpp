/*
 * Tests the output setup watcher, which polls on a 1000 ms timer. Watching one file also watches
 * Preferences/AdvancedOutput.xml in the folder three levels above that file. Ticks are driven by
 * calling timerCallback directly, and a scratch Arena folder under the home directory gets file
 * times set to the millisecond. The tests expect onChanged once per tick when any watched file has
 * a newer write time than the one stored, including a file that appears after being missing. An
 * unchanged, older or deleted file does not fire.
 */
#include "resolume/OutputSetupWatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    // An Arena folder with its own setup file and one preset, in a scratch folder.
    struct ArenaFolder
    {
        // Only the Arena folder is made up front; touch creates the setup files and their parent
        // folders when needed.
        ArenaFolder()  { arena.createDirectory(); }
        ~ArenaFolder() { root.deleteRecursively(); }

        // A name not yet taken under the home folder, so runs never share files; the destructor
        // removes all of it.
        juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getNonexistentChildFile ("arena-watcher", {}, false);
        juce::File arena = root.getChildFile ("Resolume Arena");
        juce::File advancedOutput = arena.getChildFile ("Preferences/AdvancedOutput.xml");
        juce::File preset = arena.getChildFile ("Presets/Advanced Output/Stage.xml");
    };

    // Writes the file when missing and gives it this last-write time in milliseconds.
    void touch (const juce::File& file, juce::int64 ms)
    {
        if (! file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<ScreenSetup/>");
        }

        timespec times[2];
        // The milliseconds are split into seconds and nanoseconds; t0 + 1 gives 1700000000 seconds
        // and 1000000 nanoseconds. Access and modification times are both set.
        times[0].tv_sec = times[1].tv_sec = (time_t) (ms / 1000);
        times[0].tv_nsec = times[1].tv_nsec = (long) (ms % 1000) * 1000000L;
        // Fails the calling test if the times cannot be set, since every later expectation depends
        // on them.
        ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    }

    constexpr juce::int64 t0 = 1700000000000;
}

TEST (OutputSetupWatcher, WatchesTheSetupFileAndItsArenaPreferences)
{
    ArenaFolder folder;
    OutputSetupWatcher watcher;

    // For the preset, the third folder up is the Arena folder, so its own
    // Preferences/AdvancedOutput.xml is added.
    watcher.watch (folder.preset);
    EXPECT_TRUE (watcher.isTimerRunning());
    EXPECT_EQ (watcher.getTimerInterval(), 1000);
    auto files = watcher.getWatchedFiles();
    EXPECT_EQ (files.size(), 2);
    EXPECT_TRUE (files.contains (folder.preset));
    EXPECT_TRUE (files.contains (folder.advancedOutput));

    // Arena's own setup: three levels up is the folder that holds the Arena folder.
    watcher.watch (folder.advancedOutput);
    files = watcher.getWatchedFiles();
    // Watching a new file replaces the earlier pair rather than adding to it.
    EXPECT_EQ (files.size(), 2);
    EXPECT_TRUE (files.contains (folder.advancedOutput));
    EXPECT_TRUE (files.contains (folder.root.getChildFile ("Preferences/AdvancedOutput.xml")));

    // Watching the same file again keeps two entries.
    watcher.watch (folder.advancedOutput);
    EXPECT_EQ (watcher.getWatchedFiles().size(), 2);
}

TEST (OutputSetupWatcher, ReportsOnlyNewerFilesOncePerTick)
{
    ArenaFolder folder;
    touch (folder.preset, t0);
    touch (folder.advancedOutput, t0);

    OutputSetupWatcher watcher;
    int calls = 0;
    watcher.onChanged = [&] { ++calls; };

    // Ticks before watch() do nothing.
    watcher.timerCallback();
    EXPECT_EQ (calls, 0);

    watcher.watch (folder.preset);

    struct Step { const char* what; std::function<void()> change; int expectedCalls; };
    // Each step changes the files, runs one tick and gives the running total of calls expected.
    // The "older time" step must not lower the stored time, because restoring t0 + 1 afterwards
    // still fires nothing. Two files changed in one tick add only one call.
    const Step steps[] {
        { "nothing changed",        [] {},                                                      0 },
        { "preset rewritten",       [&] { touch (folder.preset, t0 + 1); },                     1 },
        { "same time again",        [] {},                                                      1 },
        { "older time",             [&] { touch (folder.preset, t0 - 5000); },                  1 },
        { "back to the stored time", [&] { touch (folder.preset, t0 + 1); },           1 },
        { "both files in one tick", [&] { touch (folder.preset, t0 + 2000);
                                          touch (folder.advancedOutput, t0 + 2000); },          2 },
        { "preset deleted",         [&] { folder.preset.deleteFile(); },                        2 },
        { "preset written again",   [&] { touch (folder.preset, t0 + 3000); },                  3 },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        watcher.timerCallback();
        EXPECT_EQ (calls, step.expectedCalls);
    }
}

TEST (OutputSetupWatcher, AFileMissingAtWatchFiresOnceCreated)
{
    ArenaFolder folder;
    touch (folder.preset, t0);

    OutputSetupWatcher watcher;
    int calls = 0;
    watcher.onChanged = [&] { ++calls; };
    watcher.watch (folder.preset);

    watcher.timerCallback();
    EXPECT_EQ (calls, 0);

    // The Preferences file is missing at watch, and appearing counts as a change even with a time
    // older than the preset's.
    touch (folder.advancedOutput, t0 - 100000);   // any real time beats "missing"
    watcher.timerCallback();
    EXPECT_EQ (calls, 1);
}

TEST (OutputSetupWatcher, TheHandlerMayWatchAgain)
{
    ArenaFolder folder;
    touch (folder.preset, t0);
    touch (folder.advancedOutput, t0);
    auto other = folder.arena.getChildFile ("Presets/Advanced Output/Other.xml");
    touch (other, t0);

    OutputSetupWatcher watcher;
    int calls = 0;
    // The handler re-watches from inside the tick, so the watcher must cope with its file list
    // being replaced during the callback.
    watcher.onChanged = [&] { ++calls; watcher.watch (other); };
    watcher.watch (folder.preset);

    touch (folder.preset, t0 + 10);
    touch (folder.advancedOutput, t0 + 10);
    // Both files changed, yet only one call is made and the handler's re-watch takes effect.
    watcher.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (watcher.getWatchedFiles().contains (other));

    // The newly watched files have not changed since the re-watch, so the next tick fires nothing.
    watcher.timerCallback();
    EXPECT_EQ (calls, 1);
}
