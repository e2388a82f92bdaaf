#include "platform/BoundedXmlReader.h"
#include "platform/FlatXmlValueTree.h"

#include <gtest/gtest.h>

using platform::BoundedXmlReader;
using platform::FlatXmlValueTree;

namespace
{
    // The tree as the framework writes it to a stream: every property in
    // order, duplicates included, each with its name, its kind of value
    // (string, binary data...) and its value, then the children. Equal
    // streams mean equal trees, which isEquivalentTo alone does not prove:
    // it would pass another order, a dropped duplicate or a string where
    // binary data belongs.
    juce::MemoryBlock streamOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream stream (block, false);
        tree.writeToStream (stream);
        stream.flush();
        return block;
    }

    juce::String describeDifference (const juce::ValueTree& expected, const juce::ValueTree& actual)
    {
        if (expected.isValid() != actual.isValid())
            return "only one tree is valid";

        if (! expected.isEquivalentTo (actual))
            return "isEquivalentTo says they differ:\n" + expected.toXmlString() + "\n" + actual.toXmlString();

        if (streamOf (expected) != streamOf (actual))
            return "their properties differ in order, kind or number:\n" + expected.toXmlString() + "\n" + actual.toXmlString();

        return {};
    }

    // What fromXml makes of the XmlElement tree against what FlatXmlValueTree
    // makes of the flat document, for one text; both refuse the same texts.
    juce::String describeDifference (const juce::String& text)
    {
        auto tree = BoundedXmlReader::parse (text);
        auto flat = BoundedXmlReader::parseFlat (text);

        if ((tree == nullptr) != (flat == nullptr))
            return "only one reader accepts the text";

        if (tree == nullptr)
            return {};

        return describeDifference (juce::ValueTree::fromXml (*tree), FlatXmlValueTree::fromXml (flat->getDocumentElement()));
    }

    juce::String describeDifference (const juce::File& file)
    {
        auto tree = BoundedXmlReader::read (file);
        auto flat = BoundedXmlReader::readFlat (file);

        if ((tree == nullptr) != (flat == nullptr))
            return "only one reader accepts the file";

        if (tree == nullptr)
            return {};

        return describeDifference (juce::ValueTree::fromXml (*tree), FlatXmlValueTree::fromXml (flat->getDocumentElement()));
    }

    juce::Array<juce::File> filesUnder (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*");
    }

    // A document much like a saved show, with what documents rarely hold:
    // binary data, names given twice, text, entities and odd characters.
    juce::String generatedDocument (juce::Random& random)
    {
        const char* const names[] = { "name", "uniqueId", "x", "y", "base64:data", "base64:x", "base64:", "version", "a-b.c", "ns:v" };
        const char* const values[] = { "1.5", "", "Look 1", "&amp;&lt;&gt;&quot;&apos;", "&#x1F600;&#233;", "AAEC", "3.AAEC",
                                       "0.", "12.not base64!", "5.SGVsbG8", "é ü", " spaced ", "-0", "\t\n" };

        std::function<juce::String (int)> element = [&] (int depth)
        {
            juce::String tag = depth == 0 ? "Korvantis" : juce::String ("e") + juce::String (random.nextInt (4));
            juce::String text = "<" + tag;

            for (int n = random.nextInt (5); --n >= 0;)
                text << " " << names[random.nextInt ((int) std::size (names))] << "=\""
                     << values[random.nextInt ((int) std::size (values))] << "\"";

            if (depth > 4 || random.nextInt (3) == 0)
                return text + "/>";

            text << ">";

            for (int n = random.nextInt (4); --n >= 0;)
                text << (random.nextInt (4) == 0 ? "some text &amp; more" : "\n  ") << element (depth + 1);

            return text + "</" + tag + ">";
        };

        return element (0);
    }
}

TEST (FlatXmlValueTree, MakesWhatFromXmlMakesOfChosenTexts)
{
    const char* const texts[] = {
        "<Korvantis version=\"1.5.3\">\r\n  <looks>\r\n    <look name=\"Look 1\"/>\r\n  </looks>\r\n</Korvantis>\r\n",
        // The second of a name is kept too, in its place.
        "<r a=\"1\" b=\"2\" a=\"3\"/>",
        // Binary data under the name without the prefix; an undecodable value stays a string.
        "<r base64:d=\"3.AAEC\" base64:e=\"nonsense\" base64:f=\"0.\"/>",
        // A decoded name meeting a plain one.
        "<r x=\"1\" base64:x=\"2.AAE\"/>",
        "<r base64:=\"2.AAE\"/>",
        "<r><a base64:x='2.AAE' x=\"it's\" y='say \"hi\"'/></r>",
        // Text is dropped, the elements around it kept.
        "<r>text<a/>more &amp; more<b v=\"&#x41;&lt;\"/><![CDATA[<c/>]]></r>",
        "<r><a><b><c d=\"&#x1F600;\"/></b></a><e/></r>",
        "<Korvantis v=\"\" w=\" \"/>",
    };

    for (auto* text : texts)
        EXPECT_EQ (describeDifference (juce::String::fromUTF8 (text)), "") << text;
}

TEST (FlatXmlValueTree, MakesWhatFromXmlMakesOfEveryKnownFile)
{
    juce::Array<juce::File> files;
    files.addArray (filesUnder (juce::File (KORV_TEST_FIXTURES_DIR)));
    files.addArray (filesUnder (juce::File (KORV_EXAMPLES_DIR)));
    files.addArray (filesUnder (juce::File (KORV_FUZZ_FINDINGS_DIR)));
    files.addArray (filesUnder (juce::File (KORV_FUZZ_FINDINGS_DIR).getSiblingFile ("corpus")));

    int documents = 0;

    for (auto& file : files)
    {
        EXPECT_EQ (describeDifference (file), "") << file.getFullPathName();
        documents += file.hasFileExtension (".korv") && BoundedXmlReader::readFlat (file) != nullptr ? 1 : 0;
    }

    // The fixtures' documents were found and read.
    EXPECT_GT (documents, 0);
}

TEST (FlatXmlValueTree, MakesWhatFromXmlMakesOfGeneratedAndDamagedDocuments)
{
    juce::Random random (2048);
    const char alphabet[] = "<>/=\"'&#;xX!?-:.[] \t\n1aAbe64";

    for (int round = 0; round < 1500; ++round)
    {
        auto text = generatedDocument (random);
        ASSERT_EQ (describeDifference (text), "") << text;

        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            auto at = random.nextInt (text.length());
            auto c = juce::String::charToString ((juce::juce_wchar) alphabet[random.nextInt ((int) sizeof (alphabet) - 1)]);
            text = text.substring (0, at) + (random.nextBool() ? c : juce::String()) + text.substring (at + 1);
        }

        ASSERT_EQ (describeDifference (text), "") << text;
    }
}

TEST (FlatXmlValueTree, NoElementGivesAnInvalidTree)
{
    EXPECT_FALSE (FlatXmlValueTree::fromXml ({}).isValid());
}
