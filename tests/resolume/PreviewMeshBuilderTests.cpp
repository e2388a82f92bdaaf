/*
 * Checks how PreviewMeshBuilder turns a slice's placed output outline and its input outline into
 * interleaved vertex data and triangle indices. Each vertex is four floats: an output position in
 * clip space with y up, then a texture coordinate with y down. The Mesh helper reads vertex k at
 * offset k * 4. Further tests cover how curves are flattened, which uv a vertex gets when the two
 * outlines differ in point count, the whole-picture outline, upright bounds and largest-first
 * sorting.
 */
#include "resolume/PreviewMeshBuilder.h"

#include <gtest/gtest.h>

namespace
{
    juce::Path rectangle (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    // Collects what appendSliceMesh appends. position and uv index the flat vertex array at four
    // floats per vertex and do no bounds check.
    struct Mesh
    {
        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;

        juce::Point<float> position (int k) const { return { vertices[(size_t) k * 4], vertices[(size_t) k * 4 + 1] }; }
        juce::Point<float> uv (int k) const       { return { vertices[(size_t) k * 4 + 2], vertices[(size_t) k * 4 + 3] }; }
    };

    // Output area used where its exact place does not matter; the tests pass it together with a
    // 1920 x 1080 composition size.
    const juce::Rectangle<float> fullHd { 0.0f, 0.0f, 1920.0f, 1080.0f };
}

TEST (PreviewMeshBuilder, RectanglesGiveFourVerticesAndTwoTrianglesNumberedOnFromThePreviousOnes)
{
    Mesh mesh;
    auto square = rectangle (0, 0, 100, 100);

    PreviewMeshBuilder::appendSliceMesh (square, {}, square, fullHd, 1920, 1080, mesh.vertices, mesh.indices);
    // 16 floats are four vertices of four floats each; 6 indices are two triangles.
    ASSERT_EQ (mesh.vertices.size(), 16u);
    ASSERT_EQ (mesh.indices.size(), 6u);

    for (auto i : mesh.indices)
        EXPECT_LT (i, 4u);

    PreviewMeshBuilder::appendSliceMesh (square, juce::AffineTransform::translation (500, 0), square, fullHd,
                                         1920, 1080, mesh.vertices, mesh.indices);
    ASSERT_EQ (mesh.vertices.size(), 32u);
    ASSERT_EQ (mesh.indices.size(), 12u);

    // The second slice's indices are offset by the four vertices already in the arrays, so they
    // fall in 4..7 and never point into the first slice.
    for (size_t i = 6; i < 12; ++i)
    {
        EXPECT_GE (mesh.indices[i], 4u);
        EXPECT_LT (mesh.indices[i], 8u);
    }
}

TEST (PreviewMeshBuilder, PositionsSpanTheOutputAreaWithYUpAndUvsFollowTheInputOutline)
{
    Mesh mesh;
    // Translating the 1000 x 500 outline by (-80, -80) lays it exactly on this area, so its
    // corners map to clip coordinates -1 and 1.
    juce::Rectangle<float> area (-80, -80, 1000, 500);

    // Fills the output area exactly once placed; samples the composition's top-left quarter.
    PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, 1000, 500), juce::AffineTransform::translation (-80, -80),
                                         rectangle (0, 0, 960, 540), area, 1920, 1080, mesh.vertices, mesh.indices);
    ASSERT_EQ (mesh.vertices.size(), 16u);

    // addRectangle starts bottom-left, then top-left, top-right, bottom-right.
    struct Expected { float x, y, u, v; };
    // The outline's bottom-left (0, 500) lands at (-1, -1) with y up. Its input point (0, 540) in
    // the 1920 x 1080 composition gives uv (0, 540 / 1080) = (0, 0.5) with y down.
    const Expected expected[] = { { -1, -1, 0, 0.5f }, { -1, 1, 0, 0 }, { 1, 1, 0.5f, 0 }, { 1, -1, 0.5f, 0.5f } };

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_FLOAT_EQ (mesh.position (k).x, expected[k].x);
        EXPECT_FLOAT_EQ (mesh.position (k).y, expected[k].y);
        EXPECT_FLOAT_EQ (mesh.uv (k).x, expected[k].u);
        EXPECT_FLOAT_EQ (mesh.uv (k).y, expected[k].v);
    }
}

TEST (PreviewMeshBuilder, CurvedOutlinesAreFlattenedCoarselyAndStillTriangulated)
{
    Mesh mesh;
    juce::Path circle;
    circle.addEllipse (0, 0, 200, 200);

    PreviewMeshBuilder::appendSliceMesh (circle, {}, circle, fullHd, 1920, 1080, mesh.vertices, mesh.indices);

    auto points = (int) PreviewMeshBuilder::flattenedPoints (circle).size();
    EXPECT_GT (points, 8);
    EXPECT_LT (points, 100); // a fine tolerance would give hundreds
    EXPECT_EQ (mesh.vertices.size(), (size_t) points * 4);
    // A flattened outline of n points gives one vertex per point and n - 2 triangles; for example
    // 20 points give 80 floats and 54 indices.
    EXPECT_EQ (mesh.indices.size(), (size_t) (points - 2) * 3);
}

TEST (PreviewMeshBuilder, PositionsWithoutAMatchingInputPointStillGetAVertex)
{
    Mesh mesh;
    juce::Path triangle;
    triangle.addTriangle (0, 0, 100, 0, 0, 100);

    // Four positions, three input points: the fourth vertex reuses the last uv.
    PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, 100, 100), {}, triangle, fullHd, 100, 100,
                                         mesh.vertices, mesh.indices);
    ASSERT_EQ (mesh.vertices.size(), 16u);
    EXPECT_EQ (mesh.uv (3), mesh.uv (2));

    // No input outline at all: uvs are 0.
    Mesh bare;
    PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, 100, 100), {}, {}, fullHd, 100, 100, bare.vertices, bare.indices);
    ASSERT_EQ (bare.vertices.size(), 16u);
    EXPECT_EQ (bare.uv (1), juce::Point<float>());
}

TEST (PreviewMeshBuilder, TheWholePictureOutlinePairsWithAnAddRectangleOutline)
{
    Mesh mesh;
    auto outline = PreviewMeshBuilder::wholePictureOutline (400, 300);
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (0, 0, 400, 300));

    PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, 400, 300), {}, outline, { 0, 0, 400, 300 }, 400, 300,
                                         mesh.vertices, mesh.indices);

    // Each corner's uv is the corner itself, seen with y down.
    for (int k = 0; k < 4; ++k)
    {
        // The area equals the 400 x 300 output, so x = 0 maps to -1 and u 0, and x = 400 maps to 1
        // and u 1. The top edge y = 0 maps to position y 1 and v 0.
        EXPECT_FLOAT_EQ (mesh.uv (k).x, (mesh.position (k).x + 1) / 2);
        EXPECT_FLOAT_EQ (mesh.uv (k).y, (1 - mesh.position (k).y) / 2);
    }
}

TEST (PreviewMeshBuilder, UprightBoundsTakeTheRotationOutAndTheLargestSortsFirst)
{
    // A quarter turn about the centre (100, 25) gives the 200 x 50 rectangle 50 x 200 axis-aligned
    // bounds. Passing the same angle back yields the unrotated 200 x 50.
    auto turned = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 100, 25);
    auto bounds = PreviewMeshBuilder::uprightOutlineBounds (rectangle (0, 0, 200, 50), turned,
                                                            juce::MathConstants<float>::halfPi);
    EXPECT_NEAR (bounds.getWidth(), 200.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 50.0f, 0.01f);

    std::vector<juce::Rectangle<float>> items { { 0, 0, 100, 100 }, { 0, 0, 300, 100 }, { 0, 0, 10, 10 }, { 0, 0, 200, 60 } };
    // The areas are 30000, 12000, 10000 and 100, which gives the expected order. The accessor
    // hands each rectangle through unchanged.
    PreviewMeshBuilder::sortLargestFirst (items, [] (const juce::Rectangle<float>& r) { return r; });
    EXPECT_EQ (items.front(), juce::Rectangle<float> (0, 0, 300, 100));
    EXPECT_EQ (items[1], juce::Rectangle<float> (0, 0, 200, 60));
    EXPECT_EQ (items.back(), juce::Rectangle<float> (0, 0, 10, 10));
}
