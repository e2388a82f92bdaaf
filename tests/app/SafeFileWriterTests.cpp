#include "app/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The safe write respects the target's own settings: read-only files stay
// untouched (also for a process that may write anything), permissions are
// kept, and links are followed rather than replaced.
namespace
{
    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    void setMode (const juce::File& file, mode_t mode)
    {
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    }

    bool write (const juce::File& file, const juce::String& text)
    {
        return replaceFileContentSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    class SafeFileWriterTest : public ::testing::Test
    {
    protected:
        void TearDown() override { folder.deleteRecursively(); }

        juce::File fileWith (const juce::String& name, const juce::String& text, mode_t mode)
        {
            auto file = folder.getChildFile (name);
            file.replaceWithText (text);
            setMode (file, mode);
            return file;
        }

        juce::File link (const juce::String& name, const juce::String& pointsTo)
        {
            auto file = folder.getChildFile (name);
            EXPECT_EQ (::symlink (pointsTo.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            return file;
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("safe-write", "") };

        void SetUp() override { folder.createDirectory(); }
    };
}

TEST_F (SafeFileWriterTest, AFileWithoutWritePermissionForItsOwnerIsNeverReplaced)
{
    for (mode_t mode : { 0444, 0400, 0544, 0066 })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) mode));
        auto file = fileWith ("locked.korv", "old", mode);

        EXPECT_FALSE (write (file, "new"));
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (modeOf (file), mode);

        setMode (file, 0600);
        file.deleteFile();
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0)
        << "no temporary file is left behind";
}

TEST_F (SafeFileWriterTest, TheNewFileKeepsThePermissionBitsOfTheOldOne)
{
    for (mode_t mode : { 0600, 0640, 0664, 0700, 0200 })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) mode));
        auto file = fileWith ("show.korv", "old", mode);

        EXPECT_TRUE (write (file, "new"));
        EXPECT_EQ (modeOf (file), mode);
        setMode (file, 0600);
        EXPECT_EQ (file.loadFileAsString(), "new");
        file.deleteFile();
    }

    // A file made anew gets the ordinary permissions of a new file.
    auto fresh = folder.getChildFile ("fresh.korv");
    EXPECT_TRUE (write (fresh, "made"));
    EXPECT_EQ (fresh.loadFileAsString(), "made");
    EXPECT_NE (modeOf (fresh) & 0600, 0u);
}

TEST_F (SafeFileWriterTest, ALinkIsFollowedAndTheFileItNamesGetsTheContent)
{
    auto real = fileWith ("real.korv", "old", 0640);
    auto sub = folder.getChildFile ("sub");
    sub.createDirectory();

    struct Case { const char* what; juce::File path; };
    const Case cases[] {
        { "absolute link", link ("absolute.korv", real.getFullPathName()) },
        { "relative link", link ("relative.korv", "real.korv") },
        { "chain of links", link ("chain.korv", "absolute.korv") },
        { "link from another folder", link ("sub/up.korv", "../real.korv") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        real.replaceWithText ("old");
        setMode (real, 0640);

        EXPECT_TRUE (write (c.path, c.what));
        EXPECT_TRUE (c.path.isSymbolicLink());
        EXPECT_EQ (real.loadFileAsString(), c.what);
        EXPECT_FALSE (real.isSymbolicLink());
        EXPECT_EQ (modeOf (real), 0640u);
    }

    // A link to a read-only file changes nothing.
    setMode (real, 0444);
    EXPECT_FALSE (write (cases[0].path, "new"));
    EXPECT_EQ (real.loadFileAsString(), cases[3].what);

    // A link to a missing file makes that file.
    auto dangling = link ("dangling.korv", "made.korv");
    EXPECT_TRUE (write (dangling, "made"));
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("made.korv").loadFileAsString(), "made");

    // A loop of links names no file at all.
    auto loopA = link ("loopA.korv", "loopB.korv");
    link ("loopB.korv", "loopA.korv");
    EXPECT_FALSE (write (loopA, "never"));
    EXPECT_TRUE (loopA.isSymbolicLink());
}

TEST_F (SafeFileWriterTest, AFileOfAnotherOwnerStaysTheirsWhenThisProcessMayHandItOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process can write a file as another owner";

    auto file = fileWith ("theirs.korv", "old", 0640);
    ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 4321, 4321), 0);

    EXPECT_TRUE (write (file, "new"));

    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_uid, 4321u);
    EXPECT_EQ (info.st_gid, 4321u);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (file.loadFileAsString(), "new");
}
