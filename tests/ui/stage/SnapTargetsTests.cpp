#include "ui/stage/SnapTargets.h"

#include <gtest/gtest.h>

namespace
{
    using Point = juce::Point<float>;

    SnapTargets::Target makeTarget (const juce::Path& outline)
    {
        auto bounds = outline.getBounds().getSmallestIntegerContainer();
        return { outline, bounds, bounds };
    }

    SnapTargets::Target pointTarget (float x, float y)
    {
        juce::Path p;
        p.startNewSubPath (x, y);
        return makeTarget (p);
    }

    SnapTargets::Target rectangleTarget (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        return makeTarget (p);
    }

    // The centre of the stage canvas, which the canvas gives its snap targets.
    const juce::Point<int> stageCentre (46340, 46340);

    // The empty item the canvas keeps at the stage centre.
    SnapTargets::Target originMarker()
    {
        return { {}, { 46340, 46340, 0, 0 }, { 46340, 46340, 0, 0 } };
    }

    // A stage item with its own placement, to take targets the way the
    // transformer does.
    struct FakeItem : public juce::Component
    {
        explicit FakeItem (juce::Rectangle<float> r)
        {
            if (! r.isEmpty())
                outline.addRectangle (r);

            setBounds (r.getSmallestIntegerContainer());
        }

        juce::Path getTransformedOutline() const
        {
            auto p = outline;
            p.applyTransform (getTransform());
            return p;
        }

        juce::Path outline;
    };
}

TEST (SnapTargets, WalksOutlineElementsAndAddsEachCentre)
{
    juce::Path p;
    p.startNewSubPath (0, 0);
    p.lineTo (10, 0);
    p.quadraticTo (20, 5, 20, 10);
    p.cubicTo (15, 20, 5, 20, 0, 20);
    p.closeSubPath();

    SnapTargets snap;

    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { makeTarget (p), pointTarget (100, 200) });

    juce::Array<Point> expected { { 0, 0 }, { 10, 0 }, { 20, 5 }, { 0, 20 }, { 0, 20 }, p.getBounds().getCentre(),
                                  { 100, 200 }, { 100, 200 } };
    EXPECT_EQ (snap.getPoints(), expected);
    EXPECT_EQ (snap.getStageCentre(), stageCentre) << "the targets never move the stage centre";
}

TEST (SnapTargets, SnapPointRadiusAndTies)
{
    struct Case { juce::Array<float> xs; float px; bool matched; float offsetX; };

    const Case cases[] = {
        { { 100 }, 124.0f, true, 24.0f },        // exactly the radius snaps
        { { 100 }, 124.01f, false, 7.0f },       // just outside leaves the offset untouched
        { { 100 }, 76.0f, true, -24.0f },
        { { 95, 105 }, 100.0f, true, -5.0f },    // at equal distance the later point wins
        { { 105, 95 }, 100.0f, true, 5.0f },
        { { 80, 101, 90 }, 100.0f, true, -1.0f } // the nearest wins over a later, farther one
    };

    for (auto& c : cases)
    {
        juce::Array<SnapTargets::Target> targets;

        for (auto x : c.xs)
            targets.add (pointTarget (x, 5000));

        SnapTargets snap;

        snap.setStageCentre (stageCentre);
        snap.setTargets (targets);

        Point offset (7, 9);
        EXPECT_EQ (snap.snapPoint ({ c.px, 0 }, offset), c.matched) << c.px;
        EXPECT_FLOAT_EQ (offset.x, c.offsetX) << c.px;
        EXPECT_FLOAT_EQ (offset.y, 9.0f) << "an unmatched axis is left alone";
    }
}

TEST (SnapTargets, DirectSnapInOneAxisGivesOneGuide)
{
    SnapTargets snap;
    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { pointTarget (1000, 1000) });

    juce::Array<float> xGuides { 1, 2, 3 }, yGuides { 4 };
    auto o = snap.snap ({ 1010, 1030 }, xGuides, yGuides);

    EXPECT_EQ (o, Point (10, 0));
    EXPECT_EQ (xGuides, juce::Array<float> { 1000 });
    EXPECT_TRUE (yGuides.isEmpty());
}

TEST (SnapTargets, MirrorsAboutTheNearestItem)
{
    // The point lies 100 left of A's centre; B offers x 1095, so the point
    // lands as far left of the centre (905) as B lies right of it.
    SnapTargets snap;
    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { rectangleTarget ({ 990, 990, 20, 20 }),
                                                        pointTarget (1095, 5000) });

    juce::Array<float> xGuides, yGuides;
    auto o = snap.snap ({ 900, 1200 }, xGuides, yGuides);

    EXPECT_EQ (o, Point (-5, 0));
    EXPECT_EQ (xGuides, (juce::Array<float> { 1095, 1000 }));
    EXPECT_TRUE (yGuides.isEmpty());
}

TEST (SnapTargets, ExactAlignmentDrawsNoDirectGuideButMayMirror)
{
    // x 905 is itself a snap point, so the direct snap finds nothing to
    // correct; mirrored about A's centre it lies 5 from B.
    SnapTargets snap;
    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { rectangleTarget ({ 990, 990, 20, 20 }),
                                                        pointTarget (1090, 5000), pointTarget (905, 8000) });

    juce::Array<float> xGuides, yGuides;
    auto o = snap.snap ({ 905, 1200 }, xGuides, yGuides);
    EXPECT_EQ (o, Point (-5, 0));
    EXPECT_EQ (xGuides, (juce::Array<float> { 1090, 1000 }));

    // Exactly on a point with nothing to mirror onto: no guides at all.
    SnapTargets lone;
    lone.setStageCentre (stageCentre);
    lone.setTargets (juce::Array<SnapTargets::Target> { pointTarget (300, 300) });
    o = lone.snap ({ 300, 300 }, xGuides, yGuides);
    EXPECT_EQ (o, Point());
    EXPECT_TRUE (xGuides.isEmpty());
    EXPECT_TRUE (yGuides.isEmpty());
}

TEST (SnapTargets, MirrorsAboutTheStageCentreInXOnlyWhereverTheOriginMarkerIsListed)
{
    // The nearest item (at 46100, 46100) offers nothing to mirror onto, so
    // the stage centre does: 46340 - 200 snaps to 46340 - 190. The stage
    // centre is the canvas's, not that of whichever target comes first.
    using Targets = juce::Array<SnapTargets::Target>;
    const Targets orders[] = {
        { originMarker(), pointTarget (46530, 50000), pointTarget (46100, 46100) },
        { pointTarget (46530, 50000), pointTarget (46100, 46100), originMarker() },
        { pointTarget (46100, 46100), pointTarget (46530, 50000) },
    };

    for (auto& targets : orders)
    {
        SnapTargets snap;
        snap.setStageCentre (stageCentre);
        snap.setTargets (targets);

        juce::Array<float> xGuides, yGuides;
        auto o = snap.snap ({ 46140, 46000 }, xGuides, yGuides);

        EXPECT_EQ (o, Point (-10, 0)) << targets.size() << " targets";
        EXPECT_EQ (46140 - o.x, 46150);
        EXPECT_EQ (xGuides, juce::Array<float> { 46530 });
        EXPECT_TRUE (yGuides.isEmpty());
    }
}

TEST (SnapTargets, TakesPlacedItemsThroughTheirTransforms)
{
    FakeItem origin ({ 46340, 46340, 0, 0 }), a ({ 0, 0, 20, 20 }), b ({ 0, 0, 1, 1 });
    a.setTransform (juce::AffineTransform::translation (990, 990));
    b.setTransform (juce::AffineTransform::translation (1095, 5000));

    SnapTargets snap;

    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<FakeItem*> { &origin, &a, nullptr, &b });
    EXPECT_EQ (snap.getNumTargets(), 3);
    EXPECT_TRUE (snap.getPoints().contains ({ 1010, 1010 }));

    juce::Array<float> xGuides, yGuides;
    auto o = snap.snap ({ 900, 1200 }, xGuides, yGuides);
    EXPECT_EQ (o, Point (-4, 0)) << "b's right edge at 1096 is the nearest mirror match";
    EXPECT_EQ (xGuides, (juce::Array<float> { 1096, 1000 })) << "the mirror axis is the placed centre";
}

TEST (SnapTargets, EmptyTargetListKeepsThePreviousPoints)
{
    SnapTargets snap;
    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { pointTarget (1000, 1000) });
    auto points = snap.getPoints();

    snap.setTargets (juce::Array<SnapTargets::Target>());

    EXPECT_EQ (snap.getPoints(), points);
    EXPECT_EQ (snap.getNumTargets(), 0);

    juce::Array<float> xGuides, yGuides;
    EXPECT_EQ (snap.snap ({ 1010, 1030 }, xGuides, yGuides), Point (10, 0));
}

TEST (SnapTargets, NonFinitePointSnapsNowhere)
{
    SnapTargets snap;
    snap.setStageCentre (stageCentre);
    snap.setTargets (juce::Array<SnapTargets::Target> { pointTarget (0, 0) });

    juce::Array<float> xGuides { 1 }, yGuides { 2 };
    auto o = snap.snap ({ std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() },
                        xGuides, yGuides);

    EXPECT_EQ (o, Point());
    EXPECT_TRUE (xGuides.isEmpty());
    EXPECT_TRUE (yGuides.isEmpty());
}
