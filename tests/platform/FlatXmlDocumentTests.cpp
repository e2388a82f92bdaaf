/*
 * Tests the flat document that BoundedXmlReader builds against the XmlElement tree it builds from
 * the same text or file. Most checks go through flatXmlComparison::describeDifference, which
 * returns an empty string when both readers refuse the input or both read the same elements and
 * attributes. The texts come from a chosen list, from random damage to one sample, and from files
 * written in several encodings. Separate checks cover how attribute values are read as numbers,
 * including very large exponents, and how missing elements and attributes behave.
 */
#include "platform/BoundedXmlReader.h"

#include "support/FlatXmlComparison.h"

#include <gtest/gtest.h>

using platform::BoundedXmlReader;

namespace
{
    // Owns a fresh folder under the home directory for the life of one test and deletes it, with
    // everything written into it, on destruction.
    struct ScratchFolder
    {
        ScratchFolder()  { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // Writes the bytes to a child file of the folder, replacing any earlier file of that name,
        // and returns that file.
        juce::File write (const juce::String& name, const void* data, size_t size) const
        {
            auto file = folder.getChildFile (name);
            file.replaceWithData (data, size);
            return file;
        }

        // getNonexistentChildFile picks a name that is not yet taken, so the recursive delete in
        // the destructor only removes what this object created.
        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getNonexistentChildFile ("flat-xml", {}, false);
    };

    // A text with most of what the structure check has to step over.
    const char* const sample =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a <b> -->\n"
        "<XmlState name=\"S &amp; T\" a='1' a=\"2\">\n"
        "  <ScreenSetup><screens>\n"
        "    <Screen name=\"&#x41;&#66;&lt;&GT;&quot;&apos;\" uniqueId=\"-12\"><?pi x?>\n"
        "      <layers><Slice uniqueId=\"7\"><InputRect orientation=\"0.5\"><v x=\"1.5\" y=\"-2e3\"/>"
        "<V x = '3' y\t=\"4\"/></InputRect></Slice><![CDATA[<x/>]]>text &amp; more"
        "<Polygon-1._:x k=\"&#x1F600;\"/></layers></screen>\n"
        "  </screens></ScreenSetup>\n</XmlState>\n";
}

TEST (FlatXmlDocument, HoldsTheElementsAndAttributesTheTreeHolds)
{
    // Each text either parses to the same elements in both, or is refused by
    // both: the flat document is built by the structure check's own walk, and
    // nothing the check lets through may read differently.
    const char* const texts[] = {
        sample,
        "<Korvantis version=\"1.5.3\">\r\n  <looks>\r\n    <look name=\"Look 1\"/>\r\n  </looks>\r\n</Korvantis>\r\n",
        "<r a='<b><b>' b=\"it's > 'x'\"><![CDATA[<c><c>]]><d/></r>",
        "<r v=\"&amp;&AMP;&lt;&#60;&#x3C;&#xD800;&#x10FFFF;&#1114111;\">&gt;</r>",
        "<r><Screen></screen ></r >",
        "<r/><<<&bad; \"",
        "<r a=\"\" b='' c=\"&#32;\" d=\" 5 \"/>",
        "<r><a/>x<?p?><b/><?q?>  <!-- c --> <?r?></r>",
        "<r><?p?></r>",
        "<r><?p?><![CDATA[x]]></r>",
        "<r><?p?> <!x></r>",
        "<r><a><b><c/></b><d/></a><e/></r>",
        "<r\n\ta\n=\n'1'\n/>",
        // Refused by both.
        "", "hello", "<r>", "<r><a></b></r>", "<r a=b/>", "<r><?pi?>text</r>", "<r v=\"&nbsp;\"/>",
        "<!DOCTYPE r><r/>", "<r>&#0;</r>", "<r><a/ ></r>", "<r a=\"1/>", "< r/>", "<r><!-- </r>",
    };

    // An empty result means both readers agree on the text, whether that is the same content or
    // both refusing it.
    for (auto* text : texts)
        EXPECT_EQ (flatXmlComparison::describeDifference (text), "") << text;
}

TEST (FlatXmlDocument, AgreesWithTheTreeOnDamagedTexts)
{
    // Random damage to the sample, with the characters markup is made of:
    // most results are refused, the rest must read the same in both.
    const char alphabet[] = "<>/=\"'&#;xX!?-[]CDATA \t\n1.e+aAmplt";
    // The fixed seed repeats the same 4000 damaged texts on every run, so a failing text can be
    // reproduced from the printed output.
    juce::Random random (1414);
    int accepted = 0;

    for (int round = 0; round < 4000; ++round)
    {
        juce::String text (sample);

        // Each round makes between one and three edits to a fresh copy of the sample.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            auto at = random.nextInt (text.length());
            // sizeof minus one leaves the closing NUL of alphabet out of the draw.
            auto c = juce::String::charToString ((juce::juce_wchar) alphabet[random.nextInt ((int) sizeof (alphabet) - 1)]);

            // Edits are chosen evenly among inserting a character before the position, deleting
            // the character at the position, and replacing it.
            switch (random.nextInt (3))
            {
                case 0:  text = text.substring (0, at) + c + text.substring (at); break;
                case 1:  text = text.substring (0, at) + text.substring (at + 1); break;
                default: text = text.substring (0, at) + c + text.substring (at + 1); break;
            }
        }

        // Only texts the tree reader accepts are counted, since the comparison below has already
        // made sure the flat reader accepts exactly the same ones.
        accepted += BoundedXmlReader::parse (text) != nullptr ? 1 : 0;
        ASSERT_EQ (flatXmlComparison::describeDifference (text), "") << text;
    }

    // Enough of them stay readable for the comparison to mean something.
    EXPECT_GT (accepted, 400);
}

TEST (FlatXmlDocument, ReadsNumbersExactlyAsTheFrameworkDoes)
{
    std::vector<juce::String> numbers = {
        "0", "-0", "-0.0", "+0", "0.0", "00", "-00.000", "5", "+5", "-5", " 5", "5 ", "\t-5", "5x", "1.5", ".5", "5.", ".", "-", "+",
        "-.5", "1e5", "1E-5", "1e", "1e+", "1e-", "2.5e3", "1e400", "-1e400", "1e-400", "inf", "-INF", "Infinity", "nan", "-NaN", "n",
        "0.1", "0.2", "0.3", "3.14159265358979", "1.0000000000000002", "9007199254740993", "123456789012345678",
        "12345678901234567", "1234567890123456789012", "0.000000000000000000001", "00000000000000000001.5",
        "1.2.3", "abc", "1_000", "--1", "+-1", "1,5", "340282346638528859811704183484516925440", "3.4028236e38",
        "-3.4028236e38", "1.17549435e-38", "4.9406564584124654e-324", "&#49;.5", "-&#x31;e2", "1&amp;2",
    };

    juce::Random random (2048);

    for (int i = 0; i < 3000; ++i)
    {
        juce::String digits;

        // Each number has 1 to 22 digits. Each digit is zero with a chance of 2/10 + 8/10 × 1/10 =
        // 28%, which produces leading and trailing zeros.
        for (int n = 1 + random.nextInt (22); --n >= 0;)
            digits << (random.nextInt (10) < 2 ? juce::String ("0") : juce::String (random.nextInt (10)));

        // The point position runs from 0 to length + 1. Any position up to the length inserts a
        // '.', so ".5" and "5." both occur, and length + 1 leaves an integer.
        auto point = random.nextInt (digits.length() + 2);

        if (point <= digits.length())
            digits = digits.substring (0, point) + "." + digits.substring (point);

        // About half of the generated numbers get a leading minus sign.
        numbers.push_back ((random.nextBool() ? "-" : "") + digits);
    }

    for (auto& number : numbers)
    {
        // Each number is placed in an attribute, so entities such as "&#49;" in the list are
        // expanded before the number is read.
        auto document = BoundedXmlReader::parseFlat ("<r v=\"" + number + "\"/>");
        ASSERT_NE (document, nullptr) << number;
        auto attribute = document->getDocumentElement().findAttribute ("v");
        // The expected value is the framework's own reading of the attribute after unescaping, and
        // the flat reader's getDoubleValue must match it bit for bit.
        auto expected = attribute.getValue().getDoubleValue();
        EXPECT_TRUE (flatXmlComparison::sameBits (attribute.getDoubleValue(), expected))
            << number << " reads as " << attribute.getDoubleValue() << ", not " << expected;
    }
}

TEST (FlatXmlDocument, ExponentsBeyondAnIntReadAsBeyondADoublesRange)
{
    // The framework's reading overflows an int on these; an exponent of ten
    // digits or more is beyond any double's range either way.
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* text; double number; };
    const Case cases[] = {
        { "1e99999999999", inf }, { "-1e+99999999999", -inf }, { "1e-99999999999", 0.0 }, { "-1e-99999999999", -0.0 },
        { "0e99999999999", inf }, { "28e289000000891532894984237598", inf }, { " 2.5E-00000000000000000000000000003", 0.0025 },
        { "2e0000000000000000003", 2000.0 }, { "1e999999999", inf }, { "1e-999999999", 0.0 }, { "7e1x", 70.0 },
    };

    for (auto& c : cases)
    {
        // "w" carries the same number followed by an escaped space. Its value therefore ends in a
        // character that is not part of the number, and it must still read as the same double.
        auto document = BoundedXmlReader::parseFlat ("<r v=\"" + juce::String (c.text) + "\" w=\"" + juce::String (c.text) + "&#32;\"/>");
        ASSERT_NE (document, nullptr) << c.text;
        auto root = document->getDocumentElement();

        // readDouble is also called directly on the raw text, without going through a document.
        // For example, " 2.5E-000...3" gives 2.5 × 10⁻³ = 0.0025, because leading zeros do not
        // make an exponent large. "0e99999999999" is expected to give infinity even though its
        // digits are zero.
        EXPECT_TRUE (flatXmlComparison::sameBits (platform::FlatXmlDocument::readDouble (juce::CharPointer_UTF8 (c.text)), c.number)) << c.text;
        EXPECT_TRUE (flatXmlComparison::sameBits (root.findAttribute ("v").getDoubleValue(), c.number)) << c.text;
        EXPECT_TRUE (flatXmlComparison::sameBits (root.findAttribute ("w").getDoubleValue(), c.number)) << c.text;
    }
}

TEST (FlatXmlDocument, ReadsFilesInEveryEncodingAsTheTreeDoes)
{
    ScratchFolder scratch;
    const auto text = juce::String::fromUTF8 ("<r name=\"Caf\xc3\xa9 \xe2\x82\xac\"><s v=\"&#233;\"/></r>");

    // Writes a byte-order mark and then each UTF-16 code unit of the text in the chosen byte
    // order. A single short per character is enough only while every character lies in the Basic
    // Multilingual Plane.
    auto utf16 = [&] (bool bigEndian)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
        out.writeByte ((char) (bigEndian ? 0xff : 0xfe));

        for (auto c : text)
        {
            if (bigEndian)
                out.writeShortBigEndian ((short) c);
            else
                out.writeShort ((short) c);
        }

        return out.getMemoryBlock();
    };

    auto bytesOf = [] (const char* s, size_t size) { return juce::MemoryBlock (s, size); };
    // Subtracting one from sizeof drops only the literal's closing NUL, so the zero byte embedded
    // in the text stays in the file.
    const char withNul[] = "<r a=\"1\"/>\0<broken";
    const char insideRoot[] = "<r a=\"1\">\0</r>";
    const char windows1252[] = "<r name=\"Caf\xe9 \x80\"/>";
    // Bytes the framework's test takes for UTF-8 although a lead byte is
    // followed by plain characters, which its parser would step over: read
    // as Windows-1252 like any other text that is not UTF-8.
    const char leadThenPlain[] = "<r><!-- \xe7on --><a v=\"\xe7\" w=\"1\"/><b/></r>";
    const char leadInValue[] = "<r><a v=\"x\xe7\"/><b w=\"2\"/></r>";
    const char leadInTag[] = "<r><a\xe7" "b x=\"1\"/></r>";
    // The three-byte UTF-8 byte-order mark, followed by the same UTF-8 text as the first case.
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "UTF-8", bytesOf (text.toRawUTF8(), text.getNumBytesAsUTF8()) },
        { "UTF-8 with a byte-order mark", withMark },
        { "UTF-16 little-endian", utf16 (false) },
        { "UTF-16 big-endian", utf16 (true) },
        { "not UTF-8: read as Windows-1252", bytesOf (windows1252, sizeof (windows1252) - 1) },
        { "a lead byte followed by plain characters", bytesOf (leadThenPlain, sizeof (leadThenPlain) - 1) },
        { "a lead byte before a value's closing quote", bytesOf (leadInValue, sizeof (leadInValue) - 1) },
        { "a lead byte inside a tag name", bytesOf (leadInTag, sizeof (leadInTag) - 1) },
        { "two bytes of a broken character", bytesOf ("\xd2\xc0", 2) },
        { "a zero byte after the root", bytesOf (withNul, sizeof (withNul) - 1) },
        { "a zero byte inside the root", bytesOf (insideRoot, sizeof (insideRoot) - 1) },
        { "two bytes", bytesOf ("<r", 2) },
        { "one byte", bytesOf ("<", 1) },
        { "empty", bytesOf ("", 0) },
    };

    // Every case overwrites the same case.xml, and both readers must accept or refuse exactly the
    // same bytes.
    for (auto& c : cases)
    {
        auto file = scratch.write ("case.xml", c.bytes.getData(), c.bytes.getSize());
        auto tree = BoundedXmlReader::read (file);
        auto flat = BoundedXmlReader::readFlat (file);

        // ASSERT stops the test here, so flat is never dereferenced when only the tree was read.
        ASSERT_EQ (tree == nullptr, flat == nullptr) << c.name;

        if (tree != nullptr)
        {
            EXPECT_EQ (flatXmlComparison::describeDifference (*tree, flat->getDocumentElement()), "") << c.name;
        }
    }

    // The lone lead byte in a value makes the whole file read as Windows-1252. That byte then
    // becomes one character, and it comes back as two UTF-8 bytes in the attribute's value.
    auto file = scratch.write ("lead.xml", leadInValue, sizeof (leadInValue) - 1);
    auto flat = BoundedXmlReader::readFlat (file);
    ASSERT_NE (flat, nullptr);
    EXPECT_EQ (flat->getDocumentElement().getFirstChildElement().getStringAttribute ("v"), juce::String::fromUTF8 ("x\xc3\xa7"));

    juce::String why;
    // A folder is refused, and the reason is written through the optional out-parameter.
    EXPECT_EQ (BoundedXmlReader::readFlat (scratch.folder, &why), nullptr);
    EXPECT_EQ (why, "it is not a regular file");
}

// Absent elements and attributes come back as empty values that test false, and asking them for a
// string attribute returns the given default.
TEST (FlatXmlDocument, MissingElementsAndAttributesAreNone)
{
    auto document = BoundedXmlReader::parseFlat ("<r a=\"1\"><b/><c x=\"2\"/></r>");
    ASSERT_NE (document, nullptr);
    auto root = document->getDocumentElement();

    auto b = root.getFirstChildElement();
    EXPECT_EQ (b.getTagName(), "b");
    EXPECT_FALSE (b.getFirstChildElement());
    EXPECT_FALSE (b.findAttribute ("a"));
    EXPECT_EQ (b.getStringAttribute ("a", "d"), "d");
    // Index 0 on an element with no attributes and index -1 on the root both yield an attribute
    // that tests false.
    EXPECT_FALSE (b.getAttribute (0));
    EXPECT_FALSE (root.getAttribute (-1));

    // A default-constructed Element stands for no element: it has no children, no attributes and
    // an empty tag name.
    platform::FlatXmlDocument::Element none;
    EXPECT_FALSE (none.getFirstChildElement());
    EXPECT_EQ (none.getChildElements().begin() != none.getChildElements().end(), false);
    EXPECT_EQ (none.getStringAttribute ("a", "d"), "d");
    EXPECT_EQ (none.getTagName(), "");

    juce::StringArray tags;

    // getTagName returns a value exposing data() and size(), so the name is copied into a
    // juce::String by pointer and length.
    for (auto child : root.getChildElements())
        tags.add (juce::String (child.getTagName().data(), child.getTagName().size()));

    EXPECT_EQ (tags.joinIntoString (","), "b,c");
}
