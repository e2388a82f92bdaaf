/*
 * Tests TransformableComponent, which holds an outline path and a placement and derives from them
 * its integer bounds, placed outline, hit area and rubber-band selection. Gesture steps, in parent
 * or local units, each start again from the committed placement until commitGesture makes the
 * current one the base. Steps that would leave a non-invertible matrix or carry the outline past
 * maxPlaceableCoordinate are refused, return false and leave the transform as it was; setOutline
 * falls back to no placement in those same cases.
 */
#include "ui/stage/TransformableComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    juce::Path square (float x, float y, float size)
    {
        juce::Path path;
        path.addRectangle (x, y, size, size);
        return path;
    }

    void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
    }

    // Stage items take clicks; the base class does not.
    struct ClickableItem : public TransformableComponent
    {
        // Turns on clicks for the component itself but not its children; hitTest needs this as
        // well as a point inside the outline.
        ClickableItem() { setInterceptsMouseClicks (true, false); }
    };
}

TEST (TransformableComponent, BoundsRoundTheOutlineEdges)
{
    TransformableComponent item;

    juce::Path outline;
    outline.startNewSubPath (0.4f, 0.6f);
    outline.lineTo (10.6f, 20.4f);
    item.setOutline (outline, {});
    // The path's bounds match its edges rounded to the nearest integer: left 0.4 to 0, top 0.6 to
    // 1, right 10.6 to 11, bottom 20.4 to 20, so 11 wide and 19 high.
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (0, 1, 11, 19));

    item.setRectangleOutline ({ 0.4f, 0.6f, 10.2f, 19.8f });
    // The same rectangle set as a rectangle has position and size rounded each on its own: 10.2 to
    // 10 and 19.8 to 20, hence 10 by 20; the placement is reset to none.
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (0, 1, 10, 20));
    EXPECT_TRUE (item.getTransform().isIdentity());
    EXPECT_EQ (item.getRotation(), 0.0f);

    // Halves go to the even neighbour.
    item.setRectangleOutline ({ 2.5f, 3.5f, 4.5f, 5.5f });
    // 2.5 to 2, 3.5 to 4, 4.5 to 4 and 5.5 to 6.
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (2, 4, 4, 6));
}

TEST (TransformableComponent, GestureStepsStartFromTheCommittedPlacement)
{
    TransformableComponent item;
    item.setOutline (square (0, 0, 10), { juce::AffineTransform::translation (100.0f, 0.0f), 0.0f });

    item.translateInParent ({ 10.0f, 0.0f });
    // The second step replaces the first rather than adding to it: both start from the committed
    // shift of 100, so the result is 120, not 130, and the centre is the square's (5, 5) moved by
    // 120.
    item.translateInParent ({ 20.0f, 0.0f });
    EXPECT_EQ (item.getTransform(), juce::AffineTransform::translation (120.0f, 0.0f));
    EXPECT_EQ (item.getCentre(), juce::Point<float> (125.0f, 5.0f));

    item.commitGesture();
    item.translateInParent ({ 1.0f, 0.0f });
    // After the commit the base is 120, so a step of 1 gives 121.
    EXPECT_EQ (item.getTransform(), juce::AffineTransform::translation (121.0f, 0.0f));
}

TEST (TransformableComponent, LocalStepsApplyBeforeTheCommittedPlacement)
{
    TransformableComponent item;
    item.setOutline (square (0, 0, 10), { juce::AffineTransform::scale (2.0f), 0.0f });

    item.translateLocal ({ 10.0f, 0.0f });
    // The local step goes before the committed scale of 2, so 10 local units move the outline 20
    // in the parent.
    EXPECT_EQ (item.getTransform(), juce::AffineTransform::translation (10.0f, 0.0f).scaled (2.0f));
    expectRectNear (item.getTransformedOutline().getBounds(), { 20, 0, 20, 20 });

    item.translateInParent ({ 10.0f, 0.0f });
    // This parent step also starts from the committed placement and replaces the local one: scale
    // 2, then 10 along, so x is 10.
    expectRectNear (item.getTransformedOutline().getBounds(), { 10, 0, 20, 20 });

    item.scaleLocal ({ 0.5f, 0.5f }, { 0.0f, 0.0f });
    // Half the local size on top of the committed 2 leaves the square at its own 10 by 10.
    expectRectNear (item.getTransformedOutline().getBounds(), { 0, 0, 10, 10 });

    item.scaleInParent ({ 3.0f, 1.0f }, { 10.0f, 10.0f });
    // Tripling x about x = 10 takes the committed span 0 to 20 to 10 + (0 - 10) * 3 = -20 and 10 +
    // (20 - 10) * 3 = 40, 60 wide; the pivot is the centre, so the centre stays.
    expectRectNear (item.getTransformedOutline().getBounds(), { -20, 0, 60, 20 });
    EXPECT_EQ (item.getCentre(), juce::Point<float> (10.0f, 10.0f));
}

TEST (TransformableComponent, RotationsAccumulateOnlyWhenCommitted)
{
    TransformableComponent item;
    item.setOutline (square (0, 0, 10), { juce::AffineTransform::rotation (0.5f, 5.0f, 5.0f), 0.5f });
    auto centreBefore = item.getCentre();

    // rotateTo sets the angle outright, from the committed 0.5 to 1.0, so repeating it changes
    // nothing.
    item.rotateTo (1.0f, { 5, 5 });
    auto once = item.getTransform();
    item.rotateTo (1.0f, { 5, 5 });
    EXPECT_EQ (item.getTransform(), once);
    EXPECT_FLOAT_EQ (item.getRotation(), 1.0f);
    EXPECT_EQ (item.getCentre(), centreBefore);   // rotations leave the centre alone

    item.commitGesture();
    EXPECT_FLOAT_EQ (item.getRotation(), 1.0f);
    EXPECT_EQ (item.getTransform(), once);

    // rotateLocal adds its angle to the committed 1.0.
    item.rotateLocal (0.25f, { 5, 5 });
    EXPECT_FLOAT_EQ (item.getRotation(), 1.25f);
    item.commitGesture();
    EXPECT_FLOAT_EQ (item.getRotation(), 1.25f);

    // Unrotated, the outline is the upright 10 x 10 square again.
    auto unrotated = item.getUnrotatedOutline().getBounds();
    EXPECT_NEAR (unrotated.getWidth(), 10.0f, 1e-3f);
    EXPECT_NEAR (unrotated.getHeight(), 10.0f, 1e-3f);
}

TEST (TransformableComponent, SelectionCallbackOnlyOnChange)
{
    TransformableComponent item;
    juce::Array<bool> told;
    item.onSelectionChanged = [&] (bool selected) { told.add (selected); };

    item.setSelected (false);
    item.setSelected (true);
    item.setSelected (true);
    item.setSelected (false);

    // Setting false on an unselected item and true a second time report nothing; only the two real
    // changes are told.
    EXPECT_EQ (told, juce::Array<bool> ({ true, false }));
    EXPECT_FALSE (item.isSelected());
}

TEST (TransformableComponent, HitsOnlyInsideTheOutlineAndOnlyWhenTakingClicks)
{
    TransformableComponent ignoring;
    ClickableItem clickable;

    juce::Path triangle;
    triangle.addTriangle (0, 0, 20, 0, 0, 20);
    ignoring.setOutline (triangle, {});
    clickable.setOutline (triangle, {});

    EXPECT_FALSE (ignoring.hitTest (2, 2));
    // Same outline, but only the item that takes clicks is hit.
    EXPECT_TRUE (clickable.hitTest (2, 2));
    // 18 + 18 lies past the hypotenuse x + y = 20.
    EXPECT_FALSE (clickable.hitTest (18, 18));   // inside the bounds, outside the outline
}

TEST (TransformableComponent, RubberBandCrossesOrEnclosesTheOutline)
{
    TransformableComponent item;
    // The square covers 100 to 200 on both axes.
    item.setOutline (square (0, 0, 100), { juce::AffineTransform::translation (100.0f, 100.0f), 0.0f });

    struct Case { const char* what; juce::Rectangle<int> band; bool selects; };
    const Case cases[] {
        { "crosses the left edge",  { 50, 150, 100, 10 },   true },
        { "encloses the outline",   { 90, 90, 120, 120 },   true },
        { "exactly its bounds",     { 100, 100, 100, 100 }, true },
        { "wholly inside",          { 120, 120, 20, 20 },   false },
        { "beside it",              { 0, 0, 50, 50 },       false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A band selects when it crosses the outline's edge or holds it whole, not when it lies
        // within it.
        EXPECT_EQ (item.intersectsRectangle (c.band), c.selects);
    }
}

TEST (TransformableComponent, PlacementsThatCannotBeInvertedAreNotApplied)
{
    TransformableComponent item;

    // A placement read from a tree without "t" is all zeros.
    item.setOutline (square (0, 0, 10), Transform::fromValueTree ({}));
    EXPECT_TRUE (item.getTransform().isIdentity());
    EXPECT_EQ (item.getRotation(), 0.0f);
    // The zero placement cannot be inverted, so the item is placed as identity and the centre is
    // the square's own.
    EXPECT_EQ (item.getCentre(), juce::Point<float> (5.0f, 5.0f));

    item.translateInParent ({ 10.0f, 0.0f });
    item.scaleInParent ({ 0.0f, 1.0f }, {});
    // The zero scale is refused, and the translation step before it remains the current transform.
    EXPECT_EQ (item.getTransform(), juce::AffineTransform::translation (10.0f, 0.0f));

    // The component still converts coordinates.
    EXPECT_EQ (item.getLocalPoint (nullptr, juce::Point<int> (15, 5)), juce::Point<int> (5, 5));
}

// An outline carried beyond the placeable area would overflow the framework's
// integer bounds: such a step is refused and says so, and a damaged document's
// placement falls back to none, as one that cannot be inverted does.
TEST (TransformableComponent, PlacementsBeyondThePlaceableAreaAreNotApplied)
{
    // The limit the placed outline is checked against.
    constexpr auto bound = TransformableComponent::maxPlaceableCoordinate;

    struct Case { const char* name; std::function<bool (TransformableComponent&)> step; bool applied; };
    // Each case starts from a 10 by 10 square at (100, 100). Moving by the limit less 1000 leaves
    // the far edge at the limit less 890; moving by the limit puts it past. A half turn about a
    // pivot 6e7 away carries the square to about 1.2e8, which the case expects beyond the limit.
    // Scaling by 2 about (5, 5) and turning 1 radian keep it near where it was.
    const Case cases[] = {
        { "move just inside", [] (auto& c) { return c.translateInParent ({ bound - 1000.0f, 0.0f }); }, true },
        { "move across", [] (auto& c) { return c.translateInParent ({ bound, 0.0f }); }, false },
        { "move far up", [] (auto& c) { return c.translateLocal ({ 0.0f, -1.0e16f }); }, false },
        { "scale about the origin", [] (auto& c) { return c.scaleInParent ({ 1.0e7f, 1.0f }, {}); }, false },
        { "scale in place", [] (auto& c) { return c.scaleLocal ({ 2.0f, 2.0f }, { 5.0f, 5.0f }); }, true },
        { "scale locally beyond", [] (auto& c) { return c.scaleLocal ({ 5.0e15f, 5.0e15f }, {}); }, false },
        { "turn about a far pivot", [] (auto& c) { return c.rotateInParent (3.14159f, { 60000000, 0 }); }, false },
        { "turn about a near pivot", [] (auto& c) { return c.rotateLocal (1.0f, { 5, 5 }); }, true },
    };

    for (const auto& c : cases)
    {
        TransformableComponent item;
        item.setOutline (square (0, 0, 10), { juce::AffineTransform::translation (100.0f, 100.0f), 0.0f });

        // Each step reports whether it was applied.
        EXPECT_EQ (c.step (item), c.applied) << c.name;

        if (! c.applied)
        {
            // A refused step leaves transform, rotation and centre as committed.
            EXPECT_EQ (item.getTransform(), juce::AffineTransform::translation (100.0f, 100.0f)) << c.name;
            EXPECT_EQ (item.getRotation(), 0.0f) << c.name;
            EXPECT_EQ (item.getCentre(), juce::Point<float> (105.0f, 105.0f)) << c.name;
        }
    }

    // As the fault once stored it: the item is placed at the origin instead.
    TransformableComponent damaged;
    // A stored translation of 1e16 lies beyond the limit, so setOutline places the square at the
    // origin.
    damaged.setOutline (square (0, 0, 10), { juce::AffineTransform::translation (1.0e16f, 0.0f), 0.0f });
    EXPECT_TRUE (damaged.getTransform().isIdentity());
    EXPECT_EQ (damaged.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
}

// The placed outline is kept between calls: it must follow every change of
// the outline and of the placement, including a new outline under the same
// placement and a placement that comes back to one measured before.
TEST (TransformableComponent, PlacedOutlineFollowsEveryChange)
{
    TransformableComponent item;
    const Transform shifted { juce::AffineTransform::translation (100.0f, 50.0f), 0.0f };

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };

    const Step steps[] {
        { "first outline",                      [&] { item.setOutline (square (0, 0, 10), shifted); } },
        { "a new outline, the same placement",  [&] { item.setOutline (square (3, 4, 25), shifted); } },
        { "moved in the parent",                [&] { item.translateInParent ({ 7.0f, -3.0f }); } },
        { "moved in its own units",             [&] { item.translateLocal ({ 2.0f, 5.0f }); } },
        { "scaled",                             [&] { item.scaleLocal ({ 2.0f, 0.5f }, { 5.0f, 5.0f }); } },
        { "scaled in the parent",               [&] { item.scaleInParent ({ 1.5f, 3.0f }, { 0.0f, 0.0f }); } },
        { "turned",                             [&] { item.rotateInParent (0.7f, { 110, 55 }); } },
        { "committed and turned to an angle",   [&] { item.commitGesture(); item.rotateTo (-0.3f, { 0, 0 }); } },
        { "back to the committed placement",    [&] { item.translateInParent ({}); } },
        { "an outline without placement",       [&] { item.setOutline (square (0, 0, 10), {}); } },
        { "a rectangle outline",                [&] { item.setRectangleOutline ({ 10.0f, 20.0f, 30.0f, 40.0f }); } },
        { "a placement refused",                [&] { item.translateInParent ({ 2.0e8f, 0.0f }); } },
        { "the first outline again",            [&] { item.setOutline (square (0, 0, 10), shifted); } },
    };

    for (auto& step : steps)
    {
        // Measured before the change as well, so that a kept copy exists.
        item.getTransformedOutline();
        step.change();

        // The expected outline is built afresh from the outline and the current transform, then
        // compared exactly.
        auto expected = item.getOutline();
        expected.applyTransform (item.getTransform());
        EXPECT_TRUE (item.getTransformedOutline() == expected) << step.what;
    }
}
