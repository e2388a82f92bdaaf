// The setup reader reads a flat document instead of a tree of XmlElements.
// These tests run it beside the XmlElement reader it replaced, over every
// setup the tests and the fuzzer know and over generated and damaged ones:
// both must accept and refuse the same files and read the same screens, down
// to the bits of every number.

#include "resolume/ArenaSetupReader.h"

#include "support/XmlElementArenaSetupReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Each test that writes files holds one of these: the constructor makes a new folder in the
    // home directory, and the destructor deletes it with everything in it. The destructor also
    // runs when an ASSERT returns early from the test body.
    struct ScratchFolder
    {
        ScratchFolder()  { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // Every call writes setup.xml, so each round replaces the file the round before wrote.
        juce::File write (const juce::String& text) const
        {
            auto file = folder.getChildFile ("setup.xml");
            file.replaceWithText (text);
            return file;
        }

        // getNonexistentChildFile picks a name not yet taken, so a folder that already exists is
        // never reused or deleted by the destructor.
        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getNonexistentChildFile ("arena-agreement", {}, false);
    };

    // Every float of the path with its element type, so -0 and 0 differ too.
    std::vector<float> spelledOut (const juce::Path& path)
    {
        // The first value is the winding rule as 1 or 0. Each element then adds seven floats: its
        // type, then all three coordinate pairs, whether the element uses them or not. A moveTo
        // followed by a close gives 1 + 7 + 7 = 15 floats.
        std::vector<float> values { path.isUsingNonZeroWinding() ? 1.0f : 0.0f };
        juce::Path::Iterator i (path);

        while (i.next())
            values.insert (values.end(), { (float) i.elementType, i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 });

        return values;
    }

    bool same (const juce::Path& a, const juce::Path& b)
    {
        auto x = spelledOut (a), y = spelledOut (b);
        // Sizes are compared first, so memcmp never reads past the shorter vector. memcmp then
        // compares bits, whereas == would call 0 and -0 equal and any NaN unequal to itself.
        return x.size() == y.size() && std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) == 0;
    }

    // Also bitwise: -0.0f and 0.0f differ here, and two NaNs agree only when their bits do.
    bool same (float a, float b)    { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    // Returns the name of the first field that differs, in the order checked here, or an empty
    // string when all agree. Only a name difference shows both values.
    juce::String describeDifference (const ArenaSliceRecord& a, const ArenaSliceRecord& b)
    {
        if (a.name != b.name)                           return "name " + a.name + " / " + b.name;
        if (a.uniqueId != b.uniqueId)                   return "uniqueId";
        if (a.enabled != b.enabled)                     return "enabled";
        if (a.flip != b.flip)                           return "flip";
        if (a.fixture != b.fixture)                     return "fixture";
        if (! same (a.inputRect, b.inputRect))          return "inputRect";
        if (! same (a.inputOrientation, b.inputOrientation))  return "inputOrientation";
        if (! same (a.inputShape, b.inputShape))        return "inputShape";
        if (! same (a.outputShape, b.outputShape))      return "outputShape";
        if (! same (a.outputOrientation, b.outputOrientation)) return "outputOrientation";
        return {};
    }

    // Empty when both readers read the same from the file.
    juce::String describeDifference (const juce::File& file)
    {
        auto flat = readArenaSetup (file);
        auto tree = xmlElementReference::readArenaSetup (file);

        // wasRead is checked first. When both readers refuse a file, size and screens are still
        // compared, so both must fall back to the same defaults.
        if (flat.wasRead != tree.wasRead)                   return tree.wasRead ? "only the tree reads it" : "only the flat reader reads it";
        if (flat.size.width != tree.size.width || flat.size.height != tree.size.height)  return "composition size";
        if (flat.screens.size() != tree.screens.size())     return "number of screens";

        // Looping to the tree's count is enough because the counts were found equal just above.
        // The first difference found ends the search.
        for (int s = 0; s < tree.screens.size(); ++s)
        {
            auto& a = flat.screens.getReference (s);
            auto& b = tree.screens.getReference (s);
            auto where = "screen " + juce::String (s) + ": ";

            if (a.uniqueId != b.uniqueId || a.name != b.name || a.visible != b.visible || a.width != b.width || a.height != b.height)
                return where + "its own values";

            if (a.slices.size() != b.slices.size())
                return where + "number of slices";

            for (int i = 0; i < b.slices.size(); ++i)
            {
                auto difference = describeDifference (a.slices.getReference (i), b.slices.getReference (i));

                if (difference.isNotEmpty())
                    return where + "slice " + juce::String (i) + ": " + difference;
            }
        }

        return {};
    }

    // Each folder is searched recursively. Fixtures and examples give only their .xml files. The
    // fuzz findings folder, and the FuzzArenaSetup corpus beside it, give every file whatever its
    // name.
    juce::Array<juce::File> knownSetups()
    {
        juce::Array<juce::File> files;
        auto add = [&files] (const juce::File& folder, const char* pattern)
        {
            files.addArray (folder.findChildFiles (juce::File::findFiles, true, pattern));
        };

        add (juce::File (KORV_TEST_FIXTURES_DIR), "*.xml");
        add (juce::File (KORV_EXAMPLES_DIR), "*.xml");
        add (juce::File (KORV_FUZZ_FINDINGS_DIR), "*");
        add (juce::File (KORV_FUZZ_FINDINGS_DIR).getSiblingFile ("corpus").getChildFile ("FuzzArenaSetup"), "*");
        return files;
    }

    // A setup with every kind of layer and parameter the reader looks at,
    // written with the quirks Arena's files and hand-edited files have: tags
    // in other letter cases, entities, odd numbers, comments and text between
    // elements.
    juce::String generatedSetup (juce::Random& random, int screens, int slices)
    {
        // Besides plain values, number() picks negative zero, exponents that overflow a float,
        // inf, nan, leading signs and spaces, trailing text, character references and text that is
        // no number.
        const char* const numbers[] = { "0", "-0", "1.5", "-2.25", "1e3", "+7", " 8", "1e40", "-1e40", "inf", "nan", "12345678901234567890.5",
                                        "&#49;&#48;.5", "3.", ".5", "abc", "1e-50", "2000000", "-999999.9", "4.2" };
        // ids mixes values beyond 64 bits, an empty string and values with trailing text. It feeds
        // ids, Hidden, Enabled, Flip and the device size.
        const char* const ids[] = { "1", "-1", "99999999999999999999", "-99999999999999999999", "&#x35;", " 42x", "", "+3" };
        auto number = [&] { return juce::String (numbers[random.nextInt ((int) std::size (numbers))]); };
        auto id = [&] { return juce::String (ids[random.nextInt ((int) std::size (ids))]); };
        // One tag in eight comes out upper-case.
        auto tag = [&] (juce::String name) { return random.nextInt (8) == 0 ? name.toUpperCase() : name; };
        auto point = [&] (const char* t) { return "<" + tag (t) + " x=\"" + number() + "\" y=\"" + number() + "\"/>"; };
        auto points = [&] (const char* t, int n)
        {
            juce::String text;

            for (int i = 0; i < n; ++i)
                text << point (t) << (random.nextInt (6) == 0 ? "<!-- c --> text &amp; " : "");

            return text;
        };

        juce::String out;
        // The width comes from id() and the height from number(), so the composition size meets
        // both integer-like and float-like text.
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Gen\">\n<" << tag ("ScreenSetup") << ">\n"
            << "<CurrentCompositionTextureSize width=\"" << id() << "\" height=\"" << number() << "\"/>\n<screens>\n";

        for (int s = 0; s < screens; ++s)
        {
            auto screenTag = random.nextBool() ? juce::String ("Screen") : juce::String ("DmxScreen");
            // The name mixes entities with a character reference above U+FFFF. Hidden appears
            // twice, the second time with its name partly spelled as a character reference, so
            // both readers must agree on which one counts.
            out << "<" << tag (screenTag) << " name=\"Screen &amp; &#x1F600; " << s << "\" uniqueId=\"" << id() << "\">\n"
                << "<Params name=\"Params\"><Param name=\"Hidden\" value=\"" << id() << "\"/><Param name=\"H&#105;dden\" value=\"" << id() << "\"/></Params>\n"
                << "<layers>\n";

            for (int i = 0; i < slices; ++i)
            {
                const char* const layerTags[] = { "Slice", "Polygon", "DmxSlice", "Other" };
                auto layerTag = tag (layerTags[random.nextInt (4)]);
                // One layer in five has a Name without a value, and one in three an Enabled
                // without one. InputRect gets 0 to 5 points; OutputRect always gets four, with an
                // orientation half the time.
                out << "<" << layerTag << " uniqueId=\"" << id() << "\">"
                    << "<Params name=\"Common\"><Param name=\"Name\"" << (random.nextInt (5) == 0 ? "" : " value=\"S &lt;" + juce::String (i) + "&gt;\"") << "/>"
                    << "<Param name=\"Enabled\"" << (random.nextInt (3) == 0 ? "" : " value=\"" + id() + "\"") << "/></Params>"
                    << "<Params name=\"Output\"><Param name=\"Flip\" value=\"" << id() << "\"/></Params>"
                    << "<Params name=\"Input\"><Param name=\"Fixture\" value=\"Fix &quot;" << i << "&quot;\"/></Params>"
                    << "<" << tag ("InputRect") << " orientation=\"" << number() << "\">" << points ("v", random.nextInt (6)) << "</InputRect>"
                    << "<OutputRect" << (random.nextBool() ? " orientation=\"" + number() + "\"" : juce::String()) << ">" << points ("v", 4) << "</OutputRect>";

                // Half the layers get a mask in bezier or linear point mode. Its points may be 'w'
                // elements followed by 'v' ones.
                if (random.nextBool())
                    out << "<SliceMask><ShapeObject><Params><ParamChoice name=\"Point Mode\" value=\""
                        << (random.nextBool() ? "PM_BEZIER" : "PM_LINEAR") << "\"/></Params><Shape><Contour><points>"
                        << points (random.nextBool() ? "v" : "w", random.nextInt (10)) << points ("v", random.nextInt (4))
                        << "</points></Contour></Shape></ShapeObject></SliceMask>";

                if (random.nextInt (3) == 0)
                    out << "<InputContour><points>" << points ("v", random.nextInt (5)) << "</points></InputContour>";

                // InputContour and OutputContour each appear in about one layer of three; the
                // output contour uses 'p' elements.
                if (random.nextInt (3) == 0)
                    out << "<OutputContour><points>" << points ("p", random.nextInt (5)) << "</points></OutputContour>";

                out << "</" << layerTag << ">\n";
            }

            // One screen in four has an empty OutputDevice, leaving no device size to read.
            out << "</layers>\n<OutputDevice>" << (random.nextInt (4) == 0 ? "" : "<OutputDeviceVirtual width=\"" + id() + "\" height=\"" + id() + "\"/>")
                << "</OutputDevice>\n</" << screenTag << ">\n";
        }

        out << "</screens>\n</ScreenSetup>\n</XmlState>\n";
        return out;
    }
}

TEST (ArenaSetupReaderAgreement, ReadsEveryKnownSetupAsTheXmlElementReaderDid)
{
    auto files = knownSetups();
    // Requiring more than ten files keeps missing or empty folders from letting the loop pass
    // while checking nothing.
    ASSERT_GT (files.size(), 10);

    for (auto& file : files)
        EXPECT_EQ (describeDifference (file), "") << file.getFullPathName();
}

TEST (ArenaSetupReaderAgreement, ReadsGeneratedSetupsAsTheXmlElementReaderDid)
{
    ScratchFolder scratch;
    // A fixed seed gives the same 60 setups on every run. A failure prints the whole text.
    juce::Random random (14);

    for (int round = 0; round < 60; ++round)
    {
        auto text = generatedSetup (random, 1 + random.nextInt (4), random.nextInt (12));
        auto file = scratch.write (text);
        // The tree reader must accept every generated setup, so each round compares screens and
        // slices rather than two refusals.
        ASSERT_TRUE (xmlElementReference::readArenaSetup (file).wasRead) << text;
        ASSERT_EQ (describeDifference (file), "") << text;
    }
}

TEST (ArenaSetupReaderAgreement, ReadsDamagedSetupsAsTheXmlElementReaderDid)
{
    // Damage made of what markup is made of: most results are refused by
    // both, the rest must read the same.
    ScratchFolder scratch;
    juce::Random random (41);
    // Characters that markup is built from. The sizeof - 1 below leaves out the terminating null,
    // so it is never inserted.
    const char alphabet[] = "<>/=\"'&#;x! -.e1vV";
    int read = 0;

    for (int round = 0; round < 400; ++round)
    {
        auto text = generatedSetup (random, 1, 3);

        // One or two edits. With edits = 2, the test --edits >= 0 passes at 1 and 0 and fails at
        // -1.
        for (int edits = 1 + random.nextInt (2); --edits >= 0;)
        {
            auto at = random.nextInt (text.length());
            auto c = juce::String::charToString ((juce::juce_wchar) alphabet[random.nextInt ((int) sizeof (alphabet) - 1)]);
            // Half the edits insert the character at the position; the other half replace the
            // character there.
            text = random.nextBool() ? text.substring (0, at) + c + text.substring (at) : text.substring (0, at) + c + text.substring (at + 1);
        }

        auto file = scratch.write (text);
        // Counts the damaged setups the tree reader still accepts. The check below needs more than
        // 40 of the 400, so agreement is also tested on files that read.
        read += xmlElementReference::readArenaSetup (file).wasRead ? 1 : 0;
        ASSERT_EQ (describeDifference (file), "") << text;
    }

    EXPECT_GT (read, 40);
}

TEST (ArenaSetupReaderAgreement, FindsThePresetTheXmlElementReaderFound)
{
    ScratchFolder scratch;
    // Only AdvancedOutput.xml is written; the preset it names never exists. So this compares the
    // path findScreenSetupFile builds from the name.
    auto arena = scratch.folder.getChildFile ("Arena");
    auto advancedOutput = arena.getChildFile ("Preferences/AdvancedOutput.xml");
    advancedOutput.getParentDirectory().createDirectory();

    // The roots hold an entity, a duplicated attribute, character references, and the attribute in
    // two letter cases with a padded value. Whatever name the tree reader takes, the flat finder
    // must build its path from that same name.
    const char* const roots[] = { "<AdvancedOutput presetFile=\"Show &amp; Tell\"/>", "<x presetFile='a' presetFile='b'/>",
                                  "<x presetFile=\"&#x41;&#66;\"/>", "<X PRESETFILE=\"a\" presetFile=\" b \"/>" };

    for (auto* root : roots)
    {
        advancedOutput.replaceWithText (root);
        auto name = xmlElementReference::readPresetName (advancedOutput);
        ASSERT_TRUE (name.isNotEmpty()) << root;
        EXPECT_EQ (findScreenSetupFile (arena), arena.getChildFile ("Presets/Advanced Output/" + name + ".xml")) << root;
    }
}
