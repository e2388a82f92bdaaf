/*
 * Tests the Arena setup reader. It checks reading screens, slices and composition size from setup
 * files, and the defaults the reader falls back to on missing, hostile, deeply nested or
 * over-complex input. It also checks finding the setup in use from AdvancedOutput.xml and the
 * preset it names, either directly or from bytes read ahead. Fixtures come from the arena folder
 * of the test fixtures; other inputs are written into a ScratchFolder that each test removes on
 * exit. Paths are compared as text from describe(), and polygon() builds that text for a closed
 * polyline.
 */
#include "resolume/ArenaSetupReader.h"

#include "platform/SystemFolders.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Resolves a name in the arena fixtures folder without checking that the file exists; the
    // does-not-exist.xml cases rely on that.
    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    // A scratch folder that is removed again when the test ends.
    struct ScratchFolder
    {
        // Made in the home directory under a name not yet taken, and removed with its contents by
        // the destructor, also when an ASSERT ends the test early.
        ScratchFolder()  { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // Creates missing parent folders first and returns the file, so case tables can write
        // their inputs inline.
        juce::File write (const juce::String& relativePath, const juce::String& text) const
        {
            auto file = folder.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            return file;
        }

        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getNonexistentChildFile ("arena-reader", {}, false);
    };

    // Every element of the path spelled out: "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z".
    juce::String describe (const juce::Path& path)
    {
        // Comparing text instead of Path objects gives readable failure messages and checks
        // element kinds as well as coordinates.
        juce::StringArray parts;
        juce::Path::Iterator i (path);

        auto point = [] (float x, float y) { return juce::String (x) + " " + juce::String (y); };

        while (i.next())
        {
            switch (i.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: parts.add ("M " + point (i.x1, i.y1)); break;
                case juce::Path::Iterator::lineTo:          parts.add ("L " + point (i.x1, i.y1)); break;
                case juce::Path::Iterator::quadraticTo:     parts.add ("Q " + point (i.x1, i.y1) + " " + point (i.x2, i.y2)); break;
                case juce::Path::Iterator::cubicTo:         parts.add ("C " + point (i.x1, i.y1) + " " + point (i.x2, i.y2) + " " + point (i.x3, i.y3)); break;
                case juce::Path::Iterator::closePath:       parts.add ("Z"); break;
                default: break;
            }
        }

        return parts.joinIntoString (" ");
    }

    // The first point starts the subpath, each later one draws a line to it, and the subpath is
    // closed. So { (0,0), (100,0), (100,50) } gives "M 0 0 L 100 0 L 100 50 Z".
    juce::String polygon (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        bool first = true;

        for (auto p : points)
        {
            if (first)
                path.startNewSubPath (p);
            else
                path.lineTo (p);

            first = false;
        }

        path.closeSubPath();
        return describe (path);
    }
}

//==============================================================================
TEST (ArenaSetupReader, ReadsScreensInDocumentOrderWithTheirDefaults)
{
    auto screens = readArenaScreens (fixture ("screens.xml"));
    ASSERT_EQ (screens.size(), 3);

    // Main's id needs more than 32 bits, which checks that ids are read as 64-bit values.
    struct Expected { const char* name; juce::int64 id; bool visible; int width, height, sliceCount; };
    const Expected expected[] {
        { "Main",      -1234567890123, true,  1920, 1080, 3 },
        { "Backstage", 202,            false, 0,    0,    0 },   // a later "Hidden" 2 wins
        { "Lights",    303,            true,  0,    0,    1 },   // DmxScreen, device without child
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        auto& screen = screens.getReference (i);
        EXPECT_EQ (screen.name, expected[i].name);
        EXPECT_EQ (screen.uniqueId, expected[i].id);
        EXPECT_EQ (screen.visible, expected[i].visible);
        EXPECT_EQ (screen.width, expected[i].width);
        EXPECT_EQ (screen.height, expected[i].height);
        EXPECT_EQ (screen.slices.size(), expected[i].sliceCount);
    }
}

TEST (ArenaSetupReader, ReadsLayerParametersInReverseLayerOrder)
{
    auto screens = readArenaScreens (fixture ("screens.xml"));
    ASSERT_EQ (screens.size(), 3);

    struct Expected { int screen, slice; juce::int64 id; const char* name; bool enabled; int flip; const char* fixture; };
    // Slice indices count from the last layer of each screen in the document. Slice 0 of screen 0
    // is its last layer and slice 2 its first.
    const Expected expected[] {
        { 0, 0, 103, "Pixels", false, 3, "Bar 16" },   // DmxSlice reads its fixture
        { 0, 1, 102, "Slice",  false, 0, "" },         // "Polygon" in any case; "Name" without value; "Enabled" abc
        { 0, 2, 101, "Left",   true,  1, "" },         // "Crop" layer skipped
        { 2, 0, 301, "",       true,  0, "" },         // no "Name"; "Enabled" without value; fixture only for DmxSlice
    };

    for (auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto& slice = screens.getReference (e.screen).slices.getReference (e.slice);
        EXPECT_EQ (slice.uniqueId, e.id);
        EXPECT_EQ (slice.name, e.name);
        EXPECT_EQ (slice.enabled, e.enabled);
        EXPECT_EQ (slice.flip, e.flip);
        EXPECT_EQ (slice.fixture, e.fixture);
    }

    auto& left = screens.getReference (0).slices.getReference (2);
    // Left has a rectangle and no mask. Its outline is therefore the rectangle, and its centre
    // (50, 25) is the middle of the 100 by 50 rectangle.
    EXPECT_EQ (describe (left.inputRect), polygon ({ { 0, 0 }, { 100, 0 }, { 100, 50 }, { 0, 50 } }));
    EXPECT_TRUE (left.inputShape.isEmpty());
    EXPECT_EQ (describe (left.getInputOutline()), describe (left.inputRect));
    EXPECT_EQ (left.getInputCentre(), juce::Point<float> (50.0f, 25.0f));

    // Layer without any rectangle: empty paths, default orientations.
    auto& pixels = screens.getReference (0).slices.getReference (0);
    EXPECT_TRUE (pixels.inputRect.isEmpty());
    EXPECT_TRUE (pixels.outputShape.isEmpty());
    EXPECT_EQ (pixels.inputOrientation, 0.0f);
    EXPECT_TRUE (pixels.inputRect.isUsingNonZeroWinding());
}

TEST (ArenaSetupReader, ReadsShapesMasksAndContours)
{
    auto screens = readArenaScreens (fixture ("shapes.xml"));
    ASSERT_EQ (screens.size(), 1);
    auto& slices = screens.getReference (0).slices;
    ASSERT_EQ (slices.size(), 5);

    // Looks slices up by id, so the checks below do not depend on the reversed order. An unknown
    // id records a failure and returns a static empty record instead of a dangling reference, so
    // the test can go on.
    auto sliceWithId = [&] (juce::int64 id) -> const ArenaSliceRecord&
    {
        for (auto& s : slices)
            if (s.uniqueId == id)
                return s;

        static ArenaSliceRecord none;
        ADD_FAILURE() << "no slice " << id;
        return none;
    };

    // Document order 1..5, reversed.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (slices.getReference (i).uniqueId, 5 - i);

    auto& diamond = sliceWithId (1);
    EXPECT_FLOAT_EQ (diamond.inputOrientation, 0.785398f);
    EXPECT_FLOAT_EQ (diamond.outputOrientation, -0.5f);
    // The centre comes out of float arithmetic on the read points, so it is compared within 1e-3
    // rather than exactly.
    EXPECT_NEAR (diamond.getInputCentre().x, 200.0f, 1e-3f);
    EXPECT_NEAR (diamond.getInputCentre().y, 100.0f, 1e-3f);

    struct Expected { juce::int64 id; juce::String inputShape; };
    const Expected expected[] {
        // Six bezier points: (P1, P2, P3) and (P4, P5, P0); the stray <ignored> point is skipped.
        { 2, "M 0 0 C 10 0 20 10 20 20 C 10 30 0 10 0 0 Z" },
        // Four bezier points: one cubic segment, then closed.
        { 3, "M 5 5 C 15 0 25 10 30 30 Z" },
        // A polygon mask followed by the input contour: two closed subpaths.
        { 4, "M 10 10 L 50 10 L 50 50 Z M 100 100 L 200 100 L 150 200 Z" },
        // An empty <InputContour/> adds nothing.
        { 5, "" },
    };

    for (auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (describe (sliceWithId (e.id).inputShape), e.inputShape);
    }

    // With a mask the outline is the mask, though the input rectangle differs.
    EXPECT_EQ (describe (sliceWithId (4).getInputOutline()), describe (sliceWithId (4).inputShape));

    auto& contour = sliceWithId (5);
    // Slice 5's output shape comes from its OutputContour and reads as the closed triangle through
    // its three points.
    EXPECT_EQ (describe (contour.outputShape), polygon ({ { 300, 300 }, { 400, 300 }, { 350, 380 } }));
    EXPECT_FLOAT_EQ (contour.outputOrientation, 0.25f);
}

TEST (ArenaSetupReader, CompositionSizeFallsBackToDefaults)
{
    ScratchFolder scratch;

    struct Case { juce::File file; int width, height; };
    // 1920 by 1080 is the fallback when the size is missing, unreadable, non-numeric, overflowing,
    // zero or negative. A file with only a width keeps it and takes the default height, as 3840 by
    // 1080 shows.
    const Case cases[] {
        { fixture ("screens.xml"),                    2560, 1440 },
        { fixture ("advanced-output-plain.xml"),      3840, 1080 },   // only a width
        { fixture ("no-screen-setup.xml"),            1920, 1080 },
        { fixture ("malformed.xml"),                  1920, 1080 },
        { fixture ("does-not-exist.xml"),             1920, 1080 },
        { juce::File(),                               1920, 1080 },
        { scratch.write ("root.xml", "<ScreenSetup><CurrentCompositionTextureSize width='800' height='600'/></ScreenSetup>"), 800, 600 },
        { scratch.write ("nosize.xml", "<ScreenSetup><screens/></ScreenSetup>"), 1920, 1080 },
        { scratch.write ("hostile.xml", "<ScreenSetup><CurrentCompositionTextureSize width='abc' height='99999999999999999999'/></ScreenSetup>"), 1920, 1080 },
        { scratch.write ("negative.xml", "<ScreenSetup><CurrentCompositionTextureSize width='-640' height='0'/></ScreenSetup>"), 1920, 1080 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Each case traces its file path, so a failing row can be told apart.
        auto size = readCompositionSize (c.file);
        EXPECT_EQ (size.width, c.width);
        EXPECT_EQ (size.height, c.height);
    }
}

TEST (ArenaSetupReader, UnreadableSetupsGiveNoScreens)
{
    ScratchFolder scratch;

    // Every input here must give an empty list: files that are missing, malformed, empty or
    // binary, a folder, a setup without screens, and a document with a DOCTYPE of entities.
    const juce::File files[] {
        fixture ("malformed.xml"),
        fixture ("no-screen-setup.xml"),
        fixture ("does-not-exist.xml"),
        juce::File(),
        scratch.folder,   // a folder
        scratch.write ("empty.xml", ""),
        scratch.write ("binary.xml", juce::String::fromUTF8 ("\x01\x02\xff\xfe<<<>>>")),
        scratch.write ("noscreens.xml", "<ScreenSetup><CurrentCompositionTextureSize/></ScreenSetup>"),
        // Entity definitions could expand without bound; documents with one are refused.
        scratch.write ("entities.xml", "<!DOCTYPE a [<!ENTITY x 'xxxxxxxx'><!ENTITY y '&x;&x;&x;&x;'>]>"
                                        "<ScreenSetup><screens><Screen name='&y;'/></screens></ScreenSetup>"),
    };

    for (auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_TRUE (readArenaScreens (file).isEmpty());
    }
}

TEST (ArenaSetupReader, OneReadTellsAnUnreadableSetupFromOneWithoutScreens)
{
    ScratchFolder scratch;

    struct Case { juce::File file; bool wasRead; int width, height, screens; };

    // wasRead separates a file that was read but holds no screens (true, with its size or the
    // defaults) from one that could not be read (false). The first 900 characters of a complete
    // setup end mid-document, so that file counts as unreadable rather than giving the screens
    // seen so far.
    const Case cases[] {
        { fixture ("screens.xml"),                              true,  2560, 1440, 3 },
        { fixture ("no-screen-setup.xml"),                      true,  1920, 1080, 0 },
        { scratch.write ("noscreens.xml", "<ScreenSetup><CurrentCompositionTextureSize width='800'/></ScreenSetup>"),
                                                                true,   800, 1080, 0 },
        { fixture ("malformed.xml"),                            false, 1920, 1080, 0 },
        // What a reader sees while Arena is halfway through writing the file.
        { scratch.write ("half.xml", fixture ("screens.xml").loadFileAsString().substring (0, 900)),
                                                                false, 1920, 1080, 0 },
        { scratch.write ("empty.xml", ""),                      false, 1920, 1080, 0 },
        { fixture ("does-not-exist.xml"),                       false, 1920, 1080, 0 },
        { juce::File(),                                         false, 1920, 1080, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        auto setup = readArenaSetup (c.file);
        EXPECT_EQ (setup.wasRead, c.wasRead);
        EXPECT_EQ (setup.size.width, c.width);
        EXPECT_EQ (setup.size.height, c.height);
        EXPECT_EQ (setup.screens.size(), c.screens);

        // The same answers as the separate readers give.
        EXPECT_EQ (setup.screens.size(), readArenaScreens (c.file).size());
        EXPECT_EQ (setup.size.width, readCompositionSize (c.file).width);
    }
}

TEST (ArenaSetupReader, DeepNestingIsRefusedWithoutCrashing)
{
    ScratchFolder scratch;
    // 200000 levels of <a> inside a layer list must end in a refusal rather than a crash, and
    // reading the size from the same file must still return the default.
    constexpr int depth = 200000;

    std::string text ("<ScreenSetup><screens><Screen name='deep'><layers>");

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    text += "</layers></Screen></screens></ScreenSetup>";
    auto file = scratch.write ("deep.xml", juce::String (text));

    EXPECT_TRUE (readArenaScreens (file).isEmpty());
    EXPECT_EQ (readCompositionSize (file).width, 1920);

    // Ordinary nesting with comments and quoted '>' characters still reads.
    auto normal = scratch.write ("normal.xml",
                                 "<!-- <x><x><x> --><ScreenSetup><screens>"
                                 "<Screen name='a/>b' uniqueId='5'><![CDATA[<y><y>]]></Screen>"
                                 "</screens></ScreenSetup>");
    auto screens = readArenaScreens (normal);
    ASSERT_EQ (screens.size(), 1);
    // The name keeps its '/>' characters, so the quotes stopped them from being taken as the end
    // of the element.
    EXPECT_EQ (screens.getReference (0).name, "a/>b");
}

TEST (ArenaSetupReader, NestingHiddenFromASimpleScanIsRefusedToo)
{
    ScratchFolder scratch;
    const std::string screens ("<ScreenSetup><screens><Screen name='deep'><layers>");

    // A quote the parser does not take as one, and an entity whose unknown
    // name the parser reads back as markup: both hide the nesting from a scan
    // that does not step exactly as the parser does.
    const juce::String texts[] = { HostileFiles::deeplyNested (screens + "<Slice \""),
                                   HostileFiles::deeplyNested (screens + "&", HostileFiles::crashingDepth, ";") };

    for (const auto& text : texts)
    {
        auto file = scratch.write ("hidden.xml", text);
        EXPECT_TRUE (readArenaScreens (file).isEmpty());
        EXPECT_EQ (readCompositionSize (file).width, 1920);
    }
}

TEST (ArenaSetupReader, DevicesAndFifosAreNoSetup)
{
    ScratchFolder scratch;
    auto arena = scratch.folder.getChildFile ("Resolume Arena");
    auto advancedOutput = arena.getChildFile ("Preferences/AdvancedOutput.xml");

    // In each round, the setup file and AdvancedOutput.xml are replaced by what
    // HostileFiles::makeFifo or HostileFiles::linkToDevZero makes. Every read must come back with
    // no screens, the default width and no setup file found.
    for (auto makeFifo : { true, false })
    {
        auto setup = scratch.folder.getChildFile ("setup.xml");
        ASSERT_TRUE (makeFifo ? HostileFiles::makeFifo (setup) : HostileFiles::linkToDevZero (setup));
        ASSERT_TRUE (makeFifo ? HostileFiles::makeFifo (advancedOutput) : HostileFiles::linkToDevZero (advancedOutput));

        EXPECT_TRUE (readArenaScreens (setup).isEmpty());
        EXPECT_EQ (readCompositionSize (setup).width, 1920);
        EXPECT_EQ (readArenaSetup (setup).screens.size(), 0);
        EXPECT_EQ (findScreenSetupFile (arena), juce::File());
    }
}

TEST (ArenaSetupReader, ProcessingInstructionsInsideTheRootAreRefusedWithoutHanging)
{
    // Text around a processing instruction inside an element would keep the
    // parser going round for ever.
    ScratchFolder scratch;
    // The processing instruction sits between text inside screens. readArenaSetup must refuse the
    // file, and returning at all is part of the check.
    auto inside = scratch.write ("inside.xml", "<ScreenSetup><screens><Screen name='a'/>text<?pi x?>more</screens></ScreenSetup>");
    EXPECT_FALSE (readArenaSetup (inside).wasRead);

    // Before the root, where Arena writes its declaration, one is fine.
    auto before = scratch.write ("before.xml", "<?xml version='1.0' encoding='utf-8'?><ScreenSetup><screens><Screen name='a'/></screens></ScreenSetup>");
    EXPECT_EQ (readArenaScreens (before).size(), 1);
}

TEST (ArenaSetupReader, HostileValuesReadAsDefaults)
{
    ScratchFolder scratch;
    auto file = scratch.write ("hostile.xml",
        "<ScreenSetup><screens>"
        "<Screen name='big' uniqueId='99999999999999999999999'>"
        "  <Params><Param name='Hidden' value='4294967296'/></Params>"
        "  <layers>"
        "    <Slice uniqueId='-99999999999999999999999'>"
        "      <Params name='Output'><Param name='Flip' value='1e9999'/></Params>"
        "      <InputRect orientation='1e999'><v x='1e999' y='nan'/><v x='-inf' y='abc'/><v/></InputRect>"
        "    </Slice>"
        "    <Slice uniqueId='+42'/>"
        "  </layers>"
        "  <OutputDevice><d width='-5' height='99999999999'/></OutputDevice>"
        "</Screen>"
        "<Screen uniqueId='  -17xyz'/>"
        "</screens></ScreenSetup>");

    auto screens = readArenaScreens (file);
    ASSERT_EQ (screens.size(), 2);

    auto& big = screens.getReference (0);
    // Ids beyond the 64-bit range clamp to its limits, max for this screen and min for the slice
    // below, rather than wrapping or reading as 0.
    EXPECT_EQ (big.uniqueId, std::numeric_limits<juce::int64>::max());
    EXPECT_FALSE (big.visible);   // a huge value is still not zero
    // A device width of -5 reads as 0, and a height beyond int clamps to int's maximum.
    EXPECT_EQ (big.width, 0);
    EXPECT_EQ (big.height, std::numeric_limits<int>::max());
    ASSERT_EQ (big.slices.size(), 2);
    // Slices come in reverse layer order, so index 0 is the '+42' slice, whose leading plus sign
    // is accepted.
    EXPECT_EQ (big.slices.getReference (0).uniqueId, 42);

    auto& slice = big.slices.getReference (1);
    EXPECT_EQ (slice.uniqueId, std::numeric_limits<juce::int64>::min());
    EXPECT_EQ (slice.flip, 1);   // leading digits
    // An orientation of 1e999 overflows and reads as 0, unlike the ids, which clamp.
    EXPECT_EQ (slice.inputOrientation, 0.0f);

    auto bounds = slice.inputRect.getBounds();
    EXPECT_EQ (bounds, juce::Rectangle<float>());   // every coordinate read as 0

    // Leading spaces and trailing text around -17 are ignored, and a screen with no name attribute
    // reads with an empty name.
    EXPECT_EQ (screens.getReference (1).uniqueId, -17);
    EXPECT_EQ (screens.getReference (1).name, "");
}

namespace
{
    // Writes each point as a <v> element with x and y attributes, the form used for rectangle and
    // contour points.
    juce::String pointsXml (const juce::Array<juce::Point<float>>& points)
    {
        juce::MemoryOutputStream text;

        for (auto p : points)
            text << "<v x='" << p.x << "' y='" << p.y << "'/>";

        return text.toString();
    }

    // Spaces count points evenly around (960, 540). circle (4) with the default radius starts at
    // (1860, 540) and then comes near (960, 1440), (60, 540) and (960, -360).
    juce::Array<juce::Point<float>> circle (int count, float radius = 900.0f)
    {
        juce::Array<juce::Point<float>> points;

        for (int i = 0; i < count; ++i)
        {
            auto angle = (float) i * juce::MathConstants<float>::twoPi / (float) count;
            points.add ({ 960.0f + radius * std::cos (angle), 540.0f + radius * std::sin (angle) });
        }

        return points;
    }

    // A star through every k-th of n points on a circle: n * (k - 1) crossings.
    juce::Array<juce::Point<float>> star (int n, int k)
    {
        // Takes corner (i * k) % n for each i. When n and k share no factor, as 21 and 4 or 13 and
        // 6 do, every corner is visited exactly once.
        auto corners = circle (n, 400.0f);
        juce::Array<juce::Point<float>> points;

        for (int i = 0; i < n; ++i)
            points.add (corners[(i * k) % n]);

        return points;
    }
}

TEST (ArenaSetupReader, OutlinesTooComplexToMapReadAsHavingNoPoints)
{
    ScratchFolder scratch;
    using P = juce::Point<float>;

    const auto hugeBezier = "<SliceMask><ShapeObject><Params><ParamChoice name='Point Mode' value='PM_BEZIER'/></Params>"
                            "<Shape><Contour><points>"
                            + pointsXml ({ P (0, 0), P (1.0e6f, 0), P (0, 1.0e6f), P (100, 100), P (-1.0e6f, 0), P (0, -1.0e6f) })
                            + "</points></Contour></Shape></ShapeObject></SliceMask>";

    struct Case
    {
        const char* what;
        juce::String layer;
        bool refusesInputRect, refusesMask, refusesOutputShape;
    };

    // Each case makes at most one kind of element too complex, so the checks below also show that
    // a refusal stays with its own element. 4096 points pass and 4097 fail; 63 crossings pass and
    // 65 fail.
    const Case cases[] {
        { "drawn shapes of many points, crossing themselves a little",
          "<InputRect>" + pointsXml (circle (4096)) + "</InputRect>"
          "<InputContour><points>" + pointsXml (circle (3000, 500)) + "</points></InputContour>"
          "<OutputContour><points>" + pointsXml (star (21, 4)) + "</points></OutputContour>",   // 63 crossings
          false, false, false },
        { "one point too many",
          "<InputRect>" + pointsXml (circle (4097)) + "</InputRect>"
          "<OutputRect>" + pointsXml (circle (4096)) + "</OutputRect>",
          true, false, false },
        { "curves through far-away control points flatten to too many points",
          "<InputRect>" + pointsXml (circle (4)) + "</InputRect>" + hugeBezier,
          false, true, false },
        { "crossing itself too often",
          "<InputRect>" + pointsXml (star (21, 4)) + "</InputRect>"
          "<OutputContour><points>" + pointsXml (star (13, 6)) + "</points></OutputContour>",   // 65 crossings
          false, false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case overwrites complex.xml with one screen holding one slice built from the
        // case's layer markup.
        auto file = scratch.write ("complex.xml", "<ScreenSetup><screens><Screen><layers><Slice>" + c.layer
                                                      + "</Slice></layers></Screen></screens></ScreenSetup>");
        auto screens = readArenaScreens (file);
        ASSERT_EQ (screens.size(), 1);
        auto& slice = screens.getReference (0).slices.getReference (0);

        // What is refused reads like an element without points.
        const juce::String noPoints ("M 0 0 Z");
        // A refused element must read as the one-point subpath at the origin, just as an element
        // without points does; every other element must not.
        EXPECT_EQ (describe (slice.inputRect) == noPoints, c.refusesInputRect);
        EXPECT_EQ (describe (slice.inputShape) == noPoints, c.refusesMask);
        EXPECT_EQ (describe (slice.outputShape) == noPoints, c.refusesOutputShape);

        // Without its mask, the slice's rectangle is its input outline.
        if (c.refusesMask)
        {
            EXPECT_EQ (describe (slice.getInputOutline()), describe (slice.inputRect));
        }
    }
}

TEST (ArenaSetupReader, EmptyPointListsGiveAOnePointSubpathAtTheOrigin)
{
    ScratchFolder scratch;
    auto file = scratch.write ("empty-points.xml",
        "<ScreenSetup><screens><Screen><layers><Slice>"
        "<InputRect orientation='0.5'/>"
        "<SliceMask><ShapeObject><Shape><Contour><points/></Contour></Shape></ShapeObject></SliceMask>"
        "</Slice></layers></Screen></screens></ScreenSetup>");

    auto screens = readArenaScreens (file);
    ASSERT_EQ (screens.size(), 1);
    auto& slice = screens.getReference (0).slices.getReference (0);

    // With no uniqueId attribute, the slice's id reads as 0.
    EXPECT_EQ (slice.uniqueId, 0);
    // A single point at the origin has empty bounds, so isEmpty holds although the path has a
    // subpath. The orientation is still read from the empty InputRect.
    EXPECT_TRUE (slice.inputRect.isEmpty());
    EXPECT_EQ (describe (slice.inputRect), "M 0 0 Z");
    EXPECT_EQ (describe (slice.inputShape), "M 0 0 Z");
    EXPECT_FLOAT_EQ (slice.inputOrientation, 0.5f);
    // A degenerate mask is no outline: the rectangle stands in.
    EXPECT_EQ (describe (slice.getInputOutline()), describe (slice.inputRect));
}

TEST (ArenaSetupReader, ReadsPointsWithDefaults)
{
    struct Case { const char* xml; juce::Point<float> point; };
    // Each coordinate defaults to 0. Missing, non-numeric or overflowing text gives 0, and leading
    // spaces and trailing text are ignored. 1000000 in magnitude is kept, while 1000000.5 or -1e18
    // read as 0.
    const Case cases[] {
        { "<v x='1.5' y='-2'/>",     { 1.5f, -2.0f } },
        { "<v/>",                    { 0.0f, 0.0f } },
        { "<v x=' 3' y='4abc'/>",    { 3.0f, 4.0f } },
        { "<v x='abc' y='1e999'/>",  { 0.0f, 0.0f } },
        { "<v x='1000000' y='-1000000'/>",     { 1000000.0f, -1000000.0f } },
        { "<v x='1000000.5' y='-1e18'/>",      { 0.0f, 0.0f } },  // far outside any composition
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // readArenaPoint takes a parsed juce::XmlElement, so these cases go through juce::parseXML
        // rather than a file.
        auto element = juce::parseXML (c.xml);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (readArenaPoint (*element), c.point);
    }
}

//==============================================================================
TEST (ArenaSetupReader, ArenaFolderIsInTheUsersDocuments)
{
    // Compared against the folder the platform helper reports, not a fixed path, so the test holds
    // wherever that folder is.
    EXPECT_EQ (findArenaFolder(), platform::getUserDocumentsFolder().getChildFile ("Resolume Arena"));
}

TEST (ArenaSetupReader, FindsTheSetupFileInUse)
{
    ScratchFolder scratch;
    auto arena = scratch.folder.getChildFile ("Resolume Arena");
    auto advancedOutput = arena.getChildFile ("Preferences/AdvancedOutput.xml");
    auto presets = arena.getChildFile ("Presets/Advanced Output");

    auto writeAdvancedOutput = [&] (const juce::String& text)
    {
        advancedOutput.getParentDirectory().createDirectory();
        advancedOutput.replaceWithText (text);
    };

    // Missing file.
    EXPECT_EQ (findScreenSetupFile (arena), juce::File());
    EXPECT_EQ (findScreenSetupFile (juce::File()), juce::File());

    for (auto folder : { arena, juce::File() })
    {
        // readSetupInUse reports no file and nothing read, both for a folder without
        // AdvancedOutput.xml and for an empty File.
        auto inUse = readSetupInUse (folder);
        EXPECT_EQ (inUse.file, juce::File());
        EXPECT_FALSE (inUse.setup.wasRead);
    }

    struct Case { juce::String advancedOutputText; juce::File expected; };
    // Rows cover a preset named by presetFile, a file without one (whose own contents are the
    // setup), and a malformed file, which gives no setup file. A name of '..' plus '.xml' gives
    // '...xml' inside the presets folder.
    const Case cases[] {
        { fixture ("advanced-output-with-preset.xml").loadFileAsString(), presets.getChildFile ("Stage Left.xml") },
        { fixture ("advanced-output-plain.xml").loadFileAsString(),       advancedOutput },
        { "<AnyRoot/>",                                                   advancedOutput },
        { fixture ("malformed.xml").loadFileAsString(),                   juce::File() },
        // A preset name may not climb out of the presets folder.
        { "<XmlState presetFile='../../Preferences/AdvancedOutput'/>",    juce::File() },
        { "<XmlState presetFile='sub/inner'/>",                           juce::File() },
        { "<XmlState presetFile='..\\..\\secret'/>",                      juce::File() },
        { "<XmlState presetFile='/etc/passwd'/>",                         juce::File() },
        // Dots inside a plain name are just part of the name.
        { "<XmlState presetFile='..'/>",                                  presets.getChildFile ("...xml") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.advancedOutputText);
        writeAdvancedOutput (c.advancedOutputText);
        EXPECT_EQ (findScreenSetupFile (arena), c.expected);

        // Reading the setup in use finds the same file and reads what that
        // file holds: here no preset exists, so only Arena's own file reads.
        auto inUse = readSetupInUse (arena);
        // readArenaSetup of an empty File reads nothing, which is also what readSetupInUse must
        // report when no setup file is found.
        auto alone = readArenaSetup (c.expected);
        EXPECT_EQ (inUse.file, c.expected);
        EXPECT_EQ (inUse.setup.wasRead, c.expected == advancedOutput);
        EXPECT_EQ (inUse.setup.wasRead, alone.wasRead);
        EXPECT_EQ (inUse.setup.size.width, alone.size.width);
        EXPECT_EQ (inUse.setup.size.height, alone.size.height);
        ASSERT_EQ (inUse.setup.screens.size(), alone.screens.size());

        // Screens are compared by name only.
        for (int i = 0; i < alone.screens.size(); ++i)
            EXPECT_EQ (inUse.setup.screens[i].name, alone.screens[i].name);
    }

    // Arena's own file as the setup: its composition and screens.
    writeAdvancedOutput (fixture ("advanced-output-plain.xml").loadFileAsString());
    auto plain = readSetupInUse (arena);
    EXPECT_EQ (plain.setup.size.width, 3840);
    EXPECT_EQ (plain.setup.size.height, 1080);
    ASSERT_EQ (plain.setup.screens.size(), 1);
    EXPECT_EQ (plain.setup.screens[0].name, "Only");
}

TEST (ArenaSetupReader, ReadsTheSetupInUseFromItsBytesReadAhead)
{
    ScratchFolder scratch;
    auto arena = scratch.folder.getChildFile ("Resolume Arena");
    auto advancedOutput = arena.getChildFile ("Preferences/AdvancedOutput.xml");
    auto preset = arena.getChildFile ("Presets/Advanced Output/Stage Left.xml");
    ASSERT_TRUE (advancedOutput.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());

    // Arena's own file as the setup: read from the bytes alone, with no file
    // opened afterwards (the file is gone by then) and no wait.
    ASSERT_TRUE (fixture ("advanced-output-plain.xml").copyFileTo (advancedOutput));
    // readSetupBytes reads AdvancedOutput.xml ahead. Deleting the file before readSetupInUse shows
    // that the setup is parsed from those bytes alone.
    auto bytes = readSetupBytes (arena);
    ASSERT_TRUE (advancedOutput.deleteFile());
    int waits = 0;
    // The callback counts waits; a setup held in AdvancedOutput.xml itself must never call it.
    auto plain = readSetupInUse (std::move (bytes), [&] { ++waits; });
    EXPECT_EQ (waits, 0);
    EXPECT_EQ (plain.file, advancedOutput);
    EXPECT_EQ (plain.setup.size.width, 3840);
    ASSERT_EQ (plain.setup.screens.size(), 1);

    // A preset it names is opened only after the wait: the preset only
    // exists once the wait has been called.
    ASSERT_TRUE (fixture ("advanced-output-with-preset.xml").copyFileTo (advancedOutput));
    // The preset is copied only inside the callback. Reading it succeeds only if readSetupInUse
    // opens the preset after calling the wait, and waits then rises to 1.
    auto viaPreset = readSetupInUse (readSetupBytes (arena), [&]
    {
        ++waits;
        EXPECT_TRUE (fixture ("screens.xml").copyFileTo (preset));
    });
    EXPECT_EQ (waits, 1);
    EXPECT_EQ (viaPreset.file, preset);
    EXPECT_TRUE (viaPreset.setup.wasRead);
    EXPECT_EQ (viaPreset.setup.screens.size(), 3);

    // Nothing to read: no setup, and no wait.
    EXPECT_FALSE (readSetupBytes (scratch.folder.getChildFile ("Nowhere")).advancedOutput.has_value());
    // With no bytes at all, readSetupInUse neither reads a setup nor calls the wait, so waits
    // stays at 1.
    EXPECT_FALSE (readSetupInUse (readSetupBytes (juce::File()), [&] { ++waits; }).setup.wasRead);
    EXPECT_EQ (waits, 1);
}

TEST (ArenaSetupReader, ReadsTheSetupOfAPresetInTheDocumentsFolder)
{
    // Unlike the others, this test writes into the folder findArenaFolder returns, so it checks
    // the lookup end to end. It uses only EXPECT checks, so the closing deleteRecursively is
    // always reached.
    auto arena = findArenaFolder();
    arena.getChildFile ("Preferences").createDirectory();
    arena.getChildFile ("Presets/Advanced Output").createDirectory();
    fixture ("advanced-output-with-preset.xml").copyFileTo (arena.getChildFile ("Preferences/AdvancedOutput.xml"));
    fixture ("screens.xml").copyFileTo (arena.getChildFile ("Presets/Advanced Output/Stage Left.xml"));

    auto setup = findScreenSetupFile (findArenaFolder());
    // 2560 and the three screens come from screens.xml, copied in as the preset named Stage Left,
    // not from AdvancedOutput.xml itself.
    EXPECT_EQ (readCompositionSize (setup).width, 2560);
    EXPECT_EQ (readArenaScreens (setup).size(), 3);

    auto inUse = readSetupInUse (findArenaFolder());
    EXPECT_EQ (inUse.file, arena.getChildFile ("Presets/Advanced Output/Stage Left.xml"));
    EXPECT_TRUE (inUse.setup.wasRead);
    EXPECT_EQ (inUse.setup.size.width, 2560);
    EXPECT_EQ (inUse.setup.screens.size(), 3);

    arena.deleteRecursively();
}
