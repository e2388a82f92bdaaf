/*
 * Tests PreferencesHandler, which reads and writes preferences/preferences.xml under the documents
 * folder, plus the free functions isVersionAtLeast and makeUniqueName. Each fixture test starts
 * and ends with the documents folder deleted, so a handler built first always meets a missing
 * file. The cases cover a first start, version rewrites, malformed, hostile and non-regular files,
 * several handlers writing the same file, failed writes, and the rules for the last used file and
 * skipped versions.
 */
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "app/PreferencesHandler.h"
#include "app/ProgramFolder.h"
#include "support/HostileFiles.h"
#include "support/ScopedFileSizeLimit.h"

namespace
{
    juce::File preferencesFile()
    {
        return getDocumentsFolder().getChildFile ("preferences/preferences.xml");
    }

    class PreferencesHandlerTest : public ::testing::Test
    {
    protected:
        // Deleting the whole folder in both SetUp and TearDown makes every test independent of
        // what an earlier one wrote.
        void SetUp() override   { getDocumentsFolder().deleteRecursively(); }
        void TearDown() override { getDocumentsFolder().deleteRecursively(); }
    };
}

TEST_F (PreferencesHandlerTest, FirstStartCreatesFolderAndWritesOnlyTheAppVersion)
{
    PreferencesHandler handler;

    // Constructing a handler is enough to create the folder and the file.
    ASSERT_TRUE (preferencesFile().existsAsFile());
    auto xml = juce::XmlDocument::parse (preferencesFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "preferences");
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildByName ("app")->getStringAttribute ("version"), "1.5.3");
    // The file has no XML declaration and uses CRLF line endings.
    EXPECT_FALSE (preferencesFile().loadFileAsString().startsWith ("<?xml"));
    EXPECT_TRUE (preferencesFile().loadFileAsString().contains ("\r\n"));
}

TEST_F (PreferencesHandlerTest, OlderAppVersionIsRewrittenOnceAndASecondHandlerDoesNotWrite)
{
    // create() also makes the preferences folder, which SetUp removed.
    preferencesFile().create();
    preferencesFile().replaceWithText ("<preferences><app version=\"1.4.0\"/><skip version=\"2.0.0\"/></preferences>");

    PreferencesHandler first;
    auto written = preferencesFile().loadFileAsString();
    EXPECT_TRUE (written.contains ("version=\"1.5.3\""));
    // The skip entry survives the rewrite of the app version.
    EXPECT_TRUE (first.isSkippedVersion ("2.0.0"));

    // Backdating the file lets the year check prove that a second handler, finding the current
    // version, wrote nothing.
    preferencesFile().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    PreferencesHandler second;
    EXPECT_EQ (preferencesFile().loadFileAsString(), written);
    EXPECT_EQ (preferencesFile().getLastModificationTime().getYear(), 2000);
}

TEST_F (PreferencesHandlerTest, MalformedFileCountsAsEmpty)
{
    preferencesFile().create();
    preferencesFile().replaceWithText ("<preferences><lastusedfile");

    PreferencesHandler handler;
    // A file that fails to parse has no plugins entry, so plugins count as outdated, and the
    // constructor writes a fresh file holding the app version.
    EXPECT_TRUE (handler.arePluginsOutdated());
    auto xml = juce::XmlDocument::parse (preferencesFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("app")->getStringAttribute ("version"), "1.5.3");
}

TEST_F (PreferencesHandlerTest, HostileFilesCountAsEmptyAndAreReplacedByTheNextWrite)
{
    struct Case { const char* name; std::function<bool()> make; };

    const Case cases[] = {
        { "cut after an entry's attributes", [] { return preferencesFile().replaceWithText ("<preferences><plugins version=\"1.5.3\""); } },
        { "deeply nested", [] { return preferencesFile().replaceWithText (HostileFiles::deeplyNested ("<preferences><plugins version=\"1.5.3\"/>")); } },
        { "nested behind a stray quote", [] { return preferencesFile().replaceWithText (HostileFiles::nestedBehindAStrayQuote ("preferences")); } },
    };

    // For each hostile file the handler must fall back to defaults, and the next setter must
    // replace the file with one that parses and holds both entries.
    for (const auto& c : cases)
    {
        getDocumentsFolder().getChildFile ("preferences").createDirectory();
        ASSERT_TRUE (c.make()) << c.name;

        PreferencesHandler handler;
        EXPECT_TRUE (handler.arePluginsOutdated()) << c.name;

        // The constructor wrote the version: a plain file again, readable by anyone.
        ASSERT_TRUE (handler.setSkippedVersion ("2.0.0")) << c.name;
        auto xml = juce::XmlDocument::parse (preferencesFile());
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (xml->getChildByName ("app")->getStringAttribute ("version"), "1.5.3") << c.name;
        EXPECT_EQ (xml->getChildByName ("skip")->getStringAttribute ("version"), "2.0.0") << c.name;
        preferencesFile().deleteFile();
    }
}

// A FIFO in the file's place is read as empty without blocking, and the safe
// writer never replaces what is not a regular file: the settings stay defaults.
TEST_F (PreferencesHandlerTest, AFifoInPlaceCountsAsEmptyAndIsNeverReplaced)
{
    getDocumentsFolder().getChildFile ("preferences").createDirectory();
    ASSERT_TRUE (HostileFiles::makeFifo (preferencesFile()));

    PreferencesHandler handler;
    EXPECT_TRUE (handler.arePluginsOutdated());
    // The setter reports false because the FIFO is left in place.
    EXPECT_FALSE (handler.setSkippedVersion ("2.0.0"));

    struct stat info {};
    // lstat inspects the path itself without following links, so this confirms the FIFO is still
    // there.
    ASSERT_EQ (::lstat (preferencesFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    preferencesFile().deleteFile();
}

// Each handler writes a different entry, one after the other; the fresh handler sees all three, so
// a write must keep entries that another handler stored since.
TEST_F (PreferencesHandlerTest, TwoHandlersWritingAlternatelyKeepBothEntries)
{
    auto document = getDocumentsFolder().getChildFile ("show.korv");
    document.create();

    PreferencesHandler documentHolder, updater;
    documentHolder.setLastUsedFile (document.getFullPathName());
    updater.setSkippedVersion ("1.6.0");
    documentHolder.setPluginsVersion();

    PreferencesHandler fresh;
    EXPECT_EQ (fresh.getLastUsedFile(), document);
    EXPECT_TRUE (fresh.isSkippedVersion ("1.6.0"));
    EXPECT_FALSE (fresh.arePluginsOutdated());
}

TEST_F (PreferencesHandlerTest, ConcurrentSettersNeverLoseAnEntry)
{
    PreferencesHandler messageThreadHandler, workerHandler;

    // Fifty writes on each thread race on the same file; the last skipped version, "9.9.49", and
    // the plugins entry must both survive.
    std::thread worker ([&]
    {
        for (int i = 0; i < 50; ++i)
            workerHandler.setPluginsVersion();
    });

    for (int i = 0; i < 50; ++i)
        messageThreadHandler.setSkippedVersion ("9.9." + juce::String (i));

    worker.join();

    PreferencesHandler fresh;
    EXPECT_FALSE (fresh.arePluginsOutdated());
    EXPECT_TRUE (fresh.isSkippedVersion ("9.9.49"));
}

TEST_F (PreferencesHandlerTest, LastUsedFileMustBeAnExistingFile)
{
    PreferencesHandler handler;

    // A missing file is rejected, and the last used folder then falls back to the documents
    // folder.
    handler.setLastUsedFile (getDocumentsFolder().getChildFile ("gone.korv").getFullPathName());
    EXPECT_EQ (handler.getLastUsedFile(), juce::File());
    EXPECT_EQ (handler.getLastUsedFolder(), getDocumentsFolder());

    // A directory is rejected just like a missing file or an empty path.
    handler.setLastUsedFile (getDocumentsFolder().getFullPathName());
    EXPECT_EQ (handler.getLastUsedFile(), juce::File());

    handler.setLastUsedFile ({});
    EXPECT_EQ (handler.getLastUsedFile(), juce::File());
}

TEST_F (PreferencesHandlerTest, SkippedVersionIsAnExactTextMatch)
{
    PreferencesHandler handler;
    EXPECT_FALSE (handler.isSkippedVersion ("1.6.0"));
    EXPECT_TRUE (handler.setSkippedVersion ("1.6.0"));
    EXPECT_TRUE (handler.isSkippedVersion ("1.6.0"));
    // Matching is exact text, even though isVersionAtLeast treats "1.6" and "1.6.0" as equal.
    EXPECT_FALSE (handler.isSkippedVersion ("1.6"));
}

TEST_F (PreferencesHandlerTest, PluginVersionOtherThanTheCurrentIsOutdated)
{
    preferencesFile().create();
    // Any plugins version other than the current one counts as outdated, not only an older one.
    preferencesFile().replaceWithText ("<preferences><plugins version=\"1.5.2\"/></preferences>");
    PreferencesHandler handler;
    EXPECT_TRUE (handler.arePluginsOutdated());
    EXPECT_TRUE (handler.setPluginsVersion());
    EXPECT_FALSE (handler.arePluginsOutdated());
}

TEST_F (PreferencesHandlerTest, FailedWriteKeepsThePreviousFileAndReportsFalse)
{
    PreferencesHandler handler;
    auto before = preferencesFile().loadFileAsString();

    {
        // While the 16-byte limit is in scope the write fails; leaving the block lifts it before
        // the retry.
        ScopedFileSizeLimit fullDisk (16);
        EXPECT_FALSE (handler.setSkippedVersion ("7.0.0"));
    }

    // The failed write left the earlier file untouched.
    EXPECT_EQ (preferencesFile().loadFileAsString(), before);
    EXPECT_TRUE (handler.setSkippedVersion ("7.0.0"));
}

TEST (VersionComparison, ComparesMajorMinorPatchNumerically)
{
    struct Case { const char* a; const char* b; bool atLeast; };

    // Parts compare as numbers, so 10 beats 9, and a missing or non-numeric part counts as 0. A
    // fourth part only matters when the first three are equal.
    for (auto c : { Case { "1.10.0", "1.9.9", true },
                    Case { "1.1", "1.1.0", true },
                    Case { "1.0.0", "1.1.0", false },
                    Case { "", "0.0.0", true },
                    Case { "1.5.3", "1.5.3", true },
                    Case { "2", "1.99.99", true },
                    Case { "1.2.3.9", "1.2.4", false },
                    Case { "1.x.5", "1.0.5", true } })
        EXPECT_EQ (isVersionAtLeast (c.a, c.b), c.atLeast) << c.a << " vs " << c.b;
}

TEST (UniqueNames, CountsUpTheTrailingNumber)
{
    struct Case { const char* name; juce::StringArray inUse; const char* expected; };

    // A trailing number counts up past every name in use: "Look 3" with 3 and 4 taken gives "Look
    // 5". A bare name gets " 2", and a free name is returned as it is; "look" beside "Look" shows
    // the comparison is case-sensitive. An empty name falls back to the given default, numbered if
    // that is taken.
    for (auto& c : { Case { "Look 3", { "Look 3", "Look 4" }, "Look 5" },
                     Case { "Look", { "Look" }, "Look 2" },
                     Case { "Look", { "Look", "Look 2" }, "Look 3" },
                     Case { "Look 9", { "Look 9" }, "Look 10" },
                     Case { "Look 0", { "Look 0" }, "Look 1" },
                     Case { "Free", { "Look 1" }, "Free" },
                     Case { "look", { "Look" }, "look" },
                     Case { "", { "Look" }, "Look 2" },
                     Case { "", {}, "Look" } })
        EXPECT_EQ (makeUniqueName (c.name, c.inUse, "Look"), c.expected) << c.name;
}
