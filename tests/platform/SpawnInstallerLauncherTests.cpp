/*
 * Tests that the launcher starts an installer file directly, with its full path as the only
 * argument and owner-only permissions, and refuses files that are not runnable programs. Each test
 * writes a shell script into a temporary folder. The script records its $0 and $# in a marker file
 * beside itself, which waitForMarker polls for.
 */
#include "platform/SpawnInstallerLauncher.h"
#include "tests/support/ChildProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    struct SpawnInstallerLauncherTest : ::testing::Test
    {
        juce::TemporaryFile folderName;
        juce::File folder { folderName.getFile() };
        platform::SpawnInstallerLauncher launcher;

        void SetUp() override      { ASSERT_TRUE (folder.createDirectory().wasOk()); }
        void TearDown() override   { folder.deleteRecursively(); }

        // A script that writes its own name and its argument count next to itself.
        juce::File writeScript (const juce::String& name)
        {
            auto file = folder.getChildFile (name);
            // The marker is written under a temporary name and then renamed, so a poll that finds
            // the marker never reads it half written.
            EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\n"
                                               "printf '%s|%s' \"$0\" \"$#\" > \"$(dirname \"$0\")/marker.tmp\"\n"
                                               "mv \"$(dirname \"$0\")/marker.tmp\" \"$(dirname \"$0\")/marker\"\n"
                                               "exit 0\n", false, false, "\n"));
            return file;
        }

        juce::String waitForMarker()
        {
            const auto marker = folder.getChildFile ("marker");
            // If the wait runs out, loading the missing marker gives an empty string, so the
            // comparison that follows fails.
            waitUntil ([marker] { return marker.existsAsFile(); }, 5000);
            return marker.loadFileAsString();
        }
    };
}

TEST_F (SpawnInstallerLauncherTest, StartsTheFileWithItsPathAsTheOnlyArgument)
{
    const auto script = writeScript ("setup");
    ::chmod (script.getFullPathName().toRawUTF8(), 0600);

    ASSERT_TRUE (launcher.launch (script));
    // The "|0" means $# was zero: no argument beyond the path reached the script.
    EXPECT_EQ (waitForMarker(), script.getFullPathName() + "|0");
    struct stat info {};
    ASSERT_EQ (::stat (script.getFullPathName().toRawUTF8(), &info), 0);
    // The file was set to 0600 above, so the launcher has added owner execute and nothing for
    // group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (SpawnInstallerLauncherTest, ANameWithShellCharactersIsOnlyAName)
{
    const auto script = writeScript ("a;touch pwned;$(touch pwned2)");

    ASSERT_TRUE (launcher.launch (script));
    EXPECT_EQ (waitForMarker(), script.getFullPathName() + "|0");

    EXPECT_FALSE (folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (folder.getChildFile ("pwned2").exists());
    // Run through a shell, the name would have created these files in the script's folder or the
    // working folder.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (SpawnInstallerLauncherTest, ReportsWhatDidNotStart)
{
    const auto notAProgram = folder.getChildFile ("notes");
    ASSERT_TRUE (notAProgram.replaceWithText ("just text, no interpreter line\n"));

    const auto script = writeScript ("setup");
    const auto link = folder.getChildFile ("link");
    ASSERT_TRUE (script.createSymbolicLink (link, true));

    EXPECT_FALSE (launcher.launch (notAProgram));
    EXPECT_FALSE (launcher.launch (folder.getChildFile ("missing")));
    EXPECT_FALSE (launcher.launch (folder));
    // The link points at the runnable script, so this refusal is for the link itself.
    EXPECT_FALSE (launcher.launch (link));
    EXPECT_FALSE (launcher.launch (juce::File()));

    // This gives any child started by mistake time to write its marker before the marker's absence
    // is checked.
    juce::Thread::sleep (200);
    EXPECT_FALSE (folder.getChildFile ("marker").exists());
}
