/*
 * Tests the bounded XML reader's two ways in. parse takes text handed over as a string. read loads
 * a file, refusing anything but a regular file within a size limit, and then parses it. Both
 * return null and fill the optional reason when they refuse. The cases cover text the program and
 * Arena write, damaged and hostile markup, the nesting limit that checkStructure enforces, file
 * types and the size limit, the Windows-1252 reading of bytes that are not strict UTF-8, and a
 * folder of past fuzz inputs.
 */
#include "platform/BoundedXmlReader.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using platform::BoundedXmlReader;

namespace
{
    // Gives a test its own folder, created on construction and deleted with everything in it when
    // the test's scope ends.
    struct ScratchFolder
    {
        ScratchFolder()  { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // Replaces any file of that name and returns it so the test can read it back.
        juce::File write (const juce::String& name, const juce::String& text) const
        {
            auto file = folder.getChildFile (name);
            file.replaceWithText (text);
            return file;
        }

        // getNonexistentChildFile picks a name not yet used under the home folder, so the
        // recursive delete never removes a folder that was already there.
        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getNonexistentChildFile ("bounded-xml", {}, false);
    };

    // Builds depth elements, each inside the one before. For example, nested (2) gives
    // "<e0><e1></e1></e0>", and a depth of 0 gives empty text.
    juce::String nested (int depth)
    {
        juce::String text;

        for (int i = 0; i < depth; ++i)
            text << "<e" << i << ">";

        for (int i = depth; --i >= 0;)
            text << "</e" << i << ">";

        return text;
    }
}

TEST (BoundedXmlReader, AcceptsWhatTheProgramAndArenaWrite)
{
    struct Case { const char* name; const char* text; const char* rootTag; int children; };

    // Each case gives the root tag and the number of direct children it must have. Comments,
    // processing instructions, CDATA and quoted markup are not counted as elements.
    const Case cases[] = {
        { "a document as the program writes it",
          "<Korvantis version=\"1.5.3\">\r\n  <looks>\r\n    <look name=\"Look 1\"/>\r\n  </looks>\r\n</Korvantis>\r\n",
          "Korvantis", 1 },
        { "Arena's header, comments and a processing instruction",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- <x><x> -->\n<XmlState name=\"a\"><?pi <y> ?><s/></XmlState>",
          "XmlState", 1 },
        { "markup inside quoted values and CDATA is text",
          "<r a='<b><b>' b=\"it's > 'x'\"><![CDATA[<c><c>]]><d/></r>", "r", 2 },
        { "predefined entities in any case and numeric references",
          "<r v=\"&amp;&AMP;&lt;&#60;&#x3C;\">&gt;&quot;&apos;&#x1F600;</r>", "r", 1 },
        { "a root element without children", "<preferences/>", "preferences", 0 },
        { "white space in a closing tag, and tags matching in any case", "<r><Screen></screen ></r >", "r", 1 },
        { "what follows the root is never read", "<r/><<<&bad; \"", "r", 0 },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        // On acceptance the reason must stay empty, so a reason is never left behind for text that
        // was read.
        auto root = BoundedXmlReader::parse (c.text, &why);
        ASSERT_NE (root, nullptr) << c.name << ": " << why;
        EXPECT_TRUE (why.isEmpty()) << c.name;
        EXPECT_EQ (root->getTagName(), c.rootTag) << c.name;
        EXPECT_EQ (root->getNumChildElements(), c.children) << c.name;
    }

    // Entities and numeric references are decoded both in attribute values and in text, three
    // references giving three characters here.
    auto root = BoundedXmlReader::parse ("<r v=\"&amp;&lt;&#60;\">&#x41;</r>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("v"), "&<<");
    EXPECT_EQ (root->getAllSubText(), "A");
}

TEST (BoundedXmlReader, RefusesDamagedAndHostileText)
{
    struct Case { const char* name; const char* text; };

    // Several of these the parser alone accepts as a whole document (a cut
    // file loses its end), or reads on into after an error.
    const Case cases[] = {
        { "empty", "" },
        { "only white space and a comment", "  <!-- x -->  " },
        { "text without an element", "hello" },
        { "cut after the root's attributes", "<Korvantis version=\"1.5.3\"" },
        { "cut inside the root's closing tag", "<Korvantis version=\"1.5.3\"><looks/></Korvan" },
        { "cut inside an inner closing tag", "<r><a><b/></a" },
        { "an element left open", "<r><a></a>" },
        { "a closing tag of another element", "<r><a></b></r>" },
        { "a closing tag without an open element's name", "<r><a></></r>" },
        { "an unquoted attribute value", "<r><a b=c/></r>" },
        { "an attribute without a value", "<r><a b/></r>" },
        { "a stray quote in a tag", "<r><a \"<b><b>\"/></r>" },
        { "a gap before the tag name", "<r>< a/></r>" },
        { "a slash without its '>'", "<r><a/ ></r>" },
        { "a comment inside a tag", "<r <!-- x --> a=\"1\"/>" },
        { "an attribute value left open", "<r a=\"1/>" },
        { "a comment left open", "<r><!-- </r>" },
        { "a CDATA section left open", "<r><![CDATA[ </r>" },
        { "a processing instruction left open", "<r><? </r>" },
        { "text after a processing instruction inside an element", "<r><a/>text<?pi x?>more</r>" },
        { "text after an instruction, spaces and a comment", "<r><?pi?> <!-- c --> <?q?> x</r>" },
        { "an entity right after an instruction", "<r><?pi?>&amp;</r>" },
        { "a declaration before the root", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>" },
        { "a declaration inside an element", "<r><!ELEMENT x></r>" },
        { "an unknown entity whose name is markup", "<r>&<a><a>;</r>" },
        { "an unknown entity in a value", "<r v=\"&nbsp;\"/>" },
        { "an ampersand alone", "<r>fish & chips</r>" },
        { "an empty character reference", "<r>&#;</r>" },
        { "a decimal reference with other characters", "<r>&#1<a>;</r>" },
        { "a hexadecimal reference too long", "<r>&#x000000041;</r>" },
        { "a reference beyond the last code point", "<r>&#x110000;</r>" },
        { "a reference to character 0", "<r>&#0;</r>" },
    };

    // Every refusal must also explain itself: a null result with an empty reason fails the case.
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_EQ (BoundedXmlReader::parse (c.text, &why), nullptr) << c.name;
        EXPECT_TRUE (why.isNotEmpty()) << c.name;
    }
}

TEST (BoundedXmlReader, NestingIsLimitedBeforeTheParserRuns)
{
    // Exactly maxDepth levels are accepted, and one level more is refused with a reason that names
    // the nesting.
    auto atLimit = BoundedXmlReader::parse (nested (BoundedXmlReader::maxDepth));
    ASSERT_NE (atLimit, nullptr);

    juce::String why;
    EXPECT_EQ (BoundedXmlReader::parse (nested (BoundedXmlReader::maxDepth + 1), &why), nullptr);
    EXPECT_TRUE (why.contains ("nested too deeply")) << why;

    // An empty element one level too deep counts as well.
    EXPECT_EQ (BoundedXmlReader::checkStructure ("<a><b><c/></b></a>", 2), "the elements are nested too deeply");
    // checkStructure returns the empty string when the structure passes and the reason otherwise.
    // Two levels under a limit of 2 pass.
    EXPECT_EQ (BoundedXmlReader::checkStructure ("<a><b/></a>", 2), "");

    // Each of these overflows the stack in the parser alone.
    const juce::String crashing[] = {
        HostileFiles::deeplyNested ("<r>"),
        HostileFiles::deeplyNested ("<r><!-- a comment that ends --><![CDATA[ ]]>"),
        HostileFiles::nestedBehindAStrayQuote ("r"),
        HostileFiles::nestedInAnEntityName ("r"),
    };

    // No reason pointer is passed here; only the null result is checked, and the test itself must
    // survive.
    for (const auto& text : crashing)
        EXPECT_EQ (BoundedXmlReader::parse (text), nullptr);
}

TEST (BoundedXmlReader, ReadsOnlyRegularFilesUpToTheLimit)
{
    ScratchFolder scratch;

    auto plain = scratch.write ("plain.xml", "<r a=\"1\"/>");
    auto root = BoundedXmlReader::read (plain);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("a"), 1);

    // Byte-order marks: UTF-8, and UTF-16 as Windows programs write it.
    auto utf8 = scratch.folder.getChildFile ("utf8.xml");
    // The first three bytes are the UTF-8 byte-order mark, which must not reach the root's tag.
    // sizeof minus one drops the string's terminator.
    const char utf8Bytes[] = "\xef\xbb\xbf<r a=\"\xc3\xa9\"/>";
    utf8.replaceWithData (utf8Bytes, sizeof (utf8Bytes) - 1);
    auto accented = BoundedXmlReader::read (utf8);
    ASSERT_NE (accented, nullptr);
    EXPECT_EQ (accented->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9"));

    auto utf16 = scratch.folder.getChildFile ("utf16.xml");
    // The two true arguments write the text as UTF-16 with its byte-order mark, which read must
    // recognise before parsing.
    utf16.replaceWithText ("<r a=\"2\"><s/></r>", true, true);
    auto wide = BoundedXmlReader::read (utf16);
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (wide->getIntAttribute ("a"), 2);

    // Not regular files: refused at once, never blocking on the FIFO.
    auto fifo = scratch.folder.getChildFile ("fifo.xml");
    ASSERT_TRUE (HostileFiles::makeFifo (fifo));
    auto zero = scratch.folder.getChildFile ("zero.xml");
    ASSERT_TRUE (HostileFiles::linkToDevZero (zero));

    struct Refused { juce::File file; const char* reason; };

    // Every kind of file that is not a regular one, including a link that leads to a device and
    // the folder itself, is refused with the same reason. A missing file and an empty File each
    // get a reason of their own.
    const Refused refused[] = { { fifo, "not a regular file" }, { zero, "not a regular file" },
                                { juce::File ("/dev/zero"), "not a regular file" }, { juce::File ("/dev/null"), "not a regular file" },
                                { scratch.folder, "not a regular file" }, { scratch.folder.getChildFile ("missing.xml"), "cannot be found" },
                                { juce::File(), "no file" } };

    for (const auto& r : refused)
    {
        juce::String why;
        EXPECT_EQ (BoundedXmlReader::read (r.file, &why), nullptr) << r.file.getFullPathName();
        EXPECT_TRUE (why.contains (r.reason)) << r.file.getFullPathName() << ": " << why;
    }

    // The size limit: at most that many bytes, never one more.
    juce::MemoryBlock content;
    juce::String why;
    auto sized = scratch.write ("sized.xml", juce::String::repeatedString ("x", 100));
    // A limit equal to the file's size succeeds and yields all 100 bytes.
    EXPECT_TRUE (BoundedXmlReader::readRegularFile (sized, 100, content, why)) << why;
    EXPECT_EQ (content.getSize(), 100u);
    // One byte under the size is refused with a reason about the size.
    EXPECT_FALSE (BoundedXmlReader::readRegularFile (sized, 99, content, why));
    EXPECT_TRUE (why.contains ("larger")) << why;
    // The block that held 100 bytes after the call before is left empty, so nothing partial
    // survives a refusal.
    EXPECT_EQ (content.getSize(), 0u);
}

TEST (BoundedXmlReader, TextThatIsNotStrictUtf8ReadsAsWindows1252)
{
    // The framework's own test for UTF-8 lets a lead byte followed by plain
    // characters through, and its parser then steps over those characters
    // (a quote, a '<'), reading other elements than the structure check saw
    // or never ending. Such a text is read as Windows-1252 instead, like any
    // other text that is not UTF-8.
    ScratchFolder scratch;

    struct Case { const char* name; const char* bytes; const char* value; };
    // Each case keeps its one child element, which shows that the structure check and the parser
    // saw the same elements.
    const Case cases[] = {
        { "a lead byte before a closing quote", "<r v=\"x\xe7\"><s/></r>", "x\xc3\xa7" },
        { "a lead byte before a tag", "<r v=\"\xe9\"><!-- \xe7--><s/></r>", "\xc3\xa9" },
        { "a surrogate", "<r v=\"\xed\xa0\x80\"><s/></r>", "\xc3\xad\xc2\xa0\xe2\x82\xac" },
    };

    for (auto& c : cases)
    {
        auto file = scratch.folder.getChildFile ("bytes.xml");
        file.replaceWithData (c.bytes, std::strlen (c.bytes));

        juce::String why;
        auto root = BoundedXmlReader::read (file, &why);
        ASSERT_NE (root, nullptr) << c.name << ": " << why;
        EXPECT_EQ (root->getStringAttribute ("v"), juce::String::fromUTF8 (c.value)) << c.name;
        EXPECT_EQ (root->getNumChildElements(), 1) << c.name;
    }

    // A text handed over as a string is checked as it is.
    juce::String why;
    // Unlike read, parse does not fall back to Windows-1252. The string built from the non-strict
    // bytes is refused as not UTF-8.
    const char notStrict[] = "<r v=\"\xe7\"/>";
    EXPECT_EQ (BoundedXmlReader::parse (juce::String::fromUTF8 (notStrict, (int) sizeof (notStrict) - 1), &why), nullptr);
    EXPECT_EQ (why, "the text is not UTF-8");
}

TEST (BoundedXmlReader, TellsUtf8FromOtherTextWhereverTheCharacterFalls)
{
    // Plain characters are stepped over several at a time: a character of
    // several bytes, good or bad, must be judged the same after any number
    // of plain ones, and in a file of any length.
    ScratchFolder scratch;

    struct Case { const char* name; const char* bytes; bool isUtf8; };
    const Case cases[] = {
        { "two bytes", "\xc3\xa9", true },
        { "four bytes", "\xf0\x9f\x8e\xa5", true },
        { "a lead byte before a quote", "\xe7", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "an overlong slash", "\xc0\xaf", false },
        { "beyond the last code point", "\xf4\x90\x80\x80", false },
        { "a lone continuation byte", "\x80", false },
    };

    for (auto& c : cases)
    {
        // Puts 0 to 17 plain bytes before the character, so it lands at each of 18 offsets and the
        // file's length changes with it.
        for (int plain = 0; plain <= 17; ++plain)
        {
            auto value = std::string ((size_t) plain, 'a') + c.bytes;
            auto text = "<r v=\"" + value + "\"><s/></r>";
            auto file = scratch.folder.getChildFile ("bytes.xml");
            file.replaceWithData (text.data(), text.size());

            juce::String expected;

            // Valid sequences are expected decoded as UTF-8. Otherwise every byte, the plain ones
            // included, maps through Windows-1252 on its own.
            if (c.isUtf8)
                expected = juce::String::fromUTF8 (value.data(), (int) value.size());
            else
                for (auto byte : value)
                    expected += juce::String::charToString (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage ((juce::uint8) byte));

            juce::String why;
            auto root = BoundedXmlReader::read (file, &why);
            ASSERT_NE (root, nullptr) << c.name << " after " << plain << ": " << why;
            EXPECT_EQ (root->getStringAttribute ("v"), expected) << c.name << " after " << plain;
            EXPECT_EQ (root->getNumChildElements(), 1) << c.name << " after " << plain;
        }
    }
}

TEST (BoundedXmlReader, ReadsEveryPastFuzzFindingWithoutHarm)
{
    // Inputs that once crashed, over-read or hung a reader. Each must come
    // back, read or refused; the sanitizer builds also see any stray access.
    const auto findings = juce::File (KORV_FUZZ_FINDINGS_DIR).findChildFiles (juce::File::findFiles, false);
    // An empty or misplaced findings folder would otherwise let this test pass without reading
    // anything.
    ASSERT_FALSE (findings.isEmpty());

    for (const auto& finding : findings)
    {
        juce::String why;
        auto root = BoundedXmlReader::read (finding, &why);
        // Each finding must give either a tree or a reason; a null result without a reason fails.
        EXPECT_TRUE (root != nullptr || why.isNotEmpty()) << finding.getFileName();
    }
}
