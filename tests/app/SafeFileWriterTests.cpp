/*
 * Tests for the safe file writer, which replaces a file's content only when the target's owner may
 * write it. It keeps the target's permission bits and ownership, and follows symbolic links so the
 * named file gets the bytes. Free helpers wrap the POSIX calls. The fixture gives each test a
 * fresh folder in the temp directory and deletes it afterwards. Further tests cover recognising
 * and removing leftover temporary files by name and age. The last checks the byte-for-byte
 * comparison `fileHoldsExactly`.
 */
#include "app/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// The safe write respects the target's own settings: read-only files stay
// untouched (also for a process that may write anything), permissions are
// kept, and links are followed rather than replaced.
namespace
{
    // Permission bits of the file, or of the file a link names, since `stat` follows links. The
    // 07777 mask keeps the setuid, setgid and sticky bits along with rwx. Gives 0 when `stat`
    // fails.
    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    void setMode (const juce::File& file, mode_t mode)
    {
        // ASSERT_EQ in a void helper returns only from this helper, so the calling test goes on
        // after a failed chmod.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
    }

    bool write (const juce::File& file, const juce::String& text)
    {
        // Passes the UTF-8 bytes and their count, so no terminating nul reaches the file.
        return replaceFileContentSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    class SafeFileWriterTest : public ::testing::Test
    {
    protected:
        void TearDown() override { folder.deleteRecursively(); }

        // The content is written before the mode is set, so read-only modes such as 0444 don't
        // stop the setup write.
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
            // The target text is stored as given, so a relative target resolves against the link's
            // own folder, not the working directory. EXPECT rather than ASSERT because this helper
            // returns a value.
            EXPECT_EQ (::symlink (pointsTo.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            return file;
        }

        // getNonexistentChildFile picks a name not yet taken, so each test starts in a folder of
        // its own.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("safe-write", "") };

        void SetUp() override { folder.createDirectory(); }
    };
}

TEST_F (SafeFileWriterTest, AFileWithoutWritePermissionForItsOwnerIsNeverReplaced)
{
    // 0066 gives the owner no bits while group and others may read and write, so the refusal must
    // rest on the owner's write bit and not on any write bit.
    for (mode_t mode : { 0444, 0400, 0544, 0066 })
    {
        // Prints the mode in hex, so 0444 shows as 124.
        SCOPED_TRACE (juce::String::toHexString ((int) mode));
        auto file = fileWith ("locked.korv", "old", mode);

        EXPECT_FALSE (write (file, "new"));
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (modeOf (file), mode);

        // Gives the owner read and write access back before the file is deleted and the next round
        // reuses the name.
        setMode (file, 0600);
        file.deleteFile();
    }

    // After every refused write the folder must be empty, so a refused replace leaves no temporary
    // file behind.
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
        // Restores owner read access before reading, because 0200 lets the owner write but not
        // read.
        setMode (file, 0600);
        EXPECT_EQ (file.loadFileAsString(), "new");
        file.deleteFile();
    }

    // A file made anew gets the ordinary permissions of a new file.
    auto fresh = folder.getChildFile ("fresh.korv");
    EXPECT_TRUE (write (fresh, "made"));
    EXPECT_EQ (fresh.loadFileAsString(), "made");
    // Only asks that the owner may read or write the new file, not for an exact mode.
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
        // Each case starts from the same content and mode, so a case cannot pass on what an
        // earlier case left.
        real.replaceWithText ("old");
        setMode (real, 0640);

        EXPECT_TRUE (write (c.path, c.what));
        // The link itself must survive as a link; replacing it with a regular file would fail
        // here.
        EXPECT_TRUE (c.path.isSymbolicLink());
        EXPECT_EQ (real.loadFileAsString(), c.what);
        EXPECT_FALSE (real.isSymbolicLink());
        EXPECT_EQ (modeOf (real), 0640u);
    }

    // A link to a read-only file changes nothing.
    setMode (real, 0444);
    EXPECT_FALSE (write (cases[0].path, "new"));
    // The loop's last write left the text of the fourth case, and the refused write must not
    // change it.
    EXPECT_EQ (real.loadFileAsString(), cases[3].what);

    // A link to a missing file makes that file.
    auto dangling = link ("dangling.korv", "made.korv");
    // The missing target is made in the link's folder, as "made.korv" is relative.
    EXPECT_TRUE (write (dangling, "made"));
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("made.korv").loadFileAsString(), "made");

    // A loop of links names no file at all.
    auto loopA = link ("loopA.korv", "loopB.korv");
    link ("loopB.korv", "loopA.korv");
    // A loop resolves to no file, so the write fails and leaves the link in place.
    EXPECT_FALSE (write (loopA, "never"));
    EXPECT_TRUE (loopA.isSymbolicLink());
}

TEST_F (SafeFileWriterTest, AFileOfAnotherOwnerStaysTheirsWhenThisProcessMayHandItOver)
{
    // Only root can chown a file to another user, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process can write a file as another owner";

    auto file = fileWith ("theirs.korv", "old", 0640);
    // 4321 only needs to differ from root's ids, so the kept owner and group can be told apart.
    ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 4321, 4321), 0);

    EXPECT_TRUE (write (file, "new"));

    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_uid, 4321u);
    EXPECT_EQ (info.st_gid, 4321u);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (file.loadFileAsString(), "new");
}

// Temporary names have the form "." + stem + "_temp" + a number + an optional count + the target's
// extension. An empty target accepts any non-empty stem.
TEST (SafeFileWriter, KnowsItsOwnTemporaryFilesByName)
{
    struct Case { const char* name; const char* target; bool matches; };
    const Case cases[] {
        { ".verts_temp1f0c9a2b.dat",              "verts.dat",                       true },
        { ".verts_temp1f0c9a2b.dat",              "",                                true },
        { ".verts_tempffffff_2.dat",              "verts.dat",                       true },   // a count added to a taken name
        { ".verts_temp1f(3).dat",                 "verts.dat",                       true },
        { ".show a_temp7.korv",                   "show a.korv",                     true },
        { ".show.v2_temp7ab.korv",                "show.v2.korv",                    true },
        { ".Arena ROI_temp12.xml",                "",                                true },
        { ".verts_temp1f0c9a2b.dat",              "preferences.xml",                 false },
        { ".verts_temp1f0c9a2b.xml",              "verts.dat",                       false },  // another extension
        { "verts_temp1f0c9a2b.dat",               "",                                false },  // not hidden
        { ".verts.dat",                           "",                                false },
        { ".verts_temp.dat",                      "",                                false },  // no number
        { ".verts_tempered.dat",                  "",                                false },
        { ".verts_backup1.dat",                   "",                                false },
        { "._temp12.dat",                         "",                                false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.target);
        // For example, ".verts_temp1f0c9a2b.dat" matches target "verts.dat" but not
        // "preferences.xml" (other stem) and not when its own extension is ".xml".
        EXPECT_EQ (isTemporaryFileName (c.name, c.target), c.matches);
    }
}

TEST (SafeFileWriter, RemovesOnlyStaleTemporaryFilesOfItsTargets)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("leftovers", {}, false);
    folder.createDirectory();

    auto make = [&] (const char* name, int minutesOld)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesOld));
        return f;
    };

    // Ages are set through the modification time. A 60-minute file is stale against the one-minute
    // limit; a 0-minute one is not.
    auto staleVerts = make (".verts_temp1f0c9a2b.dat", 60);
    auto stalePreferences = make (".preferences_temp2.xml", 60);
    auto fresh = make (".verts_temp3.dat", 0);
    auto target = make ("verts.dat", 60);
    auto other = make (".verts_backup.dat", 60);
    // A directory with a matching name must never be removed.
    folder.getChildFile (".verts_temp4.dat").createDirectory();

    // With a target given, only that target's stale temporary file goes: staleVerts counts, the
    // stale preferences one belongs to another target, and fresh is too young.
    EXPECT_EQ (removeStaleTemporaryFiles (folder.getChildFile ("verts.dat"), juce::RelativeTime::minutes (1)), 1);
    EXPECT_FALSE (staleVerts.exists());
    EXPECT_TRUE (stalePreferences.exists());

    // Scanning the folder removes stale temporaries of any target, which now leaves only the
    // preferences file. The target, the backup-named file and the directory stay.
    EXPECT_EQ (removeStaleTemporaryFilesIn (folder, juce::RelativeTime::minutes (1)), 1);
    EXPECT_FALSE (stalePreferences.exists());
    EXPECT_TRUE (fresh.exists());
    EXPECT_TRUE (target.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (folder.getChildFile (".verts_temp4.dat").isDirectory());

    folder.deleteRecursively();
}

TEST_F (SafeFileWriterTest, AFileHoldsExactlyTheBytesOnlyWhenEveryByteAndTheSizeMatch)
{
    // Several pieces of the comparison long, and not a whole number of them,
    // so that a difference after the first piece, at a piece's edge or in
    // the short last piece must be found too.
    juce::MemoryBlock bytes (3 * 65536 + 17);
    // A fixed seed makes the random bytes the same in every run.
    juce::Random random (7);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    auto onDisk = folder.getChildFile ("verts.dat");
    ASSERT_TRUE (onDisk.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (fileHoldsExactly (onDisk, bytes.getData(), bytes.getSize()));

    // A link is followed, as a write would follow it.
    EXPECT_TRUE (fileHoldsExactly (link ("link.dat", onDisk.getFullPathName()), bytes.getData(), bytes.getSize()));

    // The bytes are 196625 long. The offsets are the first byte, both sides of the first
    // 65536-byte edge, a byte just past the second edge, and the last byte of the short tail.
    for (size_t at : { (size_t) 0, (size_t) 65535, (size_t) 65536, (size_t) 2 * 65536 + 1, bytes.getSize() - 1 })
    {
        SCOPED_TRACE ("one byte differs at " + juce::String ((juce::int64) at));
        auto other = bytes;
        // Flipping bit 0x20 always changes the byte, whatever its value.
        other[at] = (char) (other[at] ^ 0x20);
        EXPECT_FALSE (fileHoldsExactly (onDisk, other.getData(), other.getSize()));
    }

    // Equal leading bytes are not enough: one byte short, or one extra byte, must also fail.
    EXPECT_FALSE (fileHoldsExactly (onDisk, bytes.getData(), bytes.getSize() - 1));
    auto longer = bytes;
    longer.append ("x", 1);
    EXPECT_FALSE (fileHoldsExactly (onDisk, longer.getData(), longer.getSize()));

    // A missing file or a directory never holds the bytes, even an empty expected run.
    EXPECT_FALSE (fileHoldsExactly (folder.getChildFile ("missing.dat"), bytes.getData(), 0));
    EXPECT_FALSE (fileHoldsExactly (folder, bytes.getData(), 0));

    auto empty = folder.getChildFile ("empty.dat");
    ASSERT_TRUE (empty.create().wasOk());
    // An empty regular file matches a zero-length run but not a one-byte run.
    EXPECT_TRUE (fileHoldsExactly (empty, bytes.getData(), 0));
    EXPECT_FALSE (fileHoldsExactly (empty, bytes.getData(), 1));
}
