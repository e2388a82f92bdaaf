#include <gtest/gtest.h>

#include "app/FocalCoverage.h"
#include "resolume/PathGeometry.h"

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
