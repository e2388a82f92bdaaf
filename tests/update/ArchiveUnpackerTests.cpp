#include "tests/update/UpdateTestSupport.h"
#include "update/ArchiveUnpacker.h"

using namespace UpdateTest;

namespace
{
    // A name made of the bytes given, kept as they are, as the framework
    // keeps the names it reads from an archive.
    juce::String rawName (const std::string& bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    }

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }
}

// An entry's name is checked as bytes and resolved as text: only valid UTF-8
// that stays below the folder names a file, and a message can show any name.
TEST (ArchiveUnpackerPaths, OnlyValidTextThatStaysBelowTheFolderNamesAFile)
{
    using Check = ArchiveUnpacker::PathCheck;
    const auto bad = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    struct Case
    {
        std::string name;
        Check check;
        juce::String names;     // joined with "|"
        juce::String shown;
    };

    const Case cases[] = {
        { "setup",                     Check::inside,  "setup",          "setup" },
        { "tools/data.bin",            Check::inside,  "tools|data.bin", "tools/data.bin" },
        { "a/./b//c/../d",             Check::inside,  "a|b|d",          "a/./b//c/../d" },
        { "tools\\data.bin",           Check::inside,  "tools|data.bin", "tools\\data.bin" },
        { "~/evil",                    Check::inside,  "~|evil",         "~/evil" },
        { "...",                       Check::outside, "",               "..." },
        { "d/d/....",                  Check::outside, "",               "d/d/...." },
        { "a.../..b",                  Check::inside,  "a...|..b",       "a.../..b" },
        { "Gr\xc3\xbc\xc3\x9f" "e/\xf0\x9f\x8e\xac", Check::inside, utf8 ("Gr\xc3\xbc\xc3\x9f" "e|\xf0\x9f\x8e\xac"),
                                                                         utf8 ("Gr\xc3\xbc\xc3\x9f" "e/\xf0\x9f\x8e\xac") },
        { "a/..",                      Check::inside,  "",               "a/.." },
        { "..",                        Check::outside, "",               ".." },
        { "../evil",                   Check::outside, "",               "../evil" },
        { "a/../../evil",              Check::outside, "",               "a/../../evil" },
        { "/tmp/evil",                 Check::outside, "",               "/tmp/evil" },
        { "\\tmp\\evil",               Check::outside, "",               "\\tmp\\evil" },
        { "a\xc8" "b/readme.txt",      Check::notText, "",               "a" + bad + "b/readme.txt" },
        { "\xc0\xaf" "etc",            Check::notText, "",               bad + bad + "etc" },           // "/" written long
        { "x\xed\xa0\x80",             Check::notText, "",               "x" + bad + bad + bad },       // a lone surrogate
        { "\xf4\x90\x80\x80",          Check::notText, "",               bad + bad + bad + bad },       // above U+10FFFF
        { "setup\xf0\x9f\x8e",         Check::notText, "",               "setup" + bad + bad + bad },   // cut short
        { "\x80setup",                 Check::notText, "",               bad + "setup" },
        { "\xff",                      Check::notText, "",               bad },
    };

    for (auto& c : cases)
    {
        const auto name = rawName (c.name);
        juce::StringArray names { "left over" };

        EXPECT_EQ (ArchiveUnpacker::resolveEntryPath (name, names), c.check) << c.name;
        EXPECT_EQ (names.joinIntoString ("|"), c.names) << c.name;
        EXPECT_EQ (ArchiveUnpacker::readableName (name), c.shown) << c.name;
    }
}

namespace
{
    struct ArchiveUnpackerTest : ::testing::Test
    {
        juce::TemporaryFile parentName;
        juce::File parent = parentName.getFile();

        void TearDown() override
        {
            parent.deleteRecursively();
        }

        juce::StringArray parentContent() const
        {
            juce::StringArray names;

            for (auto& entry : juce::RangedDirectoryIterator (parent, true, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getRelativePathFrom (parent));

            return names;
        }

        static std::vector<ZipEntry> filesIn (const juce::String& folder, int count)
        {
            std::vector<ZipEntry> entries;

            for (int i = 0; i < count; ++i)
                entries.push_back ({ folder + juce::String (i), bytesOf ("x") });

            return entries;
        }
    };
}

// Folders nested deeper than the limit, or more files and folders than it
// allows, end the unpacking and name what could not be made; at the limits
// everything is unpacked. Either way the folder goes with everything in it.
TEST_F (ArchiveUnpackerTest, DeepOrCrowdedArchivesStopAtTheLimits)
{
    ArchiveUnpacker::Limits limits;
    limits.maxFolderDepth = 3;
    limits.maxCreatedItems = 6;

    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
        juce::String error;     // after the folder's path; empty: unpacked
    };

    const Case cases[] = {
        { "three deep",      { { "a/b/c/setup", bytesOf ("x") } },                  "" },
        { "four deep",       { { "a/b/c/d/setup", bytesOf ("x") } },                "Failed to create target folder: |/a/b/c/d" },
        { "four deep folder", { { "a/b/c/d/", {} } },                               "Failed to create target folder: |/a/b/c/d" },
        { "six files",       filesIn ("", 6),                                       "" },
        { "seven files",     filesIn ("", 7),                                       "Failed to write to target file: |/6" },
        { "five in a folder", filesIn ("f/", 5),                                    "" },
        { "six in a folder", filesIn ("f/", 6),                                     "Failed to write to target file: |/f/5" },
        { "seventh a folder", [] { auto e = filesIn ("", 6); e.push_back ({ "a/b", bytesOf ("x") }); return e; }(),
                                                                                    "Failed to create target folder: |/a" },
    };

    for (auto& c : cases)
    {
        const auto archive = makeZip (c.entries);
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        ArchiveUnpacker unpacker (parent, limits);

        const auto outcome = unpacker.unpack (zip);
        const auto folder = unpacker.getFolder();
        ASSERT_EQ (folder.getParentDirectory(), parent) << c.name;

        if (c.error.isEmpty())
        {
            EXPECT_EQ (outcome, ArchiveUnpacker::Outcome::unpacked) << c.name;
            EXPECT_EQ (unpacker.getFirstEntryFile(), folder.getChildFile (c.entries[0].name)) << c.name;
            EXPECT_TRUE (unpacker.getFirstEntryFile().existsAsFile()) << c.name;
        }
        else
        {
            EXPECT_EQ (outcome, ArchiveUnpacker::Outcome::failed) << c.name;
            EXPECT_EQ (unpacker.getError(), c.error.replace ("|", folder.getFullPathName())) << c.name;
        }

        unpacker.removeFolder();
        EXPECT_TRUE (parentContent().isEmpty()) << c.name;
    }
}

// A stop asked for between entries or in the middle of one ends the
// unpacking at once, with no error.
TEST_F (ArchiveUnpackerTest, AStopEndsTheUnpackingWithoutAnError)
{
    juce::MemoryBlock big (300000, true);
    const auto archive = makeZip ({ { "setup", bytesOf ("x") }, { "big.bin", big }, { "after", bytesOf ("x") } });

    // Asked before each entry and before each chunk of one: stopping after
    // three answers stops before "big.bin", after five in its middle.
    for (int askedBeforeStopping : { 3, 5 })
    {
        juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
        ArchiveUnpacker unpacker (parent, {});
        int asked = 0;

        EXPECT_EQ (unpacker.unpack (zip, [&] { return ++asked > askedBeforeStopping; }), ArchiveUnpacker::Outcome::stopped);
        EXPECT_TRUE (unpacker.getError().isEmpty());
        EXPECT_FALSE (unpacker.getFolder().getChildFile ("after").exists()) << askedBeforeStopping;

        unpacker.removeFolder();
        EXPECT_TRUE (parentContent().isEmpty());
    }
}
