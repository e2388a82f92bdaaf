#include "platform/XdgRecycleBin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    class XdgRecycleBinTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (root.createDirectory());
            ASSERT_TRUE (source.createDirectory());
        }

        void TearDown() override { root.deleteRecursively(); }

        juce::File makeFile (const juce::String& name, const juce::String& content = "data")
        {
            auto f = source.getChildFile (name);
            EXPECT_TRUE (f.replaceWithText (content));
            return f;
        }

        juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getNonexistentChildFile ("korv-trash", {}, false);
        juce::File source = root.getChildFile ("my files");
        juce::File trash = root.getChildFile ("data/Trash");   // does not exist yet
        platform::XdgRecycleBin bin { trash };
    };
}

TEST_F (XdgRecycleBinTest, CreatesTheTrashAndRecordsWhereTheFileCameFrom)
{
    const auto file = makeFile ("a b%.dll", "old plug-in");

    ASSERT_TRUE (bin.moveToRecycleBin (file));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getChildFile ("files/a b%.dll").loadFileAsString(), "old plug-in");

    const auto info = juce::StringArray::fromLines (trash.getChildFile ("info/a b%.dll.trashinfo").loadFileAsString());
    EXPECT_EQ (info[0], "[Trash Info]");
    EXPECT_EQ (info[1], "Path=" + source.getFullPathName().replace (" ", "%20") + "/a%20b%25.dll");
    EXPECT_TRUE (info[2].startsWith ("DeletionDate=20"));
    EXPECT_EQ (info[2].length(), juce::String ("DeletionDate=YYYY-MM-DDThh:mm:ss").length());

    struct stat info2 {};
    ASSERT_EQ (::stat (trash.getChildFile ("files").getFullPathName().toRawUTF8(), &info2), 0);
    EXPECT_EQ (info2.st_mode & 0777, 0700u);
}

TEST_F (XdgRecycleBinTest, SameNameTwiceKeepsBoth)
{
    ASSERT_TRUE (bin.moveToRecycleBin (makeFile ("x.dll", "first")));
    ASSERT_TRUE (bin.moveToRecycleBin (makeFile ("x.dll", "second")));

    EXPECT_EQ (trash.getChildFile ("files/x.dll").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/x.dll.2").loadFileAsString(), "second");
    EXPECT_TRUE (trash.getChildFile ("info/x.dll.2.trashinfo").existsAsFile());
}

TEST_F (XdgRecycleBinTest, MovesASymbolicLinkNotItsTarget)
{
    const auto target = makeFile ("target.txt", "keep me");
    const auto link = source.getChildFile ("link.dll");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    ASSERT_TRUE (bin.moveToRecycleBin (link));

    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_TRUE (trash.getChildFile ("files/link.dll").isSymbolicLink());
}

TEST_F (XdgRecycleBinTest, FailuresLeaveTheFileWhereItWas)
{
    EXPECT_FALSE (bin.moveToRecycleBin (source.getChildFile ("missing.dll")));
    EXPECT_FALSE (bin.moveToRecycleBin (juce::File()));

    // A trash that cannot be made (a file stands where its folder should be).
    ASSERT_TRUE (trash.getParentDirectory().createDirectory());
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    const auto file = makeFile ("y.dll");

    EXPECT_FALSE (bin.moveToRecycleBin (file));
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (XdgRecycleBinTest, DefaultTrashFollowsXdgDataHome)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const bool hadPrevious = getenv ("XDG_DATA_HOME") != nullptr;

    ::setenv ("XDG_DATA_HOME", root.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (platform::XdgRecycleBin().getTrashFolder(), root.getChildFile ("xdg/Trash"));

    ::setenv ("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ (platform::XdgRecycleBin().getTrashFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash"));

    if (hadPrevious)
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
}
