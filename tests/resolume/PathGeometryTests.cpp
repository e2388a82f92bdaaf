/*
 * Tests the path geometry helpers that convert JUCE paths to integer Clipper polygons and back.
 * Conversion scales coordinates by 20, truncating toward zero, and joins every subpath into one
 * polygon. Any coordinate beyond 46340 in size gives an empty polygon. Intersection uses the
 * even-odd rule and returns only the first resulting piece. Containment allows a uniform slack
 * based on the narrower side, and rectangle recognition accepts only single closed, axis-aligned,
 * four-corner outlines.
 */
#include "resolume/PathGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    juce::Path square (float x1, float y1, float x2, float y2)
    {
        juce::Path p;
        // leftTopRightBottom takes two corners rather than a width and height.
        p.addRectangle (juce::Rectangle<float>::leftTopRightBottom (x1, y1, x2, y2));
        return p;
    }

    int countSubPaths (const juce::Path& p)
    {
        // Counts only subpath starts, so a multi-piece result shows up as more than one.
        int count = 0;

        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++count;

        return count;
    }

    // Area of every flattened subpath taken together (shoelace over the
    // start points), enough to tell which piece a result holds.
    double areaOf (const juce::Path& p)
    {
        double twiceArea = 0.0;
        juce::PathFlatteningIterator it (p);

        while (it.next())
            twiceArea += (double) it.x1 * it.y2 - (double) it.x2 * it.y1;

        return std::abs (twiceArea) / 2.0;
    }
}

TEST (PathGeometry, OverlappingSquaresIntersectToTheSharedSquare)
{
    const auto result = intersectPaths (square (0, 0, 10, 10), square (5, 5, 15, 15));

    EXPECT_EQ (result.getBounds(), juce::Rectangle<float> (5, 5, 5, 5));
    EXPECT_EQ (countSubPaths (result), 1);
    EXPECT_NEAR (areaOf (result), 25.0, 1e-6);
    // Four points: the shared square's corners, without the closing point repeated.
    EXPECT_EQ (pathToClipperPath (result).size(), 4u);
}

TEST (PathGeometry, SquaresThatTouchOrMissGiveAnEmptyPath)
{
    struct Case { const char* what; juce::Path other; };
    const Case cases[] = {
        { "sharing an edge",   square (10, 0, 20, 10) },
        { "sharing a corner",  square (10, 10, 20, 20) },
        { "apart",             square (30, 30, 40, 40) },
        { "empty clip",        juce::Path() },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (intersectPaths (square (0, 0, 10, 10), c.other).isEmpty()) << c.what;
}

TEST (PathGeometry, CoordinateLimitIsInclusive)
{
    // 46340 itself is accepted, while 46340.5 and -46341 are both past the limit.
    const auto big = square (0, 0, 46340.0f, 100);
    const auto tooBig = square (0, 0, 46340.5f, 100);
    const auto tooNegative = square (-46341.0f, 0, 0, 100);
    const auto everything = square (-50000, -50000, 50000, 50000);

    EXPECT_FALSE (pathToClipperPath (big).empty());
    EXPECT_TRUE (pathToClipperPath (tooBig).empty());
    EXPECT_TRUE (pathToClipperPath (tooNegative).empty());

    EXPECT_EQ (intersectPaths (big, square (46000, 0, 46340, 100)).getBounds(),
               juce::Rectangle<float>::leftTopRightBottom (46000, 0, 46340, 100));
    EXPECT_TRUE (intersectPaths (tooBig, square (0, 0, 10, 10)).isEmpty());
    // The subject is inside the clip, yet a clip whose coordinates pass the limit makes the whole
    // intersection empty.
    EXPECT_TRUE (intersectPaths (square (0, 0, 10, 10), everything).isEmpty());
}

TEST (PathGeometry, ClipperSpaceHasAResolutionOfOneTwentieth)
{
    // At 20 units per input unit, 0.07 becomes 1.4 and 10 becomes 200.
    const auto polygon = pathToClipperPath (square (0.07f, -0.07f, 10, 10));

    auto has = [&polygon] (ClipperLib::cInt x, ClipperLib::cInt y)
    {
        return std::find (polygon.begin(), polygon.end(), ClipperLib::IntPoint (x, y)) != polygon.end();
    };

    ASSERT_EQ (polygon.size(), 4u);
    EXPECT_TRUE (has (1, -1));     // 1.4 and -1.4 truncate toward zero
    EXPECT_TRUE (has (200, 200));
    EXPECT_TRUE (has (1, 200));
    EXPECT_TRUE (has (200, -1));

    // 0.07 truncates to 1 unit, which reads back as 1 / 20 = 0.05.
    const auto back = intersectPaths (square (0.07f, 0.07f, 10, 10), square (-5, -5, 20, 20));
    EXPECT_FLOAT_EQ (back.getBounds().getX(), 0.05f);
    EXPECT_FLOAT_EQ (back.getBounds().getY(), 0.05f);
}

TEST (PathGeometry, AllSubpathsGoIntoOnePolygon)
{
    auto twoSquares = square (0, 0, 10, 10);
    twoSquares.addRectangle (20, 0, 10, 10);

    // Eight points: both squares' four corners are held in the same polygon, not as two.
    EXPECT_EQ (pathToClipperPath (twoSquares).size(), 8u);
}

TEST (PathGeometry, OnlyTheFirstPieceOfTheIntersectionIsReturned)
{
    // A U shape cut by a bar across both arms gives two separate pieces.
    juce::Path u;
    u.startNewSubPath (0, 0);
    u.lineTo (10, 0);
    u.lineTo (10, 30);
    u.lineTo (20, 30);
    u.lineTo (20, 0);
    u.lineTo (30, 0);
    u.lineTo (30, 40);
    u.lineTo (0, 40);
    u.closeSubPath();

    // The bar from y 5 to 15 crosses the arms at x 0 to 10 and 20 to 30, giving two 10 by 10
    // pieces of area 100; the test accepts either one as the first piece.
    const auto result = intersectPaths (u, square (-5, 5, 35, 15));

    EXPECT_EQ (countSubPaths (result), 1);
    EXPECT_NEAR (areaOf (result), 100.0, 1e-6);
    const auto bounds = result.getBounds();
    EXPECT_TRUE (bounds == juce::Rectangle<float> (0, 5, 10, 10) || bounds == juce::Rectangle<float> (20, 5, 10, 10))
        << bounds.toString();
}

TEST (PathGeometry, IntersectionUsesTheEvenOddRule)
{
    // A pentagram: under even-odd its centre is a hole, under non-zero it is filled.
    juce::Path star;
    const auto centre = juce::Point<float> (50, 50);

    for (int i = 0; i < 5; ++i)
    {
        // Taking vertices 0, 2, 4, 1, 3 around the circle draws the five-pointed star rather than
        // a pentagon.
        const auto angle = juce::MathConstants<float>::twoPi * (float) ((i * 2) % 5) / 5.0f;
        const auto p = centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 40.0f;

        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }

    star.closeSubPath();

    // The small square at the centre lies in the inner pentagon, which even-odd leaves as a hole.
    EXPECT_TRUE (intersectPaths (star, square (48, 48, 52, 52)).isEmpty());
    // The top point is at y = 50 - 40 = 10, so y 11 to 20 lies within that tip.
    EXPECT_FALSE (intersectPaths (star, square (48, 11, 52, 20)).isEmpty());   // inside the top point
}

TEST (PathGeometry, IntersectionOfFramesWithHoles)
{
    // Each frame is one ring with a hole; under even-odd the joined polygon
    // keeps the hole, so the overlap of two frames avoids both holes.
    auto frameA = square (0, 0, 30, 30);
    // Frame A is the square 0 to 30 with the hole 10 to 20; frame B is 15 to 45 with the hole 25
    // to 35.
    frameA.addRectangle (10, 10, 10, 10);
    auto frameB = square (15, 15, 45, 45);
    frameB.addRectangle (25, 25, 10, 10);

    const auto result = intersectPaths (frameA, frameB);

    ASSERT_FALSE (result.isEmpty());
    EXPECT_EQ (countSubPaths (result), 1);
    EXPECT_FALSE (result.contains (17, 17));   // inside frame A's hole
    EXPECT_FALSE (result.contains (27, 27));   // inside frame B's hole
    // The overlap can only lie where both outer squares meet, which is 15 to 30 on each axis.
    EXPECT_TRUE (juce::Rectangle<float> (15, 15, 15, 15).contains (result.getBounds()));
}

TEST (PathGeometry, ContainmentTable)
{
    struct Case { const char* what; juce::Path container, contained; bool expected; };
    const auto reference = square (0, 0, 100, 100);
    juce::Path circle;
    circle.addEllipse (10, 10, 80, 80);

    // The middle cases set the edges of the tolerance: rounding to the same bounds and
    // overshooting by half a unit still count as contained, but one and a half units does not. An
    // empty path counts as contained even by an empty container.
    const Case cases[] = {
        { "inside",                         reference, square (10, 10, 90, 90), true },
        { "same bounds after rounding",     reference, square (0.2f, 0.2f, 100.1f, 100.1f), true },
        { "within the one-unit slack",      reference, square (-0.5f, -0.5f, 100.5f, 100.5f), true },
        { "beyond the slack",               reference, square (-1.5f, 0, 98.5f, 100), false },
        { "partly outside",                 reference, square (50, 50, 150, 150), false },
        { "apart",                          reference, square (200, 200, 300, 300), false },
        { "empty contained",                reference, juce::Path(), true },
        { "empty contained, empty container", juce::Path(), juce::Path(), true },
        { "circle in square",               reference, circle, true },
        { "square corner outside circle",   circle, square (20, 20, 80, 80), false },
        { "small square in circle",         circle, square (40, 40, 60, 60), true },
        { "larger container",               square (10, 10, 90, 90), reference, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (pathContainsPath (c.container, c.contained), c.expected) << c.what;
}

TEST (PathGeometry, SlackScalesUniformlyWithTheNarrowerSide)
{
    // A 100 x 10 container grows by the smaller factor (102/100), so it gains
    // one unit along x but only 0.1 along y.
    const auto wide = square (0, 0, 100, 10);

    // Overshooting by 0.9 on the long sides fits within the one unit of x slack.
    EXPECT_TRUE (pathContainsPath (wide, square (-0.9f, 2, 100.9f, 8)));
    // Half a unit above the top is beyond the 0.1 of y slack.
    EXPECT_FALSE (pathContainsPath (wide, square (10, -0.5f, 90, 8)));
}

TEST (PathGeometry, AxisAlignedRectanglesAreRecognisedAndNothingElse)
{
    // Builds paths from JUCE's path string format, where m starts a subpath, l lists line points,
    // q a quadratic and z closes it.
    auto fromString = [] (const char* text)
    {
        juce::Path p;
        p.restoreFromString (text);
        return p;
    };

    struct Case
    {
        const char* path;
        std::optional<juce::Rectangle<float>> expected;
    };

    // Only a single closed outline of four distinct axis-aligned corners is accepted, in either
    // turning direction. A repeated start point does not count as a corner. Extra corners, slants,
    // zero height, a triangle, a second subpath, curves and the empty string all give no
    // rectangle.
    const Case cases[] = {
        { "m 0 0 l 54 0 54 60.75 0 60.75 z", juce::Rectangle<float> (0, 0, 54, 60.75f) },
        { "m 10 5 l 10 25 30 25 30 5 z", juce::Rectangle<float> (10, 5, 20, 20) },            // turning the other way
        { "m 30 25 l 10 25 10 5 30 5 10 5 z", std::nullopt },                                 // a fifth corner
        { "m 30 25 l 10 25 10 5 30 5 30 25 z", juce::Rectangle<float> (10, 5, 20, 20) },     // start point repeated
        { "m 0 0 l 54 0 54 60.75 0 60.75", std::nullopt },                                    // open: its stroke differs
        { "m 0 0 l 54 0 54 60.75 0 61 z", std::nullopt },                                     // a slanted side
        { "m 0 0 l 54 0 60 60 0 60 z", std::nullopt },
        { "m 0 0 l 54 0 54 0 0 0 z", std::nullopt },                                          // no height
        { "m 0 0 l 10 0 10 10 z", std::nullopt },                                             // a triangle
        { "m 0 0 l 10 0 10 10 0 10 z m 20 20 l 30 20 30 30 20 30 z", std::nullopt },          // two subpaths
        { "m 0 0 l 10 0 q 12 5 10 10 l 0 10 z", std::nullopt },                               // a curve
        { "", std::nullopt },
    };

    for (auto& c : cases)
        EXPECT_EQ (axisAlignedRectangleOf (fromString (c.path)), c.expected) << c.path;

    // The outline that addRectangle produces is also recognised, with its bounds returned
    // unchanged.
    EXPECT_EQ (axisAlignedRectangleOf (square (-5, -4, 7, 9)), juce::Rectangle<float>::leftTopRightBottom (-5, -4, 7, 9));
}
