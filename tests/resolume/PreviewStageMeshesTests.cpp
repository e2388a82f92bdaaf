/*
 * Tests buildPreviewMeshes on a Stage that is both the StageController and its own
 * ItemStateController, filled with screens of rectangular slices. The helpers build slice records
 * and read meshes back, where each vertex is four floats: position x and y, then u and v. The
 * tests check which slices are meshed and in what order, that positions map the visible bounds
 * onto -1..1 with y pointing up, that UVs are input pixels divided by the stage size, and how the
 * guide picture becomes the background mesh.
 */
#include "app/BackgroundSlice.h"
#include "app/ItemStateController.h"
#include "app/StageController.h"
#include "resolume/PreviewStageMeshes.h"

#include <gtest/gtest.h>

namespace
{
    juce::Path rectangle (juce::Rectangle<float> r)
    {
        juce::Path path;
        path.addRectangle (r);
        return path;
    }

    // The input rectangle r as Arena holds it: turned by the orientation about its centre.
    ArenaSliceRecord sliceRecord (juce::int64 id, juce::Rectangle<float> r, float orientation = 0.0f)
    {
        ArenaSliceRecord record;
        record.uniqueId = id;
        record.name = "Slice " + juce::String (id);
        record.inputRect = rectangle (r);
        // The rotation is about the rectangle's centre, so orientation 0 leaves the path equal to
        // r; the output shape copies the input, so the slice is placed where it samples.
        record.inputRect.applyTransform (juce::AffineTransform::rotation (orientation, r.getCentreX(), r.getCentreY()));
        record.inputOrientation = orientation;
        record.outputShape = record.inputRect;
        return record;
    }

    ArenaScreen screenRecord (juce::int64 id, std::initializer_list<ArenaSliceRecord> slices)
    {
        ArenaScreen screen;
        screen.uniqueId = id;
        screen.name = "Screen " + juce::String (id);

        for (auto& s : slices)
            screen.slices.add (s);

        return screen;
    }

    struct Stage : public StageController, public ItemStateController
    {
        Stage()
        {
            // The stage reads hidden and folded states from itself, so setHidden and setFolded on
            // the stage are what build() sees; build() passes *this twice for the same reason.
            setItemStates (this);
            setStageSize (1920, 1080);
        }

        PreviewMeshes build() const { return buildPreviewMeshes (*this, *this, guide.get()); }

        void useGuidePicture (int width, int height)
        {
            // A blank RGB PNG of the given size is written and flushed before fromImageFile reads
            // it, so the loader sees the whole file.
            auto file = folder.getFile().withFileExtension ("png");
            juce::Image picture (juce::Image::RGB, width, height, true);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (picture, out);
            out.flush();
            guide = BackgroundSlice::fromImageFile (file);
        }

        juce::TemporaryFile folder { ".png" };
        std::unique_ptr<BackgroundSlice> guide;
    };

    // Vertex k takes floats 4k to 4k+3; for k = 1, positionOf reads floats 4 and 5 and uvOf reads
    // 6 and 7.
    juce::Point<float> positionOf (const PreviewMesh& m, int k) { return { m.vertices[(size_t) k * 4], m.vertices[(size_t) k * 4 + 1] }; }
    juce::Point<float> uvOf (const PreviewMesh& m, int k)       { return { m.vertices[(size_t) k * 4 + 2], m.vertices[(size_t) k * 4 + 3] }; }

    template <typename PointOf>
    juce::Rectangle<float> boundsOf (const PreviewMesh& m, int first, int count, PointOf pointOf)
    {
        // The bounds start at the first vertex, not at the origin, so they hug the points read.
        auto lo = pointOf (m, first), hi = lo;

        for (int k = first; k < first + count; ++k)
        {
            auto p = pointOf (m, k);
            lo = { juce::jmin (lo.x, p.x), juce::jmin (lo.y, p.y) };
            hi = { juce::jmax (hi.x, p.x), juce::jmax (hi.y, p.y) };
        }

        return { lo, hi };
    }

    juce::Rectangle<float> uvBounds (const PreviewMesh& m, int first, int count)   { return boundsOf (m, first, count, uvOf); }
}

TEST (PreviewStageMeshes, AnEmptyStageGivesTwoEmptyMeshes)
{
    Stage stage;
    auto meshes = stage.build();
    EXPECT_TRUE (meshes.slices.vertices.empty());
    EXPECT_TRUE (meshes.slices.indices.empty());
    EXPECT_TRUE (meshes.background.vertices.empty());
    EXPECT_TRUE (meshes.background.indices.empty());
    // With nothing visible, the bounds are the 80-pixel margin around the origin.
    EXPECT_EQ (stage.getVisibleSlicesBounds(), juce::Rectangle<float> (-80, -80, 160, 160));
}

TEST (PreviewStageMeshes, HiddenSlicesAndFoldedScreensAreLeftOutAndTheRestIsNumberedOn)
{
    Stage stage;
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 0, 0, 100, 100 }), sliceRecord (12, { 200, 0, 100, 100 }) }),
                        screenRecord (2, { sliceRecord (21, { 0, 200, 100, 100 }) }),
                        screenRecord (3, { sliceRecord (31, { 200, 200, 100, 100 }) }) });

    // Four slices of four vertices each make 16.
    EXPECT_EQ (stage.build().slices.getNumVertices(), 16);

    stage.setHidden (12, true);
    stage.setFolded (2, true);
    auto meshes = stage.build();

    // Hiding slice 12 and folding screen 2 leave slices 11 and 31: two quads, so 8 vertices and 2
    // × 6 indices.
    ASSERT_EQ (meshes.slices.getNumVertices(), 8);
    ASSERT_EQ (meshes.slices.indices.size(), 12u);

    // The first quad's six indices refer to vertices 0 to 3 and the second's to 4 to 7, so each
    // slice's indices are offset by its first vertex.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (meshes.slices.indices[i] >= 4, i >= 6) << i;

    // The two shown slices are 11 (input at the top-left) and 31, in either order.
    auto first = uvBounds (meshes.slices, 0, 4), second = uvBounds (meshes.slices, 4, 4);
    EXPECT_EQ (juce::jmin (first.getX(), second.getX()), 0.0f);
    // Slice 31's input starts at x 200, so its u starts at 200 / 1920.
    EXPECT_FLOAT_EQ (juce::jmax (first.getX(), second.getX()), 200.0f / 1920.0f);
}

TEST (PreviewStageMeshes, PositionsFillTheVisibleBoundsWithYUpAndUvsSampleTheInput)
{
    Stage stage;
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 0, 0, 960, 540 }) }) });

    // Area (-80, -80, 1120, 700): the slice sits 80 in from each edge.
    auto meshes = stage.build();
    ASSERT_EQ (meshes.slices.getNumVertices(), 4);

    auto positions = boundsOf (meshes.slices, 0, 4, positionOf);
    // The left edge at 80 of 1120 maps to (0.0714 - 0.5) × 2 ≈ -0.857.
    EXPECT_FLOAT_EQ (positions.getX(), (80.0f / 1120.0f - 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ (positions.getBottom(), -(80.0f / 700.0f - 0.5f) * 2.0f); // top edge, y up
    // 960 / 1920 and 540 / 1080 are both 0.5.
    EXPECT_EQ (uvBounds (meshes.slices, 0, 4), juce::Rectangle<float> (0, 0, 0.5f, 0.5f));

    // The slice's top-left corner (placed at (0, 0)) samples the composition's top-left.
    for (int k = 0; k < 4; ++k)
    {
        // Negative x and positive y pick the top-left corner in y-up coordinates.
        if (positionOf (meshes.slices, k).x < 0 && positionOf (meshes.slices, k).y > 0)
        {
            EXPECT_EQ (uvOf (meshes.slices, k), juce::Point<float> (0, 0));
        }
    }
}

TEST (PreviewStageMeshes, LargerSlicesComeFirstMeasuredUpright)
{
    Stage stage;
    // A 200 x 50 slice turned by 45 degrees measures 10000 upright, though its
    // placed bounds (about 177 x 177) are larger than the 300 x 100 slice,
    // which therefore comes first; the 100 x 100 one ties with the turned one.
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 0, 0, 100, 100 }),
                                           sliceRecord (12, { 400, 0, 200, 50 }, juce::MathConstants<float>::pi / 4.0f),
                                           sliceRecord (13, { 0, 600, 300, 100 }) }) });

    auto* turned = stage.getScreens()[0]->slices[1];
    // The upright bounds undo the orientation, giving back 200 × 50.
    auto upright = uprightSliceBounds (*turned);
    EXPECT_NEAR (upright.getWidth(), 200.0f, 0.01f);
    EXPECT_NEAR (upright.getHeight(), 50.0f, 0.01f);

    auto meshes = stage.build();
    ASSERT_EQ (meshes.slices.getNumVertices(), 12);
    auto first = uvBounds (meshes.slices, 0, 4);
    // The first quad is slice 13: 300 × 100 = 30000 beats 10000, and its input begins at y 600.
    EXPECT_FLOAT_EQ (first.getY(), 600.0f / 1080.0f);
    EXPECT_FLOAT_EQ (first.getWidth(), 300.0f / 1920.0f);
}

TEST (PreviewStageMeshes, TheGuideIsMeshedOverItsWholePictureEvenWhenHidden)
{
    Stage stage;
    stage.setScreens ({ screenRecord (1, { sliceRecord (11, { 0, 0, 1920, 1080 }) }) });
    stage.useGuidePicture (200, 100);
    ASSERT_NE (stage.guide, nullptr);
    // The guide is hidden by its uid, yet the test still expects a background mesh.
    stage.setHidden (stage.guide->getUid(), true);

    auto meshes = stage.build();
    ASSERT_EQ (meshes.background.getNumVertices(), 4);
    ASSERT_EQ (meshes.background.indices.size(), 6u);
    // The UVs cover the whole picture, 0 to 1 on both axes.
    EXPECT_EQ (uvBounds (meshes.background, 0, 4), juce::Rectangle<float> (0, 0, 1, 1));

    // Centred on the stage centre: the picture spans (860, 490) to (1060, 590) in
    // stage pixels of the area (-80, -80, 2080, 1240).
    for (int k = 0; k < 4; ++k)
    {
        auto p = positionOf (meshes.background, k);
        auto uv = uvOf (meshes.background, k);
        // The picture is centred: (1920 - 200) / 2 = 860. The area's left edge is -80, so uv.x 0
        // gives ((860 + 80) / 2080 - 0.5) × 2 ≈ -0.096.
        EXPECT_FLOAT_EQ (p.x, ((860.0f + 200.0f * uv.x + 80.0f) / 2080.0f - 0.5f) * 2.0f) << k;
        EXPECT_FLOAT_EQ (p.y, -((490.0f + 100.0f * uv.y + 80.0f) / 1240.0f - 0.5f) * 2.0f) << k;
    }
}

TEST (PreviewStageMeshes, AGuideOnAStageWithoutSizeStillSpansItsPicture)
{
    Stage stage;
    // With a zero-sized stage, the guide still gets a full 0..1 UV quad.
    stage.setStageSize (0, 0);
    stage.useGuidePicture (20, 10);
    ASSERT_NE (stage.guide, nullptr);

    auto meshes = stage.build();
    ASSERT_EQ (meshes.background.getNumVertices(), 4);
    EXPECT_EQ (uvBounds (meshes.background, 0, 4), juce::Rectangle<float> (0, 0, 1, 1));
}
