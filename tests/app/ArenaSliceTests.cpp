/*
 * Checks ArenaSlice, which turns a slice record from an Arena setup into an upright outline plus a
 * placement that carries it back to where Arena draws it. Records come from a hand-built rotated
 * diamond or from the shapes.xml fixture, read with readArenaScreens. Each geometry test checks
 * that the upright shape, pushed through getTransform, lands on the record's input outline. Later
 * tests write slices to ValueTrees and read them back, both directly and through XML. They also
 * check which tree types fromValueTree accepts, and how rememberStoredIn and isStoredIn track
 * whether a slice still matches the tree it was written to.
 */
#include "app/ArenaSlice.h"
#include "resolume/ArenaSetupReader.h"

#include <functional>

#include "SliceTestHelpers.h"

using namespace sliceTests;

namespace
{
    constexpr float quarterPi = 0.78539816f;

    // Builds a closed outline through the points in order: the first point opens the sub-path and
    // each later one adds a straight edge.
    juce::Path polygon (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        bool first = true;

        for (auto p : points)
        {
            if (first) path.startNewSubPath (p); else path.lineTo (p);
            first = false;
        }

        path.closeSubPath();
        return path;
    }

    ArenaSliceRecord diamondRecord()
    {
        ArenaSliceRecord record;
        record.name = "Diamond";
        record.uniqueId = 4242;
        record.flip = 2;
        // The four corners of a 100 by 100 square centred on (200, 100) and turned by quarterPi;
        // each lies 70.711 from the centre, so the top corner sits at y = 100 - 70.711 = 29.289.
        record.inputRect = polygon ({ { 200.0f, 29.289f }, { 270.711f, 100.0f }, { 200.0f, 170.711f }, { 129.289f, 100.0f } });
        record.inputOrientation = quarterPi;
        record.outputShape = polygon ({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
        return record;
    }
}

TEST (ArenaSlice, MadeUprightFromARotatedRecord)
{
    ArenaSlice slice (diamondRecord());

    EXPECT_EQ (slice.getName(), "Diamond");
    EXPECT_EQ (slice.getUid(), 4242);
    EXPECT_EQ (slice.getFlip(), 2);
    expectPathNear (slice.getInputPath(), diamondRecord().inputRect);
    expectPathNear (slice.getOutputPath(), diamondRecord().outputShape);

    auto bounds = slice.getShape().getBounds();
    expectPointNear (bounds.getTopLeft(), { 0.0f, 0.0f });
    expectPointNear (bounds.getBottomRight(), { 100.0f, 100.0f });

    auto shape = slice.getShape();
    juce::Path::Iterator first (shape);
    ASSERT_TRUE (first.next());
    expectPointNear ({ first.x1, first.y1 }, { 0.0f, 0.0f });

    // Worked: the upright corner (0, 0) moves to (150, 50), which is (-50, -50) from the centre
    // (200, 100); turning it by quarterPi gives (0, -70.711), landing on the diamond's first
    // corner (200, 29.289).
    auto expected = juce::AffineTransform::translation (150.0f, 50.0f).rotated (quarterPi, 200.0f, 100.0f);
    expectTransformNear (slice.getTransform().transform, expected);
    EXPECT_FLOAT_EQ (slice.getTransform().rotation, quarterPi);
    // Before any setTransform, the arena placement and the working placement hold the same values.
    EXPECT_EQ (slice.getArenaTransform().transform, slice.getTransform().transform);
    EXPECT_EQ (slice.getArenaTransform().rotation, slice.getTransform().rotation);

    // The placement puts the upright outline back where Arena has the slice.
    auto placed = slice.getShape();
    placed.applyTransform (slice.getTransform().transform);
    // The looser tolerance allows for the record's corners being rounded to three decimals.
    expectPathNear (placed, diamondRecord().inputRect, 5e-3f);
}

TEST (ArenaSlice, TakesTheMaskOverTheRectangleButTurnsAboutTheRectangle)
{
    auto record = diamondRecord();
    // A 20 by 20 mask around the diamond's centre, set alongside the inputRect that diamondRecord
    // already fills.
    record.inputShape = polygon ({ { 190, 90 }, { 210, 90 }, { 210, 110 }, { 190, 110 } });

    ArenaSlice slice (record);
    expectPathNear (slice.getInputPath(), record.inputShape);

    auto placed = slice.getShape();
    placed.applyTransform (slice.getTransform().transform);
    expectPathNear (placed, record.inputShape, 5e-3f);
    // The outline is now the mask, yet its upright bounds still start at the origin, though the
    // mask is far smaller than the rectangle.
    expectPointNear (slice.getShape().getBounds().getTopLeft(), { 0.0f, 0.0f });

    // The same record twice gives the same id; a copy keeps it too.
    EXPECT_EQ (ArenaSlice (record).getUid(), slice.getUid());
    ArenaSlice copy (slice);
    EXPECT_EQ (copy.getUid(), slice.getUid());
}

TEST (ArenaSlice, BuildsFromTheFixtureSetup)
{
    // The fixture must hold exactly one screen, and every slice in it must land back on
    // getInputOutline, whichever outline that picks for the record.
    auto screens = readArenaScreens (juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena/shapes.xml"));
    ASSERT_EQ (screens.size(), 1);

    for (auto& record : screens.getReference (0).slices)
    {
        SCOPED_TRACE (record.name);
        ArenaSlice slice (record);
        auto placed = slice.getShape();
        placed.applyTransform (slice.getTransform().transform);
        expectPathNear (placed, record.getInputOutline(), 5e-3f);
    }
}

TEST (ArenaSlice, TreeRoundTrip)
{
    ArenaSlice original (diamondRecord());
    auto placement = original.getTransform();
    // Moves the working placement away from the arena one, so the round trip has to keep the two
    // apart.
    placement.transform = placement.transform.translated (12.5f, -3.25f);
    original.setTransform (placement);

    auto tree = original.toValueTree();
    ASSERT_TRUE (tree.hasType ("slice"));
    // Property and child order are checked, so toValueTree must write them in exactly this order.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "name");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "uid");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "flip");
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_TRUE (tree.getChild (0).hasType ("shape"));
    EXPECT_TRUE (tree.getChild (1).hasType ("inputPath"));
    EXPECT_TRUE (tree.getChild (2).hasType ("outputPath"));
    EXPECT_TRUE (tree.getChild (0).getChildWithName ("transform").isValid());
    EXPECT_TRUE (tree.getChild (1).getChildWithName ("transform").isValid());

    // Through XML, as a document stores it: every property comes back as text.
    auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);
    auto reread = juce::ValueTree::fromXml (xml->toString());

    // The live tree keeps typed values while the reread one holds only strings, so fromValueTree
    // must accept both.
    for (auto& source : { tree, reread })
    {
        auto back = ArenaSlice::fromValueTree (source);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->getName(), original.getName());
        EXPECT_EQ (back->getUid(), original.getUid());
        EXPECT_EQ (back->getFlip(), original.getFlip());
        expectPathNear (back->getShape(), original.getShape());
        expectPathNear (back->getInputPath(), original.getInputPath());
        expectPathNear (back->getOutputPath(), original.getOutputPath());
        expectTransformNear (back->getTransform().transform, original.getTransform().transform);
        expectTransformNear (back->getArenaTransform().transform, original.getArenaTransform().transform);
        EXPECT_EQ (back->getTransform().rotation, original.getTransform().rotation);
    }
}

TEST (ArenaSlice, ReadsOnlySliceTrees)
{
    auto tree = ArenaSlice (diamondRecord()).toValueTree();
    // With flip removed, every readable case below must fall back to flip 0.
    tree.removeProperty ("flip", nullptr);

    struct Case { const char* type; bool readable; };
    const Case cases[] { { "slice", true }, { "inputSlice", true }, { "focal", false }, { "screen", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        juce::ValueTree typed (c.type);
        typed.copyPropertiesAndChildrenFrom (tree, nullptr);
        auto slice = ArenaSlice::fromValueTree (typed);
        EXPECT_EQ (slice != nullptr, c.readable);

        if (slice != nullptr)
        {
            EXPECT_EQ (slice->getFlip(), 0);
            EXPECT_EQ (slice->getUid(), 4242);
        }
    }

    // A default, invalid tree gives nullptr rather than a slice.
    EXPECT_EQ (ArenaSlice::fromValueTree ({}), nullptr);

    // A bare "slice" tree reads with empty outlines and an all-zero placement.
    auto bare = ArenaSlice::fromValueTree (juce::ValueTree ("slice"));
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (bare->getUid(), 0);
    EXPECT_TRUE (bare->getShape().isEmpty());
    EXPECT_FALSE (bare->getTransform().isInvertible());
}

// A slice tells whether writing it into a tree again would change nothing:
// still the tree it was stored in, and every value as it was then, whatever
// changed in between, on the slice or on a copy of it.
TEST (ArenaSlice, KnowsWhetherItStillHoldsWhatItsTreeHolds)
{
    ArenaSlice stored (diamondRecord());
    auto tree = stored.toValueTree();
    // Remembers the tree and the values written into it; every case below starts from a copy of
    // this slice, so each carries the same memory.
    stored.rememberStoredIn (tree);
    const auto placement = stored.getTransform();

    auto move = [] (ArenaSlice& slice, float dx)
    {
        auto moved = slice.getTransform();
        moved.transform = moved.transform.translated (dx, 0.0f);
        slice.setTransform (moved);
    };

    struct Case
    {
        const char* what;
        std::function<void (ArenaSlice&)> change;
        bool stillStored;
    };

    // Only the final values count, not how they were reached: renaming back or restoring the exact
    // placement still counts as stored. Copy assignment brings the source's memory along, so a
    // slice that takes over a source which remembers no tree, or holds other values, stops
    // matching.
    const Case cases[] {
        { "nothing changed", [] (ArenaSlice&) {}, true },
        { "renamed", [] (ArenaSlice& s) { s.setName ("Other"); }, false },
        { "renamed and named back", [] (ArenaSlice& s) { s.setName ("Other"); s.setName ("Diamond"); }, true },
        { "moved", [&] (ArenaSlice& s) { move (s, 2.0f); }, false },
        { "moved and put back exactly", [&] (ArenaSlice& s) { move (s, 2.0f); move (s, 3.0f); s.setTransform (placement); }, true },
        { "given another outline", [] (ArenaSlice& s) { s.setShape (polygon ({ { 0, 0 }, { 5, 0 }, { 5, 5 } })); }, false },
        { "moved, then stored in another tree", [&] (ArenaSlice& s) { move (s, 2.0f); s.rememberStoredIn (s.toValueTree()); }, false },
        { "stored in no tree", [] (ArenaSlice& s) { s.rememberStoredIn ({}); }, false },
        { "took the values of a slice never stored", [] (ArenaSlice& s) { s = ArenaSlice (diamondRecord()); }, false },
        { "a copy of it moved", [&] (ArenaSlice& s) { ArenaSlice copy (s); move (copy, 2.0f); }, true },
        { "moved after a copy was made, the copy put back", [&] (ArenaSlice& s)
          {
              ArenaSlice copy (s);
              move (s, 2.0f);
              move (copy, 4.0f);
              copy.setTransform (placement);
              // Assigning replaces both the moved values and the memory with the copy's, which
              // still remembers the tree and holds the stored placement again.
              s = copy;
          }, true },
        { "took the values of a moved copy", [&] (ArenaSlice& s) { ArenaSlice copy (s); move (copy, 2.0f); s = copy; }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh copy per case keeps one case's changes from leaking into the next.
        ArenaSlice slice (stored);
        c.change (slice);
        EXPECT_EQ (slice.isStoredIn (tree), c.stillStored);
        // A copy of the tree holds equal values but is not the same tree, so it never matches.
        EXPECT_FALSE (slice.isStoredIn (tree.createCopy()));
        EXPECT_FALSE (slice.isStoredIn ({}));
    }

    // Stored again after a change, it holds what the new tree holds.
    ArenaSlice slice (stored);
    move (slice, 2.0f);
    auto rewritten = slice.toValueTree();
    slice.rememberStoredIn (rewritten);
    EXPECT_TRUE (slice.isStoredIn (rewritten));
    // getStoredTree hands back the tree given to the latest rememberStoredIn.
    EXPECT_EQ (slice.getStoredTree(), rewritten);
    move (slice, 1.0f);
    EXPECT_FALSE (slice.isStoredIn (rewritten));
    // A slice never given rememberStoredIn matches no tree, even when its values are equal.
    EXPECT_FALSE (ArenaSlice (diamondRecord()).isStoredIn (tree));
}
