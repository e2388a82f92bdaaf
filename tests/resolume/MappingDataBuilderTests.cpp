/*
 * Exercises buildMappingData, which turns a MappingModel of stage screens, their Arena slices,
 * Looks and focal slices into a "data" ValueTree with one "look" child per Look. The
 * MappingDataTest fixture collects screens, looks, hidden ids and preset sizes in its fields,
 * hands them to a fresh model in build(), and checks every resulting look with expectWellFormed
 * before returning it. Small readers (parsePoints, pointTexts, ints) pull the "point" text or
 * "int" value out of each child of one kind, so tests can compare vertex and uv positions, extend
 * and mirror codes and triangle indices. Later tests cover number text from writeNumberText and
 * the byte layout written by writeToStream, parsed back by readStreamNode.
 */
#include "resolume/MappingDataBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace
{
    // Starts at the top-left corner and runs clockwise, so its flattened
    // points are the four corners in that order.
    juce::Path square (float x, float y, float w, float h)
    {
        juce::Path p;
        p.startNewSubPath (x, y);
        p.lineTo (x + w, y);
        p.lineTo (x + w, y + h);
        p.lineTo (x, y + h);
        p.closeSubPath();
        return p;
    }

    // Reads each child of the given type as "x, y" text: the part before the first comma is x and
    // the part after it is y, so "0.25, 0.5" gives (0.25, 0.5). Children of other types are
    // skipped, and the result follows tree order.
    std::vector<juce::Point<float>> parsePoints (const juce::ValueTree& look, const juce::Identifier& type)
    {
        std::vector<juce::Point<float>> points;

        for (auto child : look)
        {
            if (! child.hasType (type))
                continue;

            auto text = child.getProperty ("point").toString();
            points.push_back ({ text.upToFirstOccurrenceOf (",", false, false).getFloatValue(),
                                text.fromFirstOccurrenceOf (",", false, false).getFloatValue() });
        }

        return points;
    }

    // Keeps the exact text rather than parsed floats, so tests can check the printed form, such as
    // "0.333333" or "1e-05", character for character.
    juce::StringArray pointTexts (const juce::ValueTree& look, const juce::Identifier& type)
    {
        juce::StringArray texts;

        for (auto child : look)
            if (child.hasType (type))
                texts.add (child.getProperty ("point").toString());

        return texts;
    }

    // Collects the "int" property of each child of the given type in tree order; used for extend,
    // mirror and index children.
    std::vector<int> ints (const juce::ValueTree& look, const juce::Identifier& type)
    {
        std::vector<int> values;

        for (auto child : look)
            if (child.hasType (type))
                values.push_back ((int) child.getProperty ("int"));

        return values;
    }

    // The rules every "look" keeps: children grouped by kind in their order,
    // one uv, extend and mirror per vertex, whole triangles naming existing
    // vertices, and only finite numbers.
    void expectWellFormed (const juce::ValueTree& look)
    {
        // kind only moves forward, so each child must be of the current kind or a later one. For
        // vertex, uv, vertex, the second vertex pushes kind past "index" and the assertion below
        // fails.
        const juce::Identifier order[] { "vertex", "uv", "extend", "mirror", "index" };
        size_t kind = 0;

        for (auto child : look)
        {
            while (kind < std::size (order) && ! child.hasType (order[kind]))
                ++kind;

            // ASSERT_LT returns from this helper on failure, so the count checks below are skipped
            // once the order is broken.
            ASSERT_LT (kind, std::size (order)) << "child out of order: " << child.getType().toString();
        }

        // The vertex count is the reference: every per-vertex list must match it, and every index
        // must lie in 0..count-1.
        auto vertexCount = parsePoints (look, "vertex").size();
        EXPECT_EQ (parsePoints (look, "uv").size(), vertexCount);
        EXPECT_EQ (ints (look, "extend").size(), vertexCount);
        EXPECT_EQ (ints (look, "mirror").size(), vertexCount);

        auto indices = ints (look, "index");
        EXPECT_EQ (indices.size() % 3, 0u);

        for (auto index : indices)
        {
            EXPECT_GE (index, 0);
            EXPECT_LT ((size_t) index, vertexCount);
        }

        // A non-finite float prints with inf or nan in its text, so searching the raw texts
        // catches it without parsing.
        for (auto type : { "vertex", "uv" })
            for (auto& text : pointTexts (look, type))
                EXPECT_FALSE (text.containsIgnoreCase ("inf") || text.containsIgnoreCase ("nan")) << text;
    }

    // Each axis is compared to the tolerance on its own, so this is a box test rather than a
    // distance test; the order of the points does not matter.
    bool containsPoint (const std::vector<juce::Point<float>>& points, juce::Point<float> expected, float tolerance = 1e-4f)
    {
        return std::any_of (points.begin(), points.end(), [&] (auto p)
        {
            return std::abs (p.x - expected.x) <= tolerance && std::abs (p.y - expected.y) <= tolerance;
        });
    }

    // gtest makes a fresh instance for each TEST_F, so every test starts with a 1920 x 1080 stage
    // and nothing added.
    class MappingDataTest : public ::testing::Test
    {
    protected:
        // Stage pixel position -> canvas position, as the stage items place focals.
        juce::Point<float> toCanvas (juce::Point<float> pixel) const
        {
            // The offset is 46340 less half the stage: with 1920 x 1080, pixel (0, 0) lands on
            // (45380, 45800), which a later test checks against a focal's translation.
            return pixel + juce::Point<float> ((float) (46340 - stageWidth / 2), (float) (46340 - stageHeight / 2));
        }

        // Screens are owned by the screens array, so the returned reference stays valid for the
        // test. The id is what a Look's scaler names.
        StageScreen& addScreen (juce::int64 id)
        {
            auto screen = std::make_unique<StageScreen>();
            screen->screen.uniqueId = id;
            screen->screen.name = "Screen " + juce::String (id);
            return *screens.add (std::move (screen));
        }

        // In a scaled Look the input outline, read against the stage, gives the uvs and the output
        // outline gives the vertices. flip defaults to 0, which leaves the input unturned.
        ArenaSlice& addSlice (StageScreen& screen, juce::int64 id, juce::Path input, juce::Path output, int flip = 0)
        {
            ArenaSliceRecord record;
            record.name = "Slice " + juce::String (id);
            record.uniqueId = id;
            record.flip = flip;
            record.inputRect = input;
            record.outputShape = output;
            return *screen.slices.add (std::make_unique<ArenaSlice> (record));
        }

        // Uses one square for both input and output, so in a scaled Look each uv equals its
        // vertex's stage position as a fraction of the stage.
        ArenaSlice& addSlice (StageScreen& screen, juce::int64 id, juce::Rectangle<float> r)
        {
            auto outline = square (r.getX(), r.getY(), r.getWidth(), r.getHeight());
            return addSlice (screen, id, outline, outline);
        }

        // Looks appear in the data in the order they are added here.
        Look& addLook (const juce::String& name = "Look 1")
        {
            auto* look = looks.add (std::make_unique<Look>());
            look->setName (name);
            return *look;
        }

        // A focal whose outline is a w x h rectangle placed over the stage
        // pixel area given, turned by angle about that area's centre.
        FocalSlice& addFocal (Look& look, juce::Rectangle<float> pixelArea, juce::Array<juce::int64> covered,
                              float angle = 0.0f)
        {
            // The shape sits at its own origin and the transform carries it to the canvas. It
            // translates to the area's top-left, then turns by angle about the area's centre. The
            // angle is also stored beside the transform.
            auto focal = std::make_unique<FocalSlice>();
            focal->setShape (square (0, 0, pixelArea.getWidth(), pixelArea.getHeight()));
            auto origin = toCanvas (pixelArea.getPosition());
            auto centre = toCanvas (pixelArea.getCentre());
            focal->setTransform ({ juce::AffineTransform::translation (origin).rotated (angle, centre.x, centre.y), angle });
            focal->coveredIds = covered;
            return *look.addFocal (std::move (focal));
        }

        // Copies the fixture's fields into a new model on each call, so a test may change fields
        // or focals and build again.
        juce::ValueTree build()
        {
            MappingModel model;
            model.stageWidth = stageWidth;
            model.stageHeight = stageHeight;

            for (auto* s : screens)
                model.screens.add (s);

            for (auto* l : looks)
                model.looks.add (l);

            model.hiddenIds = hiddenIds;
            model.presetResolution = [this] (const juce::String& name)
            {
                auto found = presets.find (name);
                // Any name not in presets, including an empty one, resolves to { 0, 0 }.
                return found != presets.end() ? found->second : std::pair<int, int> { 0, 0 };
            };

            auto data = buildMappingData (model);

            // Every test thereby also checks child order, per-vertex counts, index ranges and
            // finiteness.
            for (auto look : data)
                expectWellFormed (look);

            return data;
        }

        juce::ValueTree buildFirstLook()
        {
            // Returns an invalid tree if the model has no Looks; every caller adds at least one.
            return build().getChild (0);
        }

        // Stage size in pixels; vertices, and the uvs of scaled Looks, are worked as fractions of
        // it.
        int stageWidth = 1920, stageHeight = 1080;
        juce::OwnedArray<StageScreen> screens;
        juce::OwnedArray<Look> looks;
        // Holds slice ids or focal uids; tests put both kinds here.
        juce::Array<juce::int64> hiddenIds;
        // Preset name to pixel size, read through presetResolution in build().
        std::map<juce::String, std::pair<int, int>> presets;
    };
}

//==============================================================================
TEST_F (MappingDataTest, StageAndLookResolutionsAreWrittenAsTwoIntegers)
{
    auto& look = addLook ("Front");
    look.setResolution (1280, 720);

    // The stage resolution is written on the root as one text, not as two numeric properties.
    auto data = build();

    EXPECT_EQ (data.getType().toString(), "data");
    EXPECT_EQ (data.getNumProperties(), 1);
    EXPECT_EQ (data["resolution"].toString(), "1920, 1080");

    auto node = data.getChild (0);
    ASSERT_EQ (data.getNumChildren(), 1);
    EXPECT_EQ (node.getType().toString(), "look");
    // The property order is checked too: resolution, name, uid.
    ASSERT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (0).toString(), "resolution");
    EXPECT_EQ (node.getPropertyName (1).toString(), "name");
    EXPECT_EQ (node.getPropertyName (2).toString(), "uid");
    EXPECT_EQ (node["resolution"].toString(), "1280, 720");
    EXPECT_EQ (node["name"].toString(), "Front");
    // uid must be stored as a 64-bit integer equal to the Look's own uid.
    EXPECT_TRUE (node["uid"].isInt64());
    EXPECT_EQ ((juce::int64) node["uid"], look.getUid());
    EXPECT_EQ (node.getNumChildren(), 0) << "a Look without focals maps nothing";
}

// Three Looks, checked by name to keep their insertion order.
TEST_F (MappingDataTest, LooksAppearInTheirOrder)
{
    addLook ("A");
    addLook ("B");
    addLook ("C");

    auto data = build();

    ASSERT_EQ (data.getNumChildren(), 3);
    EXPECT_EQ (data.getChild (0)["name"].toString(), "A");
    EXPECT_EQ (data.getChild (1)["name"].toString(), "B");
    EXPECT_EQ (data.getChild (2)["name"].toString(), "C");
}

TEST_F (MappingDataTest, NumbersAreWrittenWithSixSignificantDigits)
{
    // A composition of 3 x 100000 pixels turns the input pixel (1, 1) into
    // the texture coordinate (1/3, 1e-05).
    stageWidth = 3;
    stageHeight = 100000;
    auto& screen = addScreen (7);
    // Input (1, 1)-(2, 50001) over the 3 x 100000 stage gives uvs 1/3 and 2/3 across and 1e-05 to
    // 0.50001 down. Output x 0..3 gives vertex x -1..1, and y 50000 gives (0.5 - 0.5) * 2 = 0.
    addSlice (screen, 1, square (1, 1, 1, 50000), square (0, 50000, 3, 50000));
    // Naming screen 7 as scaler makes the Look read its slices from that screen.
    addLook().setScaler (7);

    auto look = buildFirstLook();

    auto uvs = pointTexts (look, "uv");
    auto vertices = pointTexts (look, "vertex");
    ASSERT_EQ (uvs.size(), 4);
    EXPECT_EQ (uvs[0], "0.333333, 1e-05");
    EXPECT_EQ (uvs[1], "0.666667, 1e-05");
    EXPECT_EQ (uvs[2], "0.666667, 0.50001");
    EXPECT_EQ (vertices[0], "-1, 0");
    EXPECT_EQ (vertices[1], "1, 0");
    EXPECT_EQ (vertices[2], "1, 1");
}

TEST (MappingNumberText, WritesNumbersExactlyAsJuceStringDoes)
{
    // writeNumberText fills a buffer of maxNumberTextLength and returns the end pointer. The
    // string is built from that length, so no terminator is needed.
    auto textOf = [] (float value)
    {
        char text[maxNumberTextLength];
        auto* end = writeNumberText (text, value);
        return juce::String (text, (size_t) (end - text));
    };

    EXPECT_EQ (textOf (0.5f), "0.5");
    EXPECT_EQ (textOf (-1.0f), "-1");
    EXPECT_EQ (textOf (1.0f / 3.0f), "0.333333");
    EXPECT_EQ (textOf (0.00001f), "1e-05");
    // Negative zero, the most negative float and the smallest denormal are compared to
    // juce::String itself rather than to fixed text.
    EXPECT_EQ (textOf (-0.0f), juce::String (-0.0f));
    EXPECT_EQ (textOf (1234567.0f), "1.23457e+06");
    EXPECT_EQ (textOf (-std::numeric_limits<float>::max()), juce::String (-std::numeric_limits<float>::max()));
    EXPECT_EQ (textOf (std::numeric_limits<float>::denorm_min()), juce::String (std::numeric_limits<float>::denorm_min()));

    // A fixed seed keeps the 20000 draws the same on every run.
    juce::Random random (42);

    for (int i = 0; i < 20000; ++i)
    {
        // nextFloat() - 0.5 lies in [-0.5, 0.5), and nextInt over { -12, 12 } picks an exponent
        // from -12 to 11, so values span many magnitudes.
        auto value = (random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt ({ -12, 12 }));
        ASSERT_EQ (textOf (value), juce::String (value)) << "for " << value;
    }
}

//==============================================================================
TEST_F (MappingDataTest, ScaledLookMapsInputPixelsOntoOutputPositions)
{
    // Input 480 x 540 at the stage origin; output 960 x 540 placed at (960, 270).
    auto& screen = addScreen (7);
    addSlice (screen, 1, square (0, 0, 480, 540), square (960, 270, 960, 540));
    auto& look = addLook();
    look.setResolution (1280, 720);
    look.setScaler (7);

    auto node = buildFirstLook();

    EXPECT_EQ (node["resolution"].toString(), "1280, 720") << "a scaled Look keeps its own resolution";
    // Vertices are (p / stage - 0.5) * 2: x 960 gives 0 and 1920 gives 1, while y 270 gives -0.5
    // and 810 gives 0.5.
    EXPECT_EQ (pointTexts (node, "vertex"), juce::StringArray ({ "0, -0.5", "1, -0.5", "1, 0.5", "0, 0.5" }));
    // Uvs are input pixels over the stage: 480 / 1920 = 0.25 and 540 / 1080 = 0.5.
    EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0, 0", "0.25, 0", "0.25, 0.5", "0, 0.5" }));
    EXPECT_EQ (ints (node, "extend"), std::vector<int> (4, 0));
    EXPECT_EQ (ints (node, "mirror"), std::vector<int> (4, 0));
    // One quad makes two triangles, so there are six indices.
    EXPECT_EQ (ints (node, "index").size(), 6u);
}

TEST_F (MappingDataTest, ScaledLookMirrorsTheInputByTheSliceFlip)
{
    // Flip changes which input corner comes first. 1 swaps across (0.25, 0), 2 swaps down (0,
    // 0.5), 3 does both, and 5 is expected to give the same as 0.
    struct Case { int flip; const char* firstUv; };
    const Case cases[] = {
        { 0, "0, 0" },
        { 1, "0.25, 0" },
        { 2, "0, 0.5" },
        { 3, "0.25, 0.5" },
        { 5, "0, 0" },
    };

    for (auto& c : cases)
    {
        // Each case starts empty, so screen 7 and the Look are not added twice.
        screens.clear();
        looks.clear();
        auto& screen = addScreen (7);
        addSlice (screen, 1, square (0, 0, 480, 540), square (960, 270, 960, 540), c.flip);
        addLook().setScaler (7);

        EXPECT_EQ (pointTexts (buildFirstLook(), "uv")[0], c.firstUv) << "flip " << c.flip;
    }
}

TEST_F (MappingDataTest, ScaledLookTakesOnlyTheNamedScreenAndSkipsHiddenSlices)
{
    // Slices 1 to 3 are on screen 7 and slice 4 is on screen 8. With slice 2 hidden, only slices 1
    // and 3 remain, with four vertices each.
    auto& first = addScreen (7);
    addSlice (first, 1, { 0, 0, 100, 100 });
    addSlice (first, 2, { 100, 0, 100, 100 });
    addSlice (first, 3, { 200, 0, 100, 100 });
    auto& other = addScreen (8);
    addSlice (other, 4, { 300, 0, 100, 100 });
    addLook().setScaler (7);
    hiddenIds = { 2 };

    auto vertices = parsePoints (buildFirstLook(), "vertex");

    ASSERT_EQ (vertices.size(), 8u);
    EXPECT_NEAR (vertices[0].x, (0.0f / 1920.0f - 0.5f) * 2.0f, 1e-5f);
    // Vertex 4 starts at x = 200 px (slice 3), not 100 px (slice 2), so the hidden slice left no
    // points.
    EXPECT_NEAR (vertices[4].x, (200.0f / 1920.0f - 0.5f) * 2.0f, 1e-5f);
}

TEST_F (MappingDataTest, ScaledSliceWithUnequalOutlinesKeepsEveryUvWithItsVertex)
{
    auto& screen = addScreen (7);

    // An input of three points against an output of four, and one of five
    // points against four: the output decides, the input is padded with its
    // last point or cut.
    juce::Path triangle;
    triangle.addTriangle (0, 0, 192, 0, 192, 108);
    juce::Path pentagon;
    pentagon.startNewSubPath (0, 0);
    pentagon.lineTo (96, 0);
    pentagon.lineTo (192, 0);
    pentagon.lineTo (192, 108);
    pentagon.lineTo (0, 108);
    pentagon.closeSubPath();

    addSlice (screen, 1, triangle, square (0, 0, 960, 540));
    addSlice (screen, 2, pentagon, square (960, 0, 960, 540));
    addSlice (screen, 3, square (0, 540, 192, 108), square (0, 540, 960, 540));
    addLook().setScaler (7);

    auto node = buildFirstLook();
    auto vertices = pointTexts (node, "vertex");
    auto uvs = pointTexts (node, "uv");

    // Twelve of each: three slices with four-point outputs, and the pentagon's fifth point adds
    // nothing.
    ASSERT_EQ (vertices.size(), 12);
    ASSERT_EQ (uvs.size(), 12);
    // The triangle's fourth slot repeats its last point: (192, 108) / (1920, 1080) = (0.1, 0.1).
    EXPECT_EQ (uvs[3], "0.1, 0.1") << "the triangle's last point fills in";
    // The pentagon's second point (96, 0) gives 96 / 1920 = 0.05.
    EXPECT_EQ (uvs[5], "0.05, 0") << "the pentagon's points pair in order";
    EXPECT_EQ (uvs[7], "0.1, 0.1") << "the pentagon's fifth point is left out";

    // The third slice pairs exactly as if the others were not there.
    EXPECT_EQ (vertices[8], "-1, 0");
    EXPECT_EQ (uvs[8], "0, 0.5");
    // Slice 3's output corner (960, 1080) gives vertex (0, 1). Its input corner (192, 648) gives
    // uv (0.1, 648 / 1080 = 0.6).
    EXPECT_EQ (vertices[10], "0, 1");
    EXPECT_EQ (uvs[10], "0.1, 0.6");
}

TEST_F (MappingDataTest, ScaledSliceWithoutInputOutlineAddsNothing)
{
    auto& screen = addScreen (7);
    // Slice 1's input is an empty path, so only slice 2 remains. Its vertices run x 0..1 and y
    // -1..0, and its uvs run 0.5..1 across.
    addSlice (screen, 1, juce::Path(), square (0, 0, 960, 540));
    addSlice (screen, 2, { 960, 0, 960, 540 });
    addLook().setScaler (7);

    auto node = buildFirstLook();

    EXPECT_EQ (pointTexts (node, "vertex"), juce::StringArray ({ "0, -1", "1, -1", "1, 0", "0, 0" }));
    EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0.5, 0", "1, 0", "1, 0.5", "0.5, 0.5" }));
}

TEST_F (MappingDataTest, AScalerThatNamesNoScreenGivesAFocalLook)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });

    // Looks that keep their focals and name a screen: one that is on the
    // stage, one that is not (a document from another stage), and 0.
    for (juce::int64 scaler : { 7, 99, 0 })
    {
        // Each Look is rebuilt through toValueTree and fromValueTree with "scaler" set, so it
        // holds both a scaler and a focal. The rebuilt Look is owned by looks.
        Look withFocal;
        addFocal (withFocal, { 0, 0, 100, 100 }, {});
        auto tree = withFocal.toValueTree();
        tree.setProperty ("scaler", scaler, nullptr);
        auto* look = looks.add (Look::fromValueTree (tree));
        ASSERT_EQ (look->getScaler(), scaler);
        ASSERT_EQ (look->getFocals().size(), 1);
        // The coverage of slice 1 is set on the rebuilt focal that goes into the model.
        look->getFocals()[0]->coveredIds = { 1 };
    }

    // For the scaler-7 Look, the uvs are slice 1's input over the stage: 100 / 1920 = 0.0520833
    // and 100 / 1080 = 0.0925926.
    auto data = build();

    // The screen's Look reads the slice's input from the composition...
    EXPECT_EQ (pointTexts (data.getChild (0), "uv"),
               juce::StringArray ({ "0, 0", "0.0520833, 0", "0.0520833, 0.0925926", "0, 0.0925926" }));

    // ...the others read the focal's whole content.
    for (int i : { 1, 2 })
    {
        // Tags failures with the Look's index, so a failure shows whether the scaler was 99 or 0.
        SCOPED_TRACE (i);
        EXPECT_EQ (pointTexts (data.getChild (i), "uv"), juce::StringArray ({ "0, 0", "1, 0", "1, 1", "0, 1" }));
        // The vertices match the first Look, so the three differ only in where they read.
        EXPECT_EQ (pointTexts (data.getChild (i), "vertex"), pointTexts (data.getChild (0), "vertex"));
    }
}

//==============================================================================
TEST_F (MappingDataTest, FocalMatchingTheSliceMapsItsCornersToTheContentCorners)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    auto& look = addLook();
    auto& focal = addFocal (look, { 0, 0, 100, 100 }, { 1 });
    // toCanvas((0, 0)) is (46340 - 960, 46340 - 540).
    EXPECT_EQ (focal.getTransform().transform.getTranslationX(), 45380.0f);
    EXPECT_EQ (focal.getTransform().transform.getTranslationY(), 45800.0f);

    auto node = buildFirstLook();

    EXPECT_EQ (node["resolution"].toString(), "1920, 1080");
    // The vertices come from the slice. 100 / 1920 gives (0.0520833 - 0.5) * 2 = -0.895833, and
    // 100 / 1080 gives -0.814815. The uvs span the focal's whole content.
    EXPECT_EQ (pointTexts (node, "vertex"), juce::StringArray ({ "-1, -1", "-0.895833, -1", "-0.895833, -0.814815", "-1, -0.814815" }));
    EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0, 0", "1, 0", "1, 1", "0, 1" }));
    EXPECT_EQ (ints (node, "extend"), std::vector<int> (4, 0));
    EXPECT_EQ (ints (node, "mirror"), std::vector<int> (4, 0));

    auto indices = ints (node, "index");
    // Only the set of indices is checked, so any triangulation of the four corners passes.
    EXPECT_EQ (std::set<int> (indices.begin(), indices.end()), (std::set<int> { 0, 1, 2, 3 }));
}

TEST_F (MappingDataTest, VertexFollowsTheArenaPlacementAndRegionTheCurrentOne)
{
    // The slice was moved on the stage by 100 pixels; the focal stands over
    // its new place. The plug-ins draw where Arena has the slice.
    auto& screen = addScreen (7);
    auto& slice = addSlice (screen, 1, { 0, 0, 100, 100 });
    slice.setTransform ({ juce::AffineTransform::translation (100, 0), 0.0f });
    addFocal (addLook(), { 100, 0, 100, 100 }, { 1 });

    // The slice's transform shifts it 100 px right, but its vertices stay at its untransformed
    // outline (x = 0 gives -1). The focal at x = 100 sees the whole slice, so the uvs run from 0
    // to 1.
    auto node = buildFirstLook();

    EXPECT_EQ (pointTexts (node, "vertex")[0], "-1, -1");
    EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0, 0", "1, 0", "1, 1", "0, 1" }));
}

TEST_F (MappingDataTest, HalfCoveringFocalCutsWithoutExtendAndTilesWithIt)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    auto& look = addLook();
    // A focal 50 px wide over a 100 px slice, with extend left at its default.
    auto& focal = addFocal (look, { 0, 0, 50, 100 }, { 1 });

    {
        auto node = buildFirstLook();
        auto vertices = parsePoints (node, "vertex");
        auto uvs = parsePoints (node, "uv");
        ASSERT_EQ (vertices.size(), 4u);

        for (size_t k = 0; k < uvs.size(); ++k)
        {
            EXPECT_GE (uvs[k].x, 0.0f);
            EXPECT_LE (uvs[k].x, 1.0f);
            // Turns the vertex back into a stage pixel; the uv should be that pixel over the
            // focal's 50 px width.
            auto pixelX = (vertices[k].x / 2.0f + 0.5f) * 1920.0f;
            EXPECT_NEAR (uvs[k].x, pixelX / 50.0f, 1e-3f) << "each uv stays with its own vertex";
        }

        EXPECT_TRUE (containsPoint (uvs, { 1.0f, 1.0f }));
        EXPECT_NEAR (std::max_element (vertices.begin(), vertices.end(), [] (auto a, auto b) { return a.x < b.x; })->x,
                     (50.0f / 1920.0f - 0.5f) * 2.0f, 1e-5f) << "only the covered half is drawn";
        EXPECT_EQ (ints (node, "extend"), std::vector<int> (4, 0));
    }

    // With extend set, the slice is drawn whole: its 100 px over the 50 px focal gives u up to 2.
    focal.extend = 1;

    {
        auto node = buildFirstLook();
        EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0, 0", "2, 0", "2, 1", "0, 1" }));
        EXPECT_EQ (pointTexts (node, "vertex")[1], "-0.895833, -1") << "the whole slice is drawn";
        EXPECT_EQ (ints (node, "extend"), std::vector<int> (4, 1));
    }
}

TEST_F (MappingDataTest, FlipTurnsTheUvsAndRaisesTheMirrorCode)
{
    // Flip picks the first uv as in the scaled case, but on the 0..1 content. With mirror 1, the
    // mirror code is 1 for flips 0 and 2 and 2 for flips 1 and 3; with mirror 0 it stays 0.
    struct Case { int flip, mirror; const char* firstUv; int mirrorCode; };
    const Case cases[] = {
        { 0, 0, "0, 0", 0 },
        { 1, 0, "1, 0", 0 },
        { 2, 0, "0, 1", 0 },
        { 3, 0, "1, 1", 0 },
        { 0, 1, "0, 0", 1 },
        { 1, 1, "1, 0", 2 },
        { 2, 1, "0, 1", 1 },
        { 3, 1, "1, 1", 2 },
    };

    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    auto& focal = addFocal (addLook(), { 0, 0, 100, 100 }, { 1 });

    // The same focal is changed and rebuilt each round; build() makes a fresh model each time.
    for (auto& c : cases)
    {
        focal.flip = c.flip;
        focal.mirror = c.mirror;
        auto node = buildFirstLook();

        EXPECT_EQ (pointTexts (node, "uv")[0], c.firstUv) << "flip " << c.flip << " mirror " << c.mirror;
        EXPECT_EQ (ints (node, "mirror"), std::vector<int> (4, c.mirrorCode)) << "flip " << c.flip << " mirror " << c.mirror;
    }
}

TEST_F (MappingDataTest, TwoSlicesAreNumberedOneAfterTheOther)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    addSlice (screen, 2, { 100, 0, 100, 100 });
    // One 200 px focal over both slices: slice 1 reads u 0..0.5 and slice 2 reads 0.5..1.
    addFocal (addLook(), { 0, 0, 200, 100 }, { 1, 2 });

    auto node = buildFirstLook();
    auto indices = ints (node, "index");

    ASSERT_EQ (parsePoints (node, "vertex").size(), 8u);
    ASSERT_EQ (indices.size(), 12u);
    // The first six indices name only slice 1's vertices 0..3, and the next six only slice 2's
    // vertices 4..7.
    EXPECT_EQ (std::set<int> (indices.begin(), indices.begin() + 6), (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (std::set<int> (indices.begin() + 6, indices.end()), (std::set<int> { 4, 5, 6, 7 }));
    EXPECT_EQ (pointTexts (node, "uv"),
               juce::StringArray ({ "0, 0", "0.5, 0", "0.5, 1", "0, 1", "0.5, 0", "1, 0", "1, 1", "0.5, 1" }));
}

TEST_F (MappingDataTest, HiddenFocalsExcludedAndUnknownSlicesAddNothing)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    addSlice (screen, 2, { 100, 0, 100, 100 });
    auto& look = addLook();
    auto& hiddenFocal = addFocal (look, { 0, 0, 200, 100 }, { 1, 2 });
    // The first focal is hidden by its uid. The second covers 1, 42 and 2 but excludes 1, and no
    // slice has id 42, so only slice 2's four vertices are expected.
    auto& focal = addFocal (look, { 0, 0, 200, 100 }, { 1, 42, 2 });
    focal.excludedIds = { 1 };
    hiddenIds = { hiddenFocal.getUid() };

    auto vertices = parsePoints (buildFirstLook(), "vertex");

    ASSERT_EQ (vertices.size(), 4u);
    // Slice 2 starts at x = 100 px: (100 / 1920 - 0.5) * 2.
    EXPECT_TRUE (containsPoint (vertices, { (100.0f / 1920.0f - 0.5f) * 2.0f, -1.0f }));
    EXPECT_FALSE (containsPoint (vertices, { -1.0f, -1.0f })) << "slice 1 is excluded";
}

TEST_F (MappingDataTest, HiddenSlicesStillShowThroughFocals)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    addFocal (addLook(), { 0, 0, 100, 100 }, { 1 });
    // Hiding slice 1 by id still leaves its four vertices through the focal, unlike a scaled Look,
    // which skips hidden slices.
    hiddenIds = { 1 };

    EXPECT_EQ (parsePoints (buildFirstLook(), "vertex").size(), 4u);
}

TEST_F (MappingDataTest, OutlineWithTwoSubpathsIsOneRing)
{
    auto& screen = addScreen (7);
    // Two squares in one path make 8 points; with extend set, both are drawn whole.
    auto twoSquares = square (0, 0, 100, 100);
    twoSquares.addPath (square (300, 0, 100, 100));
    addSlice (screen, 1, twoSquares, twoSquares);
    addFocal (addLook(), { 0, 0, 400, 100 }, { 1 }).extend = 1;

    auto node = buildFirstLook();
    auto indices = ints (node, "index");

    EXPECT_EQ (parsePoints (node, "vertex").size(), 8u);
    EXPECT_FALSE (indices.empty());
    // A largest index of 7 shows the indices reach into the second subpath.
    EXPECT_EQ (*std::max_element (indices.begin(), indices.end()), 7) << "both subpaths' points are triangulated together";
}

TEST_F (MappingDataTest, DuplicatedLayoutCoversTheSliceWithTheWholeContent)
{
    // The 1920 x 1080 content scaled to cover the 100 x 100 slice is
    // 177.78 x 100, centred: the slice shows u from 0.21875 to 0.78125.
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    // The focal is small and far from the slice, yet the expected uvs are worked from the slice
    // size and the content's aspect alone. 100 / 177.78 = 0.5625 of the width shows, leaving (1 -
    // 0.5625) / 2 = 0.21875 on each side.
    auto& focal = addFocal (addLook(), { 500, 500, 10, 10 }, { 1 });
    focal.distribution = 1;

    auto node = buildFirstLook();

    EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0.21875, 0", "0.78125, 0", "0.78125, 1", "0.21875, 1" }));
    // The vertices still come from the slice's corner (100, 100).
    EXPECT_EQ (pointTexts (node, "vertex")[2], "-0.895833, -0.814815");
}

TEST_F (MappingDataTest, DuplicatedLayoutTurnsTheContentWithTheFocal)
{
    // A focal turned a quarter: the content's long side runs down the slice.
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 0, 0, 100, 100 });
    // The focal is turned by halfPi about its own centre.
    auto& focal = addFocal (addLook(), { 500, 500, 10, 10 }, { 1 }, juce::MathConstants<float>::halfPi);
    focal.distribution = 1;

    auto uvs = parsePoints (buildFirstLook(), "uv");

    // The span is the same as in the upright case, but u falls from 0.78125 at the first corner to
    // 0.21875 at the third.
    ASSERT_EQ (uvs.size(), 4u);
    EXPECT_NEAR (uvs[0].x, 0.78125f, 1e-4f);
    EXPECT_NEAR (uvs[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR (uvs[2].x, 0.21875f, 1e-4f);
    EXPECT_NEAR (uvs[2].y, 1.0f, 1e-4f);
}

TEST_F (MappingDataTest, PerspectiveRegionFollowsTheTurnBetweenSliceAndFocal)
{
    // The slice is turned a quarter about its centre, the focal stands
    // upright over it: the slice's own top-left corner now sits at the
    // focal's top-right, and so on round the square.
    auto& screen = addScreen (7);
    auto& slice = addSlice (screen, 1, { 0, 0, 100, 100 });
    auto quarter = juce::MathConstants<float>::halfPi;
    // A quarter turn about (50, 50) sends (0, 0) to (100, 0), so corner 0 reads uv (1, 0). Corner
    // 1, at (100, 0), goes to (100, 100) and reads (1, 1), and so on.
    slice.setTransform ({ juce::AffineTransform::rotation (quarter, 50, 50), quarter });
    addFocal (addLook(), { 0, 0, 100, 100 }, { 1 });

    auto uvs = parsePoints (buildFirstLook(), "uv");

    ASSERT_EQ (uvs.size(), 4u);
    const juce::Point<float> expected[] { { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };

    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (uvs[k].x, expected[k].x, 1e-4f) << k;
        EXPECT_NEAR (uvs[k].y, expected[k].y, 1e-4f) << k;
    }
}

//==============================================================================
class MappingInputSliceTest : public MappingDataTest
{
protected:
    // A preset of 3840 x 2160 whose right-top quarter is the input slice,
    // and a focal shaped like it that stands exactly over stage slice 1.
    FocalSlice& addFocalWithInputSlice (Look& look)
    {
        // The input slice record: the right-top quarter of a 3840 x 2160 preset, with id 500.
        ArenaSliceRecord record;
        record.name = "Right";
        record.uniqueId = 500;
        record.inputRect = square (1920, 0, 1920, 1080);
        record.outputShape = record.inputRect;

        auto& focal = addFocal (look, { 0, 0, 100, 100 }, { 1 });
        // The focal takes the slice's value tree as its input slice. Its transform then scales by
        // 100 / 1920 and 100 / 1080 and moves to the canvas position of stage pixel (0, 0).
        focal.setInputSlice (ArenaSlice (record).toValueTree());
        focal.setTransform ({ juce::AffineTransform::scale (100.0f / 1920.0f, 100.0f / 1080.0f)
                                  .translated (toCanvas ({ 0, 0 })), 0.0f });
        return focal;
    }

    void SetUp() override
    {
        // Every test in this group starts with slice 1 at (0, 0, 100, 100) on screen 7.
        addSlice (addScreen (7), 1, { 0, 0, 100, 100 });
    }
};

TEST_F (MappingInputSliceTest, FocalReadsFromItsInputSliceInThePresetContent)
{
    auto& look = addLook();
    look.setRoiFile ("Show ROI");
    addFocalWithInputSlice (look);
    // The Look's ROI file names this preset, whose 3840 x 2160 becomes the Look's resolution.
    presets["Show ROI"] = { 3840, 2160 };

    auto node = buildFirstLook();

    EXPECT_EQ (node["resolution"].toString(), "3840, 2160");
    auto uvs = parsePoints (node, "uv");
    ASSERT_EQ (uvs.size(), 4u);
    // The input slice spans 1920..3840 across and 0..1080 down; over 3840 x 2160, that gives u
    // 0.5..1 and v 0..0.5.
    const juce::Point<float> expected[] { { 0.5f, 0 }, { 1, 0 }, { 1, 0.5f }, { 0.5f, 0.5f } };

    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (uvs[k].x, expected[k].x, 1e-4f) << k;
        EXPECT_NEAR (uvs[k].y, expected[k].y, 1e-4f) << k;
    }
}

TEST_F (MappingInputSliceTest, FocalWithoutUsablePresetSizeIsSkipped)
{
    // Four unusable cases. The Look names no preset, names one missing from presets (so it
    // resolves to 0 x 0), resolves to zero width and height, or resolves to only a zero height.
    struct Case { const char* what; const char* roifile; std::pair<int, int> size; };
    const Case cases[] = {
        { "no preset named",   "",          { 3840, 2160 } },
        { "missing preset",    "Gone ROI",  { 3840, 2160 } },
        { "zero size",         "Show ROI",  { 0, 0 } },
        { "zero height",       "Show ROI",  { 3840, 0 } },
    };

    for (auto& c : cases)
    {
        // Screens from SetUp are kept; looks and presets are reset in each case.
        looks.clear();
        presets.clear();
        presets["Show ROI"] = c.size;
        auto& look = addLook();
        look.setRoiFile (c.roifile);
        addFocalWithInputSlice (look);
        // A second, plain focal over slice 1 shows the Look is still built, with only this focal
        // mapped.
        addFocal (look, { 0, 0, 100, 100 }, { 1 });

        auto node = buildFirstLook();

        EXPECT_EQ (node["resolution"].toString(), "1920, 1080") << c.what;
        EXPECT_EQ (pointTexts (node, "uv"), juce::StringArray ({ "0, 0", "1, 0", "1, 1", "0, 1" }))
            << c.what << ": only the focal without input slice is mapped";
    }
}

TEST_F (MappingInputSliceTest, HiddenFocalWithInputSliceLeavesTheResolution)
{
    auto& look = addLook();
    look.setRoiFile ("Show ROI");
    // The input-slice focal is hidden by its uid.
    hiddenIds = { addFocalWithInputSlice (look).getUid() };
    presets["Show ROI"] = { 3840, 2160 };

    // A hidden focal does not lend its preset size to the Look.
    EXPECT_EQ (buildFirstLook()["resolution"].toString(), "1920, 1080");
}

//==============================================================================
TEST_F (MappingDataTest, UnmappableGeometryWritesNothingRatherThanNonFiniteNumbers)
{
    // Two slices under one extended 200 px focal.
    auto& screen = addScreen (7);
    auto& flat = addSlice (screen, 1, { 0, 0, 100, 100 });
    addSlice (screen, 2, { 100, 0, 100, 100 });
    auto& look = addLook();
    auto& focal = addFocal (look, { 0, 0, 200, 100 }, { 1, 2 });
    focal.extend = 1;

    // A slice squashed flat by its placement has no inverse.
    flat.setTransform ({ juce::AffineTransform::scale (1.0f, 0.0f), 0.0f });
    EXPECT_EQ (parsePoints (buildFirstLook(), "vertex").size(), 4u) << "only slice 2";

    // A focal without a size, or with a layout that has no region.
    flat.setTransform ({});
    // A focal squashed to zero width leaves the Look with no children.
    focal.setTransform ({ juce::AffineTransform::scale (0.0f, 1.0f), 0.0f });
    EXPECT_EQ (buildFirstLook().getNumChildren(), 0);

    // The focal is put back to its upright placement, so only the distribution value below leaves
    // the Look empty.
    focal.setTransform ({ juce::AffineTransform::translation (toCanvas ({ 0, 0 })), 0.0f });
    focal.distribution = 2;
    EXPECT_EQ (buildFirstLook().getNumChildren(), 0);

    // A stage without a size.
    focal.distribution = 0;
    // With a 0 x 0 stage the root still records "0, 0", but the Look gets no children.
    stageWidth = 0;
    stageHeight = 0;
    auto data = build();
    EXPECT_EQ (data["resolution"].toString(), "0, 0");
    EXPECT_EQ (data.getChild (0).getNumChildren(), 0);
}

//==============================================================================
namespace
{
    // A node of the binary value-tree stream, read byte by byte: for each
    // property its name, type marker and raw payload.
    struct StreamNode
    {
        // marker is the type byte that leads each property's value in the stream; payload holds
        // the bytes after it.
        struct Property { juce::String name; int marker; juce::MemoryBlock payload; };

        juce::String type;
        std::vector<Property> properties;
        std::vector<StreamNode> children;
    };

    juce::MemoryBlock textPayload (const char* text)
    {
        // The expected text payload includes the terminating zero byte, hence strlen + 1.
        return { text, std::strlen (text) + 1 };
    }

    StreamNode readStreamNode (juce::InputStream& in)
    {
        StreamNode node;
        // The layout read here is the type name, then a compressed count of properties, each with
        // name, size, marker and payload. A compressed count of children follows, each read
        // recursively.
        node.type = in.readString();

        for (auto i = in.readCompressedInt(); --i >= 0;)
        {
            StreamNode::Property property;
            property.name = in.readString();
            // The size counts the marker byte too, so the payload is size - 1 bytes.
            auto size = in.readCompressedInt();
            property.marker = in.readByte();
            in.readIntoMemoryBlock (property.payload, size - 1);
            node.properties.push_back (property);
        }

        // Children are read depth first, in the order they were written.
        for (auto i = in.readCompressedInt(); --i >= 0;)
            node.children.push_back (readStreamNode (in));

        return node;
    }
}

TEST_F (MappingDataTest, BinaryStreamHoldsTheExpectedTypes)
{
    auto& screen = addScreen (7);
    addSlice (screen, 1, { 960, 270, 100, 100 });
    auto& look = addLook ("Front");
    // Slice and focal sit at stage pixel (960, 270), 100 x 100, so vertex 0 is ((960 / 1920 - 0.5)
    // * 2, (270 / 1080 - 0.5) * 2) = (0, -0.5).
    addFocal (look, { 960, 270, 100, 100 }, { 1 });

    auto data = build();
    juce::MemoryOutputStream out;
    data.writeToStream (out);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    auto root = readStreamNode (in);
    // Nothing left over means the reader walked the whole stream.
    EXPECT_TRUE (in.isExhausted());

    // Marker values expected for 32-bit ints, text and 64-bit ints.
    constexpr int int32Marker = 1, textMarker = 5, int64Marker = 6;
    EXPECT_EQ (root.type, "data");
    ASSERT_EQ (root.properties.size(), 1u);
    EXPECT_EQ (root.properties[0].name, "resolution");
    EXPECT_EQ (root.properties[0].marker, textMarker);
    EXPECT_EQ (root.properties[0].payload, textPayload ("1920, 1080"));

    ASSERT_EQ (root.children.size(), 1u);
    auto& lookNode = root.children[0];
    ASSERT_EQ (lookNode.properties.size(), 3u);
    EXPECT_EQ (lookNode.properties[0].name, "resolution");
    EXPECT_EQ (lookNode.properties[0].marker, textMarker);
    EXPECT_EQ (lookNode.properties[1].name, "name");
    EXPECT_EQ (lookNode.properties[1].marker, textMarker);
    EXPECT_EQ (lookNode.properties[2].name, "uid");
    EXPECT_EQ (lookNode.properties[2].marker, int64Marker);
    ASSERT_EQ (lookNode.properties[2].payload.getSize(), 8u);
    // The uid's eight payload bytes are read as a little-endian 64-bit value.
    EXPECT_EQ ((juce::int64) juce::ByteOrder::littleEndianInt64 (lookNode.properties[2].payload.getData()), look.getUid());

    std::map<juce::String, int> countOfType;

    for (auto& child : lookNode.children)
    {
        ++countOfType[child.type];
        ASSERT_EQ (child.properties.size(), 1u);
        auto& property = child.properties[0];

        // vertex and uv carry a text "point"; extend, mirror and index carry a four-byte "int".
        if (child.type == "vertex" || child.type == "uv")
        {
            EXPECT_EQ (property.name, "point");
            EXPECT_EQ (property.marker, textMarker);
        }
        else
        {
            EXPECT_EQ (property.name, "int");
            EXPECT_EQ (property.marker, int32Marker);
            EXPECT_EQ (property.payload.getSize(), 4u);
        }
    }

    EXPECT_EQ (countOfType["vertex"], 4);
    EXPECT_EQ (countOfType["uv"], 4);
    EXPECT_EQ (countOfType["extend"], 4);
    EXPECT_EQ (countOfType["mirror"], 4);
    // One square gives four of each per-vertex kind and two triangles of three indices.
    EXPECT_EQ (countOfType["index"], 6);
    EXPECT_EQ (lookNode.children[0].properties[0].payload, textPayload ("0, -0.5"));

    // Read back by the framework, the tree is the same, in the same order.
    auto readBack = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
    EXPECT_TRUE (readBack.isEquivalentTo (data));
    // The read-back values keep their types: an int64 uid, a text point and an int index.
    EXPECT_TRUE (readBack.getChild (0)["uid"].isInt64());
    EXPECT_TRUE (readBack.getChild (0).getChild (0)["point"].isString());
    EXPECT_TRUE (readBack.getChild (0).getChildWithName ("index")["int"].isInt());
}
