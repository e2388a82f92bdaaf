#include "ui/stage/CoveredPartCache.h"

#include <gtest/gtest.h>

namespace
{
    juce::Path rectangle (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    juce::Rectangle<float> boundsOf (const juce::Path& p)   { return p.getBounds(); }
}

TEST (CoveredPartCache, APartFollowsEitherOutlineAndEachPairKeepsItsOwn)
{
    CoveredPartCache cache;
    const auto focal = rectangle (0, 0, 100, 100);

    EXPECT_EQ (boundsOf (cache.partOf (1, 10, rectangle (50, 50, 100, 100), focal)), juce::Rectangle<float> (50, 50, 50, 50));

    // The slice moved, then the focal grew: each time the part is the new overlap.
    EXPECT_EQ (boundsOf (cache.partOf (1, 10, rectangle (80, 0, 100, 100), focal)), juce::Rectangle<float> (80, 0, 20, 100));
    EXPECT_EQ (boundsOf (cache.partOf (1, 10, rectangle (80, 0, 100, 100), rectangle (0, 0, 150, 100))),
               juce::Rectangle<float> (80, 0, 70, 100));

    // Another focal over the same slice, and a slice it does not reach.
    EXPECT_EQ (boundsOf (cache.partOf (2, 10, rectangle (80, 0, 100, 100), rectangle (170, 0, 50, 50))),
               juce::Rectangle<float> (170, 0, 10, 50));
    EXPECT_TRUE (cache.partOf (2, 11, rectangle (500, 500, 10, 10), rectangle (170, 0, 50, 50)).isEmpty());
    EXPECT_TRUE (cache.partOf (2, 11, rectangle (500, 500, 10, 10), rectangle (170, 0, 50, 50)).isEmpty());
    EXPECT_EQ (cache.size(), 3);
}

TEST (CoveredPartCache, PartsNotAskedForBetweenTwoDropsAreForgotten)
{
    CoveredPartCache cache;
    const auto focal = rectangle (0, 0, 100, 100);

    cache.partOf (1, 10, rectangle (0, 0, 10, 10), focal);
    cache.partOf (1, 11, rectangle (20, 0, 10, 10), focal);
    cache.dropUnused();
    EXPECT_EQ (cache.size(), 2);

    cache.partOf (1, 11, rectangle (20, 0, 10, 10), focal);
    cache.dropUnused();
    EXPECT_EQ (cache.size(), 1);

    // Still right after the drops.
    EXPECT_EQ (boundsOf (cache.partOf (1, 10, rectangle (90, 0, 20, 10), focal)), juce::Rectangle<float> (90, 0, 10, 10));
}

TEST (CoveredPartCache, APrefillWorksOutWhatIsNotKeptAndPartOfThenFindsItMade)
{
    CoveredPartCache cache;
    // Enough parts to be shared among threads, one asked for twice, and the
    // one kept already.
    const auto count = 3 * CoveredPartCache::partsPerThread;
    const auto focal = rectangle (0, 0, (float) count * 10.0f, 5);
    cache.partOf (1, 10, rectangle (0, 0, 10, 10), focal);
    ASSERT_EQ (cache.getPartsMadeOnDemand(), 1);

    std::vector<CoveredPartCache::Request> requests;

    for (int i = 0; i < count; ++i)
        requests.push_back ({ 2, i, rectangle ((float) i * 10.0f, 0, 10, 10), focal });

    requests.push_back ({ 2, 7, rectangle (70, 0, 10, 10), focal });
    requests.push_back ({ 1, 10, rectangle (0, 0, 10, 10), focal });

    EXPECT_EQ (cache.prefill (requests), count);

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (boundsOf (cache.partOf (2, i, rectangle ((float) i * 10.0f, 0, 10, 10), focal)),
                   juce::Rectangle<float> ((float) i * 10.0f, 0, 10, 5)) << i;

    EXPECT_EQ (cache.getPartsMadeOnDemand(), 1);

    // A part asked for with another outline than the one prefilled is made again.
    EXPECT_EQ (boundsOf (cache.partOf (2, 3, rectangle (35, 0, 10, 10), focal)), juce::Rectangle<float> (35, 0, 10, 5));
    EXPECT_EQ (cache.getPartsMadeOnDemand(), 2);
}
