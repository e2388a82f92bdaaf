#include <gtest/gtest.h>

#include "app/FocalCoverage.h"
#include "resolume/PathGeometry.h"

#include <functional>
#include <limits>

// The covered slices found through kept outlines and the grid, against
// testing every focal with every slice the plain way.
namespace
{
    // The plain test of one pair, as the rules say.
    bool plainlyCovers (const juce::Path& focal, int cover, const juce::Path& slice)
    {
        if (cover == 0)
            return pathContainsPath (focal, slice);

        if (pathContainsPath (focal, slice) || pathContainsPath (slice, focal))
            return true;

        for (juce::PathFlatteningIterator i (slice, {}, 0.36f); i.next();)
            if (focal.contains (i.x1, i.y1, 0.0f))
                return true;

        return false;
    }

    juce::Path outline (juce::Random& random, float scale)
    {
        juce::Path p;
        auto x = random.nextFloat() * 2000.0f, y = random.nextFloat() * 1200.0f;
        auto w = random.nextFloat() * scale, h = random.nextFloat() * scale;

        switch (random.nextInt (6))
        {
            case 0:  p.addEllipse (x, y, w, h); break;
            case 1:  p.addTriangle (x, y, x + w, y + h * 0.3f, x + w * 0.2f, y + h); break;
            case 2:  p.addRectangle (x, y, w, 0.0f); break;      // no height
            default: p.addRectangle (x, y, w, h); break;
        }

        p.applyTransform (juce::AffineTransform::rotation (random.nextFloat() * 3.0f, x, y));
        return p;
    }

    std::unique_ptr<ArenaSlice> makeSlice (juce::int64 id, const juce::Path& shape)
    {
        ArenaSliceRecord record;
        record.uniqueId = id;
        record.inputRect = shape;
        return std::make_unique<ArenaSlice> (record);
    }

    struct RectangleFocal { juce::int64 id; juce::Rectangle<float> area; int cover; };

    // One run of the coverage over the slices as they lie now: each focal's
    // answers against the plain test of every pair.
    template <size_t focalCount>
    testing::AssertionResult coversAsPlainly (FocalCoverage& coverage, const juce::OwnedArray<ArenaSlice>& slices,
                                              const RectangleFocal (&focals)[focalCount])
    {
        juce::Array<const ArenaSlice*> list;

        for (auto* s : slices)
            list.add (s);

        coverage.setSlices (list);
        std::vector<int> found;

        for (auto& focal : focals)
        {
            juce::Path shape;
            shape.addRectangle (focal.area);
            std::vector<int> expected;

            for (int i = 0; i < list.size(); ++i)
            {
                auto placedSlice = list[i]->getShape();
                placedSlice.applyTransform (list[i]->getTransform().transform);

                if (plainlyCovers (shape, focal.cover, placedSlice))
                    expected.push_back (i);
            }

            coverage.findCovered (focal.id, shape, {}, focal.cover, found);

            if (found != expected)
                return testing::AssertionFailure() << "focal " << focal.id << " covers " << testing::PrintToString (found)
                                                   << ", the plain test " << testing::PrintToString (expected);
        }

        return testing::AssertionSuccess();
    }
}

TEST (FocalCoverage, FindsWhatTestingEveryPairFinds)
{
    juce::Random random (1406);
    juce::OwnedArray<ArenaSlice> slices;

    for (int i = 0; i < 300; ++i)
        slices.add (makeSlice (i + 1, outline (random, i % 50 == 0 ? 3000.0f : 150.0f)));

    // Slices no grid holds: without an outline, far away, not finite.
    slices.add (makeSlice (1001, juce::Path()));
    slices.add (makeSlice (1002, juce::Path()));
    slices.getLast()->setTransform ({ juce::AffineTransform::translation (40000.0f, -30000.0f), 0.0f });
    auto farAway = outline (random, 100.0f);
    farAway.applyTransform (juce::AffineTransform::translation (-40000.0f, 30000.0f));
    slices.add (makeSlice (1003, farAway));
    slices.add (makeSlice (1004, outline (random, 100.0f)));
    slices.getLast()->setTransform ({ juce::AffineTransform::scale (std::numeric_limits<float>::quiet_NaN()), 0.0f });

    FocalCoverage coverage;
    std::vector<int> found;

    // One focal keeps its outline and moves across the stage from run to run.
    juce::Path movingFocal;
    movingFocal.addRectangle (0, 0, 600, 400);

    for (int run = 0; run < 5; ++run)
    {
        // Between runs some slices move, so kept outlines must follow them;
        // in the last runs none does, and kept answers must hold only for
        // focals that did not change either.
        for (int i = 0; i < (run < 3 ? 60 : 0); ++i)
        {
            auto* slice = slices[random.nextInt (300)];
            auto t = slice->getTransform();
            t.transform = t.transform.translated (random.nextFloat() * 800.0f - 400.0f, random.nextFloat() * 600.0f - 300.0f);
            slice->setTransform (t);
        }

        juce::Array<const ArenaSlice*> list;

        for (auto* s : slices)
            list.add (s);

        coverage.setSlices (list);

        for (int f = 0; f < 120; ++f)
        {
            auto focal = f == 0 ? juce::Path() : outline (random, f % 10 == 0 ? 2500.0f : 400.0f);
            auto cover = random.nextInt (2);

            // Kept by id across the runs: the first focals stay, the others
            // are new each time, some placed anew under a kept id.
            auto id = (juce::int64) (f < 40 ? f : 1000 * (run + 1) + f);
            auto placement = f % 7 == 0 ? juce::AffineTransform::translation ((float) run, 0.0f) : juce::AffineTransform();
            auto placed = focal;
            placed.applyTransform (placement);
            auto focalLines = FocalCoverage::flattened (placed);

            std::vector<int> expected;

            for (int i = 0; i < list.size(); ++i)
            {
                auto placedSlice = list[i]->getShape();
                placedSlice.applyTransform (list[i]->getTransform().transform);

                if (plainlyCovers (focalLines, cover, placedSlice))
                    expected.push_back (i);
            }

            coverage.findCovered (id, focal, placement, cover, found);
            ASSERT_EQ (found, expected) << "run " << run << ", focal " << f << ", cover " << cover;
        }

        auto placement = juce::AffineTransform::translation (300.0f * (float) run, 200.0f);
        auto placed = movingFocal;
        placed.applyTransform (placement);
        std::vector<int> expected;

        for (int i = 0; i < list.size(); ++i)
        {
            auto placedSlice = list[i]->getShape();
            placedSlice.applyTransform (list[i]->getTransform().transform);

            if (plainlyCovers (placed, 0, placedSlice))
                expected.push_back (i);
        }

        coverage.findCovered (77777, movingFocal, placement, 0, found);
        EXPECT_FALSE (expected.empty());
        ASSERT_EQ (found, expected) << "run " << run << ", the moving focal";

        // Focals that stay where they are; one changes its cover rule in the
        // last run, when the slices stay too.
        for (auto [id, cover] : { std::pair<int, int> { 88888, 0 }, { 99999, run < 4 ? 1 : 0 } })
        {
            std::vector<int> steadyExpected;

            for (int i = 0; i < list.size(); ++i)
            {
                auto placedSlice = list[i]->getShape();
                placedSlice.applyTransform (list[i]->getTransform().transform);

                if (plainlyCovers (movingFocal, cover, placedSlice))
                    steadyExpected.push_back (i);
            }

            coverage.findCovered (id, movingFocal, {}, cover, found);
            ASSERT_EQ (found, steadyExpected) << "run " << run << ", steady focal " << id;
        }
    }
}

// Focals that stay put keep their answers only while no slice changes near
// them: slices moving into, out of and across them, far from them, losing
// their outline, and slices added or removed.
TEST (FocalCoverage, FocalsThatStayFollowEverySliceThatMovesNearThem)
{
    juce::OwnedArray<ArenaSlice> slices;

    for (int i = 0; i < 200; ++i)
    {
        juce::Path square;
        square.addRectangle ((float) (i % 20) * 120.0f, (float) (i / 20) * 120.0f, 100.0f, 100.0f);
        slices.add (makeSlice (i + 1, square));
    }

    const RectangleFocal focals[] {
        { 1, { -10.0f, -10.0f, 350.0f, 230.0f }, 0 },     // holds slices 0-2 and 20-22 whole
        { 2, { -10.0f, -10.0f, 350.0f, 230.0f }, 1 },
        { 3, { 1800.0f, 900.0f, 400.0f, 250.0f }, 1 },    // far from the slices that move first
        { 4, { 1190.0f, 590.0f, 120.0f, 120.0f }, 0 },
    };

    auto move = [&] (int index, float dx, float dy)
    {
        auto t = slices[index]->getTransform();
        t.transform = t.transform.translated (dx, dy);
        slices[index]->setTransform (t);
    };

    struct Step { const char* what; std::function<void()> change; };
    const Step steps[] {
        { "nothing yet",                         [] {} },
        { "a slice far from every focal moves",  [&] { move (100, 5.0f, 3.0f); } },
        { "a slice moves into a focal",          [&] { move (45, 0.0f - 5.0f * 120.0f + 10.0f, -2.0f * 120.0f + 10.0f); } },
        { "a slice moves out of a focal",        [&] { move (1, 0.0f, 2000.0f); } },
        { "a slice moves onto a focal's edge",   [&] { move (60, 280.0f, -250.0f); } },
        { "a slice moves across a focal",        [&] { move (130, 700.0f, 280.0f); } },
        { "nothing moves",                       [] {} },
        { "a slice loses its outline",           [&] { slices[2]->setTransform ({ juce::AffineTransform::scale (0.0f), 0.0f }); } },
        { "a slice comes back",                  [&] { slices[2]->setTransform ({}); } },
        { "a slice is added inside a focal",     [&] { juce::Path p; p.addRectangle (1200.0f, 600.0f, 50.0f, 50.0f);
                                                       slices.add (makeSlice (500, p)); } },
        { "the first slice is removed",          [&] { slices.remove (0); } },
    };

    FocalCoverage coverage;

    for (auto& step : steps)
    {
        step.change();
        ASSERT_TRUE (coversAsPlainly (coverage, slices, focals)) << step.what;
    }
}

// A slice is made ready for the tests only once a focal first reaches it: a
// slice that moves or changes its outline before or after that is covered
// as its new outline is, never as the one it had when it was made ready.
TEST (FocalCoverage, SlicesChangedBeforeOrAfterAFocalFirstReachedThemFollowTheirNewOutline)
{
    auto square = [] (float x, float y, float size)
    {
        juce::Path p;
        p.addRectangle (x, y, size, size);
        return p;
    };

    struct Focal { juce::int64 id; juce::Rectangle<float> area; int cover; };
    const Focal nearFirst { 1, { -10.0f, -10.0f, 250.0f, 130.0f }, 0 };    // holds the first two slices whole
    const Focal farAway { 2, { 990.0f, 990.0f, 130.0f, 130.0f }, 1 };      // holds the third

    auto move = [] (ArenaSlice& slice, float dx, float dy)
    {
        auto t = slice.getTransform();
        t.transform = t.transform.translated (dx, dy);
        slice.setTransform (t);
    };

    struct Case
    {
        const char* what;
        bool reachedFirst;      // whether a focal met the first slice before it changed
        std::function<void (ArenaSlice&)> change;
        std::function<void (ArenaSlice&)> thenBack = {};
    };

    const Case cases[] {
        { "moved into the far focal",             true,  [&] (ArenaSlice& s) { move (s, 1000.0f, 1000.0f); } },
        { "moved into the far focal, not reached", false, [&] (ArenaSlice& s) { move (s, 1000.0f, 1000.0f); } },
        { "moved half out of the near focal",      true,  [&] (ArenaSlice& s) { move (s, 0.0f, 60.0f); } },
        { "moved half out, not reached",           false, [&] (ArenaSlice& s) { move (s, 0.0f, 60.0f); } },
        { "grown past the near focal",             true,  [&] (ArenaSlice& s) { s.setShape (square (0.0f, 0.0f, 300.0f)); } },
        { "grown past it, not reached",            false, [&] (ArenaSlice& s) { s.setShape (square (0.0f, 0.0f, 300.0f)); } },
        { "moved away and back",                   true,  [&] (ArenaSlice& s) { move (s, 1000.0f, 0.0f); },
                                                          [&] (ArenaSlice& s) { move (s, -1000.0f, 0.0f); } },
    };

    for (auto& c : cases)
    {
        juce::OwnedArray<ArenaSlice> slices;
        slices.add (makeSlice (1, square (0.0f, 0.0f, 100.0f)));
        slices.add (makeSlice (2, square (120.0f, 0.0f, 100.0f)));
        slices.add (makeSlice (3, square (1000.0f, 1000.0f, 100.0f)));

        juce::Array<const ArenaSlice*> list;

        for (auto* s : slices)
            list.add (s);

        FocalCoverage coverage;
        std::vector<int> found;

        auto run = [&] (std::initializer_list<const Focal*> focals, const char* when)
        {
            coverage.setSlices (list);

            for (auto* focal : focals)
            {
                juce::Path shape;
                shape.addRectangle (focal->area);
                std::vector<int> expected;

                for (int i = 0; i < list.size(); ++i)
                {
                    auto placedSlice = list[i]->getShape();
                    placedSlice.applyTransform (list[i]->getTransform().transform);

                    if (plainlyCovers (shape, focal->cover, placedSlice))
                        expected.push_back (i);
                }

                coverage.findCovered (focal->id, shape, {}, focal->cover, found);
                ASSERT_EQ (found, expected) << c.what << ", " << when << ", focal " << focal->id;
            }
        };

        if (c.reachedFirst)
            run ({ &nearFirst, &farAway }, "before the change");
        else
            run ({ &farAway }, "before the change");

        c.change (*slices[0]);
        run ({ &nearFirst, &farAway }, "after the change");

        if (c.thenBack)
        {
            c.thenBack (*slices[0]);
            run ({ &nearFirst, &farAway }, "back where it was");
        }
    }
}

// The slices' points share one store, which a slice that changes leaves
// behind and which is made anew once most of it is left behind: slices
// dragged step after step, some with curved outlines and some out of every
// focal's reach, and the slices that stay while the store is made anew, are
// still covered as their outlines are.
TEST (FocalCoverage, SlicesMovedStepAfterStepAreCoveredAsTheyLie)
{
    juce::OwnedArray<ArenaSlice> slices;

    for (int i = 0; i < 120; ++i)
    {
        juce::Path p;
        juce::Rectangle<float> area ((float) (i % 12) * 110.0f, (float) (i / 12) * 110.0f, 100.0f, 100.0f);

        if (i % 3 == 0)
            p.addEllipse (area);
        else
            p.addRectangle (area);

        slices.add (makeSlice (i + 1, p));
    }

    const RectangleFocal focals[] {
        { 1, { -10.0f, -10.0f, 700.0f, 560.0f }, 0 },
        { 2, { 600.0f, 500.0f, 700.0f, 600.0f }, 1 },
        { 3, { 200.0f, 100.0f, 300.0f, 900.0f }, 0 },
    };

    juce::Random random (36);
    FocalCoverage coverage;

    for (int step = 0; step < 90; ++step)
    {
        // A third of the slices move a little at every step, while the
        // others stay as they were prepared; a few leave the stage for a
        // step and come back at the next.
        for (int i = 0; i < slices.size(); ++i)
        {
            if (i % 3 != step % 3)
                continue;

            auto t = slices[i]->getTransform();
            auto away = i % 10 == (step / 2) % 10 ? (step % 2 == 0 ? 5000.0f : -5000.0f) : 0.0f;
            t.transform = t.transform.translated (random.nextFloat() * 40.0f - 20.0f + away, random.nextFloat() * 40.0f - 20.0f);
            slices[i]->setTransform (t);
        }

        ASSERT_TRUE (coversAsPlainly (coverage, slices, focals)) << "step " << step;
    }
}

// A slice dragged out of the others, step by step, into a focal that lies
// wholly beyond every slice: the focal must find it once it gets there,
// though no slice was near the focal when the slices were first laid out.
TEST (FocalCoverage, ASliceDraggedBeyondAllTheOthersIsFoundByAFocalLyingThere)
{
    juce::OwnedArray<ArenaSlice> slices;

    for (int i = 0; i < 25; ++i)
    {
        juce::Path square;
        square.addRectangle ((float) (i % 5) * 120.0f, (float) (i / 5) * 120.0f, 100.0f, 100.0f);
        slices.add (makeSlice (i + 1, square));
    }

    const RectangleFocal focals[] {
        { 1, { 1500.0f, 200.0f, 400.0f, 300.0f }, 0 },    // beyond every slice
        { 2, { 1500.0f, 200.0f, 400.0f, 300.0f }, 1 },
        { 3, { -10.0f, -10.0f, 350.0f, 350.0f }, 0 },     // among them
    };

    FocalCoverage coverage;
    ASSERT_TRUE (coversAsPlainly (coverage, slices, focals)) << "before the drag";

    // The middle slice, from (240, 240) to well past the far focal.
    auto& dragged = *slices[12];

    for (int step = 1; step <= 90; ++step)
    {
        auto t = dragged.getTransform();
        t.transform = t.transform.translated (20.0f, 0.0f);
        dragged.setTransform (t);

        ASSERT_TRUE (coversAsPlainly (coverage, slices, focals)) << "step " << step;
    }
}
