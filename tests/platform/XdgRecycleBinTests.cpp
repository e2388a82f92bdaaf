/*
 * Tests the recycle bin, which moves a file into a trash folder's files/ and writes a matching
 * .trashinfo record under info/. The fixture builds a fresh folder under the home directory
 * holding a source folder and a trash path that does not exist yet, so the first move must create
 * the trash. Other tests cover how the default trash follows XDG_DATA_HOME, how files on another
 * file system go to that volume's own trash, and which volume trash folders findVolumeTrash
 * accepts or creates.
 */
#include "platform/XdgRecycleBin.h"

#include "support/OtherFileSystemFolder.h"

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

        // getNonexistentChildFile picks a name not yet taken, so an existing folder is never
        // reused.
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
    // In the recorded path a space becomes %20 and a percent sign %25, in the folder part and in
    // the name alike. The file itself keeps its raw name under files/.
    EXPECT_EQ (info[1], "Path=" + source.getFullPathName().replace (" ", "%20") + "/a%20b%25.dll");
    EXPECT_TRUE (info[2].startsWith ("DeletionDate=20"));
    // Only the shape is checked: "DeletionDate=" followed by a 19-character time with no zone or
    // fractions.
    EXPECT_EQ (info[2].length(), juce::String ("DeletionDate=YYYY-MM-DDThh:mm:ss").length());

    struct stat info2 {};
    ASSERT_EQ (::stat (trash.getChildFile ("files").getFullPathName().toRawUTF8(), &info2), 0);
    // The trash created by the move is open only to its owner.
    EXPECT_EQ (info2.st_mode & 0777, 0700u);
}

TEST_F (XdgRecycleBinTest, SameNameTwiceKeepsBoth)
{
    ASSERT_TRUE (bin.moveToRecycleBin (makeFile ("x.dll", "first")));
    ASSERT_TRUE (bin.moveToRecycleBin (makeFile ("x.dll", "second")));

    EXPECT_EQ (trash.getChildFile ("files/x.dll").loadFileAsString(), "first");
    // The second file of the same name is stored with ".2" appended, and its record is named after
    // that stored name.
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
    // A plain file at the trash path stops the trash folder from being created, so the move fails
    // and the source stays.
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));
    const auto file = makeFile ("y.dll");

    EXPECT_FALSE (bin.moveToRecycleBin (file));
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (XdgRecycleBinTest, DefaultTrashFollowsXdgDataHome)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // getEnvironmentVariable cannot tell an unset variable from an empty one, so getenv records
    // which it was for the restore at the end.
    const bool hadPrevious = getenv ("XDG_DATA_HOME") != nullptr;

    ::setenv ("XDG_DATA_HOME", root.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (platform::XdgRecycleBin().getTrashFolder(), root.getChildFile ("xdg/Trash"));

    ::setenv ("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME is ignored, and the trash falls back to .local/share/Trash under
    // the home directory.
    EXPECT_EQ (platform::XdgRecycleBin().getTrashFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash"));

    // A failing EXPECT does not return early, so this restore runs whatever the checks found.
    if (hadPrevious)
        ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
}

TEST_F (XdgRecycleBinTest, AFileOnAnotherFileSystemGoesToThatFileSystemsOwnTrash)
{
    OtherFileSystemFolder other;

    if (! other.isAvailable())
        GTEST_SKIP() << "no second writable file system at /dev/shm";

    const auto file = other.folder.getChildFile ("sub dir/old.dll");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("old plug-in"));
    const auto volumeTrash = platform::XdgRecycleBin::findVolumeTrash (other.top);
    ASSERT_NE (volumeTrash, juce::File());

    ASSERT_TRUE (bin.moveToRecycleBin (file));

    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (trash.exists()) << "the home trash is on another file system";

    // The name may already be taken there by an earlier run: find this file's entry.
    juce::StringArray info;
    juce::File trashed;

    for (auto& entry : volumeTrash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "old.dll*.trashinfo"))
    {
        auto lines = juce::StringArray::fromLines (entry.loadFileAsString());

        // On another volume the recorded path is relative to the volume's top folder, which here
        // holds other.folder directly.
        if (lines[1] == "Path=" + other.folder.getFileName() + "/sub%20dir/old.dll")
        {
            info = lines;
            // The stored file has the record's name without its .trashinfo extension; for example,
            // old.dll.2.trashinfo gives old.dll.2.
            trashed = volumeTrash.getChildFile ("files").getChildFile (entry.getFileNameWithoutExtension());
        }
    }

    ASSERT_EQ (info[0], "[Trash Info]") << "the info holds the path from the file system's top folder";
    EXPECT_TRUE (info[2].startsWith ("DeletionDate=20"));
    EXPECT_EQ (trashed.loadFileAsString(), "old plug-in");
}

TEST_F (XdgRecycleBinTest, AVolumesTrashIsTheSharedOneWithTheStickyBitElseTheUsersOwn)
{
    const auto top = root.getChildFile ("volume");
    ASSERT_TRUE (top.createDirectory());
    // The user's own volume trash is .Trash- followed by the numeric user id, and the user's
    // folder inside a shared .Trash is named by that id.
    const auto uid = juce::String ((juce::int64) ::getuid());
    const auto shared = top.getChildFile (".Trash");
    const auto personal = top.getChildFile (".Trash-" + uid);
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };

    // Nothing there yet: the user's own trash is made, private.
    EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), personal);
    struct stat info {};
    ASSERT_EQ (::lstat (path (personal), &info), 0);
    // The mask 07777 also takes in the setuid, setgid and sticky bits, so exactly 0700 is
    // required.
    EXPECT_EQ (info.st_mode & 07777, 0700u);
    ASSERT_TRUE (personal.deleteRecursively());

    // A shared trash without the sticky bit, or a link to one with it, is never used.
    ASSERT_EQ (::mkdir (path (shared), 0777), 0);
    // Calling chmod after mkdir sets the mode exactly, since the process umask reduces the mode
    // given to mkdir.
    ASSERT_EQ (::chmod (path (shared), 0777), 0);
    EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), personal);
    EXPECT_FALSE (shared.getChildFile (uid).exists());

    const auto elsewhere = root.getChildFile ("sticky elsewhere");
    ASSERT_EQ (::mkdir (path (elsewhere), 0777), 0);
    ASSERT_EQ (::chmod (path (elsewhere), 01777), 0);
    ASSERT_TRUE (shared.deleteRecursively());
    // Now shared is a link to a sticky folder elsewhere, and a link is refused as the shared
    // trash.
    ASSERT_TRUE (elsewhere.createSymbolicLink (shared, true));
    EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), personal);
    EXPECT_FALSE (elsewhere.getChildFile (uid).exists());

    // A shared trash with the sticky bit holds the user's folder.
    ASSERT_TRUE (shared.deleteFile());
    ASSERT_EQ (::mkdir (path (shared), 0777), 0);
    ASSERT_EQ (::chmod (path (shared), 01777), 0);
    // With a real sticky .Trash, the user's trash is a private folder inside it named by the user
    // id.
    EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), shared.getChildFile (uid));
    ASSERT_EQ (::lstat (path (shared.getChildFile (uid)), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0700u);

    // The user's trash as a link is refused, wherever it points.
    ASSERT_TRUE (shared.deleteRecursively());
    ASSERT_TRUE (personal.deleteRecursively());
    ASSERT_TRUE (root.getChildFile ("decoy").createDirectory());
    ASSERT_TRUE (root.getChildFile ("decoy").createSymbolicLink (personal, true));
    // With .Trash-uid a link and no shared trash, no trash is usable and an empty File is
    // returned.
    EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), juce::File());

    // So is one that belongs to someone else (only root can make one here).
    if (::getuid() == 0)
    {
        ASSERT_TRUE (personal.deleteFile());
        ASSERT_EQ (::mkdir (path (personal), 0700), 0);
        // Handing the folder to another user id needs root, which is why this part runs only as
        // root.
        ASSERT_EQ (::chown (path (personal), 12345, 12345), 0);
        EXPECT_EQ (platform::XdgRecycleBin::findVolumeTrash (top), juce::File());
    }
}
