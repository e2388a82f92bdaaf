/*
 * Tests for SetupMerger, which remembers where the user placed each slice and gives those places
 * to the slices of a changed setup. A slice is matched first by id, then by a name unique among
 * the new slices, then by a unique input outline, then by a unique output outline. The local Stage
 * owns StageScreen objects built from records, and hands out plain pointers to the merger. The
 * helpers build rectangular slices, move them on the stage, and compare placements by the on-stage
 * corners of each slice's bounding box. Further tests pin down `placementOver` scaling, stage-size
 * shifts, zero-sized sides and exact outline equality.
 */
#include "app/SetupMerger.h"
#include "resolume/ArenaSetupReader.h"
#include "SliceTestHelpers.h"

#include <cmath>
#include <map>

using namespace sliceTests;

namespace
{
    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    struct Stage
    {
        // Each record becomes a StageScreen whose ownership passes to the OwnedArray, which
        // deletes it with the Stage.
        explicit Stage (const juce::Array<ArenaScreen>& records)
        {
            for (auto& record : records)
                screens.add (StageScreen::fromArenaScreen (record).release());
        }

        Stage (std::initializer_list<ArenaScreen> records)
            : Stage (juce::Array<ArenaScreen> (records))
        {
        }

        // Plain pointers into `screens`; they stay valid only while this Stage lives.
        juce::Array<StageScreen*> list() const
        {
            juce::Array<StageScreen*> result;
            result.addArray (screens);
            return result;
        }

        // Searches every screen. A missing id is reported as a test failure, and the caller gets
        // nullptr.
        ArenaSlice* slice (juce::int64 id) const
        {
            for (auto* screen : screens)
                for (auto* s : screen->slices)
                    if (s->getUid() == id)
                        return s;

            ADD_FAILURE() << "no slice " << id;
            return nullptr;
        }

        juce::OwnedArray<StageScreen> screens;
    };

    juce::Path polygonOf (juce::Rectangle<float> r)
    {
        // Goes round clockwise from the top-left corner, so two equal rectangles give the same
        // points in the same order, as outline comparisons need.
        juce::Path p;
        p.startNewSubPath (r.getTopLeft());
        p.lineTo (r.getTopRight());
        p.lineTo (r.getBottomRight());
        p.lineTo (r.getBottomLeft());
        p.closeSubPath();
        return p;
    }

    // The output outline defaults to the same 10 x 10 square for every slice, so output outlines
    // only tell slices apart when a test sets them.
    ArenaSliceRecord record (juce::int64 id, const juce::String& name,
                             juce::Rectangle<float> input, juce::Rectangle<float> output = { 0, 0, 10, 10 })
    {
        ArenaSliceRecord r;
        r.uniqueId = id;
        r.name = name;
        r.inputRect = polygonOf (input);
        r.outputShape = polygonOf (output);
        return r;
    }

    ArenaScreen screenOf (juce::int64 id, std::initializer_list<ArenaSliceRecord> slices)
    {
        ArenaScreen s;
        s.uniqueId = id;
        s.name = "Screen " + juce::String (id);

        for (auto& r : slices)
            s.slices.add (r);

        return s;
    }

    // The four corners of the slice's outline box as they land on the stage.
    std::array<juce::Point<float>, 4> placedCorners (const juce::Path& shape, const juce::AffineTransform& t)
    {
        auto b = shape.getBounds();
        // Corner i of one slice is compared with corner i of the other, so a turned or flipped
        // placement fails even when it covers the same area.
        std::array<juce::Point<float>, 4> corners { b.getTopLeft(), b.getTopRight(), b.getBottomRight(), b.getBottomLeft() };

        for (auto& c : corners)
            c = c.transformedBy (t);

        return corners;
    }

    // The new slice lies exactly where the old one lay, moved by the shift.
    void expectCovers (const ArenaSlice& newSlice, const ArenaSlice& oldSlice, juce::Point<float> shift)
    {
        auto placed = placedCorners (newSlice.getShape(), newSlice.getTransform().transform);
        auto target = placedCorners (oldSlice.getShape(), oldSlice.getTransform().transform);

        for (size_t i = 0; i < placed.size(); ++i)
            expectPointNear (placed[i], target[i] + shift);

        EXPECT_FLOAT_EQ (newSlice.getTransform().rotation, oldSlice.getTransform().rotation);
    }

    // A placement the user could have given the slice on the stage.
    void moveOnStage (ArenaSlice& slice, float dx, float dy, float rotation = 0.0f)
    {
        auto t = slice.getTransform();
        auto centre = slice.getShape().getBounds().transformedBy (t.transform).getCentre();
        // Turning about the on-stage centre keeps the slice in place while it turns. The
        // `rotation` field gets the same angle so both stay in step.
        t.transform = t.transform.rotated (rotation, centre.x, centre.y).translated (dx, dy);
        t.rotation += rotation;
        slice.setTransform (t);
    }

    bool isFinite (const juce::AffineTransform& t)
    {
        for (auto v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
            if (! std::isfinite (v))
                return false;

        return true;
    }
}

TEST (SetupMerger, ChangedSetupKeepsThePlacesOfTheSlicesItStillHas)
{
    Stage before (readArenaScreens (fixture ("merge-before.xml")));
    ASSERT_EQ (before.list().size(), 2);

    int step = 0;
    for (auto* screen : before.screens)
        for (auto* s : screen->slices)
            moveOnStage (*s, 1000.0f + 100.0f * (float) ++step, 2000.0f, s->getUid() == 13 ? 0.5f : 0.0f);

    SetupMerger merger (before.list());
    Stage after (readArenaScreens (fixture ("merge-after.xml")));
    // The stage grew by 100 x 50, so every kept place shifts by half that, (50, 25), as the
    // expectCovers calls below check.
    auto matched = merger.applyTo (after.list(), 1100 - 1000, 550 - 500);

    // New id -> the old slice whose place it took (0: none).
    const std::map<juce::int64, juce::int64> expected {
        { 11, 11 },   // renamed: the id holds
        { 12, 12 },   // grown in Arena: scaled to cover its old place
        { 23, 13 },   // made again under the same, unique name
        { 24, 14 },   // same input outline
        { 25, 15 },   // same output outline
        { 26, 0 },    // its name occurs twice, so it never matches by name
        { 27, 16 },   // same name twice too, but a unique input outline
        { 28, 0 },    // new
        { 31, 31 },   // moved to another screen
    };

    // Seven of the nine new slices have an old one (every entry with a non-zero old id).
    EXPECT_EQ (matched, 7);

    for (auto [newId, oldId] : expected)
    {
        SCOPED_TRACE ("slice " + juce::String (newId));
        auto* n = after.slice (newId);
        ASSERT_NE (n, nullptr);

        if (oldId == 0)
        {
            // An unmatched slice keeps the placement the new setup gives it.
            EXPECT_EQ (n->getTransform().transform, n->getArenaTransform().transform);
            continue;
        }

        expectCovers (*n, *before.slice (oldId), { 50.0f, 25.0f });

        // Name, id, outlines and Arena's own placement come from the new setup.
        EXPECT_EQ (n->getUid(), newId);
        // A matched slice's placement is the user's, so it must differ from the setup's own one.
        EXPECT_NE (n->getTransform().transform, n->getArenaTransform().transform);
    }

    EXPECT_EQ (after.slice (11)->getName(), "Left Renamed");
    // The new outline of slice 12 is 200 x 100, and it is scaled down to cover its old place.
    expectRectNear (after.slice (12)->getShape().getBounds(), { 0, 0, 200, 100 });
}

TEST (SetupMerger, LastFittingOldSliceWinsAndOneOldSliceCanPlaceSeveral)
{
    // "Same" occurs twice among the old slices but once among the new ones:
    // uniqueness counts only among the new slices, and the later old one wins.
    Stage before ({ screenOf (1, { record (1, "Same", { 0, 0, 10, 10 }),
                                   record (2, "Same", { 20, 0, 10, 10 }) }),
                    screenOf (2, { record (3, "Solo", { 40, 0, 10, 10 }) }) });

    moveOnStage (*before.slice (1), 100, 0);
    moveOnStage (*before.slice (2), 200, 0);
    moveOnStage (*before.slice (3), 300, 0, 1.0f);

    SetupMerger merger (before.list());
    // All three are remembered, including both "Same" slices.
    EXPECT_EQ (merger.getNumRememberedSlices(), 3);

    // Slice 10 takes "Solo"'s place by name, slice 11 by its input outline.
    Stage after ({ screenOf (7, { record (9, "Same", { 60, 0, 10, 10 }),
                                  record (10, "Solo", { 80, 0, 30, 20 }),
                                  record (11, "Other", { 40, 0, 10, 10 }) }) });

    // Slice 9 takes the later "Same" slice (id 2), slice 10 matches "Solo" by name, and slice 11
    // matches "Solo"'s input outline. One old slice can place two new ones.
    EXPECT_EQ (merger.applyTo (after.list(), 0, 0), 3);
    expectCovers (*after.slice (9), *before.slice (2), {});
    expectCovers (*after.slice (10), *before.slice (3), {});
    expectCovers (*after.slice (11), *before.slice (3), {});
}

TEST (SetupMerger, IdMatchComesBeforeNameAndNameBeforeOutlines)
{
    Stage before ({ screenOf (1, { record (1, "A", { 0, 0, 10, 10 }),
                                   record (2, "B", { 20, 0, 10, 10 }),
                                   record (3, "C", { 40, 0, 10, 10 }, { 5, 5, 10, 10 }) }) });
    moveOnStage (*before.slice (1), 100, 0);
    moveOnStage (*before.slice (2), 200, 0);
    moveOnStage (*before.slice (3), 300, 0);
    SetupMerger merger (before.list());

    // 1 now carries B's name and C's outlines, 4 carries C's name and A's input.
    Stage after ({ screenOf (1, { record (1, "B", { 40, 0, 10, 10 }),
                                  record (4, "C", { 0, 0, 10, 10 }),
                                  record (5, "D", { 70, 0, 10, 10 }, { 5, 5, 10, 10 }) }) });

    // Slice 1 matches by id, though its name is B's and its input is C's. Slice 4 matches C by
    // name before A's input outline is tried. Slice 5 has a new name and input, and finds C
    // through its unique output outline.
    EXPECT_EQ (merger.applyTo (after.list(), 0, 0), 3);
    expectCovers (*after.slice (1), *before.slice (1), {});
    expectCovers (*after.slice (4), *before.slice (3), {});
    expectCovers (*after.slice (5), *before.slice (3), {});   // output outline
}

TEST (SetupMerger, RepeatedOutlinesNeverMatch)
{
    Stage before ({ screenOf (1, { record (1, "A", { 0, 0, 10, 10 }, { 0, 0, 5, 5 }) }) });
    SetupMerger merger (before.list());

    Stage after ({ screenOf (1, { record (2, "X", { 0, 0, 10, 10 }, { 0, 0, 5, 5 }),
                                  record (3, "Y", { 0, 0, 10, 10 }, { 0, 0, 5, 5 }) }) });

    // Both new slices share both outlines, so neither is unique and nothing matches, though the
    // old slice's outlines are equal to theirs.
    EXPECT_EQ (merger.applyTo (after.list(), 0, 0), 0);
}

TEST (SetupMerger, PlacementCoversTheOldSliceAtItsSizeAndRotation)
{
    // The old slice: a 100 x 50 outline moved to (10, 20).
    ArenaSlice old (record (1, "Old", { 0, 0, 100, 50 }));
    old.setTransform ({ juce::AffineTransform::translation (10, 20), 0.0f });

    auto w = SetupMerger::placementOver (old, polygonOf ({ 0, 0, 200, 100 }), 0, 0);
    // The 200 x 100 outline must shrink to the old 100 x 50 box: scale 0.5 on both axes, then the
    // old translation (10, 20).
    expectTransformNear (w.transform, juce::AffineTransform (0.5f, 0, 10, 0, 0.5f, 20));
    expectRectNear (juce::Rectangle<float> (0, 0, 200, 100).transformedBy (w.transform), { 10, 20, 100, 50 });
    EXPECT_EQ (w.rotation, 0.0f);

    struct Case { float rotation; juce::Rectangle<float> newShape; };

    for (auto c : { Case { 0.5f, { 0, 0, 200, 100 } },
                    Case { 0.5f, { 0, 0, 300, 40 } },      // other proportions
                    Case { -2.0f, { 0, 0, 100, 50 } },
                    Case { 3.0f, { 0, 0, 7, 900 } } })
    {
        SCOPED_TRACE (juce::String (c.rotation) + " " + c.newShape.toString());
        ArenaSlice turned (record (1, "Old", { 0, 0, 100, 50 }));
        turned.setTransform ({ juce::AffineTransform::translation (10, 20), 0.0f });
        moveOnStage (turned, 0, 0, c.rotation);

        ArenaSlice fresh (record (1, "New", c.newShape));
        fresh.setTransform (SetupMerger::placementOver (turned, fresh.getShape(), 0, 0));

        // Centre and rotation are kept; every corner lands on the old corner.
        expectPointNear (fresh.getShape().getBounds().transformedBy (fresh.getTransform().transform).getCentre(),
                         { 60, 45 });
        expectCovers (fresh, turned, {});
    }
}

TEST (SetupMerger, StageSizeChangeShiftsByHalfTruncatedTowardZero)
{
    ArenaSlice old (record (1, "Old", { 0, 0, 100, 50 }));
    old.setTransform ({ juce::AffineTransform::translation (10, 20), 0.0f });

    struct Case { int dw, dh; float x, y; };

    // Half the size change, truncated toward zero, is added to the translation (10, 20). For 101 x
    // 51 that is 50 and 25, giving (60, 45). For -101 x -1 it is -50 and 0, giving (-40, 20). For
    // 1 x -1 both halves truncate to 0.
    for (auto c : { Case { 100, 50, 60, 45 },
                    Case { 101, 51, 60, 45 },
                    Case { -101, -1, -40, 20 },
                    Case { 1, -1, 10, 20 },
                    Case { 0, 0, 10, 20 } })
    {
        SCOPED_TRACE (juce::String (c.dw) + " x " + juce::String (c.dh));
        auto w = SetupMerger::placementOver (old, old.getShape(), c.dw, c.dh);
        EXPECT_FLOAT_EQ (w.transform.mat02, c.x);
        EXPECT_FLOAT_EQ (w.transform.mat12, c.y);
    }
}

TEST (SetupMerger, ZeroSidedSlicesKeepAScaleOfOneOnThatAxis)
{
    // An input of three points on one line: a slice of zero width.
    ArenaSliceRecord line;
    line.uniqueId = 5;
    line.inputRect.startNewSubPath (30, 0);
    line.inputRect.lineTo (30, 100);
    line.inputRect.closeSubPath();

    ArenaSlice old (record (5, "Wide", { 0, 0, 100, 50 }));
    old.setTransform ({ juce::AffineTransform::translation (10, 20), 0.3f });

    ArenaSlice flat (line);
    auto w = SetupMerger::placementOver (old, flat.getShape(), 0, 0);
    // A zero-width new slice must not produce an infinite or NaN scale from dividing by its width.
    EXPECT_TRUE (isFinite (w.transform));
    EXPECT_TRUE (w.isInvertible());

    // The old slice is the line: the new one keeps its own width.
    ArenaSlice oldLine (line);
    auto v = SetupMerger::placementOver (oldLine, polygonOf ({ 0, 0, 40, 50 }), 0, 0);
    EXPECT_TRUE (isFinite (v.transform));
    EXPECT_TRUE (v.isInvertible());
    // The old line has zero width, so the x scale stays 1. The y scale is old height 100 over new
    // height 50, which is 2.
    EXPECT_FLOAT_EQ (v.transform.mat00, 1.0f);
    EXPECT_FLOAT_EQ (v.transform.mat11, 2.0f);
}

TEST (SetupMerger, OutlinesAreEqualOnlyNumberForNumberWithTheSameFillRule)
{
    auto a = polygonOf ({ 0, 0, 10, 10 });
    EXPECT_TRUE (SetupMerger::outlinesEqual (a, polygonOf ({ 0, 0, 10, 10 })));
    // Outlines are compared number for number with no tolerance, so 10.001 against 10 already
    // differs.
    EXPECT_FALSE (SetupMerger::outlinesEqual (a, polygonOf ({ 0, 0, 10, 10.001f })));

    auto evenOdd = a;
    evenOdd.setUsingNonZeroWinding (false);
    EXPECT_FALSE (SetupMerger::outlinesEqual (a, evenOdd));

    auto withNaN = polygonOf ({ 0, 0, std::nanf (""), 10 });
    // NaN never equals itself, so a path holding NaN is not equal even to itself.
    EXPECT_FALSE (SetupMerger::outlinesEqual (withNaN, withNaN));
}
