/*
 * Checks KorvantisSlice's identity, reshaping and tree form. Fresh slices must get distinct uids
 * while copies keep theirs, and setShape must keep the placed centre, rotation and scale of the
 * old outline. toValueTree must write the name, the uid and a shape child holding the path string
 * and its transform. TestSlice writes shape and transform directly, so each case starts from a
 * known placement, and placedBounds maps the outline onto the stage so placements can be compared.
 */
#include "app/KorvantisSlice.h"

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    // Sets the outline and placement straight into the base instead of calling setShape, so a case
    // starts exactly where it says.
    struct TestSlice : public KorvantisSlice
    {
        TestSlice (juce::Path outline, Transform placement)
        {
            shape = std::move (outline);
            transform = placement;
        }
    };

    juce::Path rectangle (float w, float h)
    {
        juce::Path path;
        path.addRectangle (0.0f, 0.0f, w, h);
        return path;
    }

    // Rectangle::transformedBy gives the bounding box of the mapped corners, so a rotated slice's
    // box is larger than its outline. A parallelogram is centrally symmetric, so the box centre is
    // still the placed centre.
    juce::Rectangle<float> placedBounds (const KorvantisSlice& slice)
    {
        return slice.getShape().getBounds().transformedBy (slice.getTransform().transform);
    }
}

TEST (KorvantisSlice, NewSlicesGetFreshIdsAndCopiesKeepThem)
{
    // Two default-constructed slices must differ in uid, while the copy constructor below keeps
    // both uid and name.
    KorvantisSlice a, b;
    EXPECT_NE (a.getUid(), b.getUid());
    EXPECT_TRUE (a.getName().isEmpty());
    EXPECT_TRUE (a.getTransform().transform.isIdentity());

    a.setName ("A");
    KorvantisSlice copy (a);
    EXPECT_EQ (copy.getUid(), a.getUid());
    EXPECT_EQ (copy.getName(), "A");
}

TEST (KorvantisSlice, SetShapeKeepsCentreScaleAndRotation)
{
    struct Case { const char* what; Transform placement; };
    const Case cases[] {
        { "translated",          { juce::AffineTransform::translation (300.0f, 200.0f), 0.0f } },
        { "rotated by 0.5",      { juce::AffineTransform::translation (300.0f, 200.0f).rotated (0.5f, 350.0f, 250.0f), 0.5f } },
        { "scaled and rotated",  { juce::AffineTransform::scale (2.0f).translated (10.0f, 20.0f).rotated (-1.2f, 110.0f, 120.0f), -1.2f } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestSlice slice (rectangle (100.0f, 100.0f), c.placement);
        auto centreBefore = placedBounds (slice).getCentre();
        // Uniform scale of the placement: scaling by s and rotating gives determinant s², so in
        // the third case (scale 2) this is 2, and the 50 x 20 outline must come out 100 x 40.
        auto scale = std::sqrt (std::abs (c.placement.transform.getDeterminant()));

        slice.setShape (rectangle (50.0f, 20.0f));

        // The stored rotation must come through unchanged, bit for bit, rather than being
        // recomputed from the matrix.
        EXPECT_EQ (slice.getTransform().rotation, c.placement.rotation);
        expectPointNear (placedBounds (slice).getCentre(), centreBefore);

        // Taking the rotation out again shows the new outline at the old scale.
        auto upright = slice.getShape();
        upright.applyTransform (slice.getTransform().transform.rotated (-c.placement.rotation, centreBefore.x, centreBefore.y));
        EXPECT_NEAR (upright.getBounds().getWidth(), 50.0f * scale, 1e-2f);
        EXPECT_NEAR (upright.getBounds().getHeight(), 20.0f * scale, 1e-2f);
    }
}

TEST (KorvantisSlice, TreeHoldsNameIdAndShape)
{
    TestSlice slice (rectangle (10.0f, 5.0f), { juce::AffineTransform::translation (1.0f, 2.0f), 0.25f });
    slice.setName ("Left");

    auto tree = slice.toValueTree();
    EXPECT_TRUE (tree.hasType ("slice"));
    EXPECT_EQ (tree.getProperty ("name").toString(), "Left");
    EXPECT_EQ ((juce::int64) tree.getProperty ("uid"), slice.getUid());

    auto shapeTree = tree.getChildWithName ("shape");
    ASSERT_TRUE (shapeTree.isValid());
    juce::Path restored;
    restored.restoreFromString (shapeTree.getProperty ("path").toString());
    expectPathNear (restored, slice.getShape());
    // The transform lives as a child of the shape node, not of the slice node, so it is read from
    // there.
    EXPECT_EQ (Transform::fromValueTree (shapeTree.getChildWithName ("transform")).rotation, 0.25f);
}
