/*
 * Checks the text form of a placement: toValueTree writes the six matrix entries, first row then
 * second, as comma-separated numbers under "t" of a "transform" tree followed by an "r" property,
 * and fromValueTree reads them back. The tests fix the shortest digit string that reads back to
 * the same float, demand bit-exact read-back for chosen and 20000 seeded random placements, read
 * missing or unreadable numbers as zero, and show which matrices isInvertible rejects.
 */
#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Puts any text under "t", so the reading tests can feed strings toValueTree would never
    // write.
    juce::ValueTree treeWithT (const juce::String& t)
    {
        juce::ValueTree tree ("transform");
        tree.setProperty ("t", t, nullptr);
        return tree;
    }

    // Numbers read from hand-written text, as near as a float holds them.
    void expectNear (float actual, float expected)
    {
        // The window scales with the expected value: for -150 it is 0.0015, while an expected zero
        // leaves only 1e-12, so zero entries must read back as zero.
        EXPECT_NEAR (actual, expected, std::abs (expected) * 1e-5f + 1e-12f);
    }

    void expectMatrix (const juce::AffineTransform& m, std::array<float, 6> expected)
    {
        // Same order as the text, so index i is the i-th comma field.
        const float actual[] { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 };

        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (i);
            expectNear (actual[i], expected[(size_t) i]);
        }
    }
}

// Each number in the fewest digits that read back as the same float: a
// placement near the stage centre keeps its fractions, integers stay short.
TEST (Transform, WritesTheFewestDigitsThatReadBackTheSame)
{
    struct Case { juce::AffineTransform matrix; const char* text; };
    // Besides plain and stage-sized placements the cases take float edges: 123456789 has no float
    // and is written as the float it rounds to, 123456792; negative zero keeps its sign as "-0";
    // very large and small magnitudes switch to exponent form such as "1e+07".
    const Case cases[] {
        { {},                                                          "1,0,0,0,1,0" },
        { juce::AffineTransform::translation (46340.0f, 92680.0f),     "1,0,46340,0,1,92680" },
        { juce::AffineTransform::translation (46350.25f, 46319.25f),   "1,0,46350.25,0,1,46319.25" },
        { { 13.0f / 18.0f, 0.0f, 46340.123f, 0.0f, 13.0f / 18.0f, -46340.1f }, "0.7222222,0,46340.12,0,0.7222222,-46340.1" },
        { { -0.70710678f, 0.5f, 1e-05f, 123456789.0f, 1e-45f, -0.0f }, "-0.70710677,0.5,1e-05,123456792,1e-45,-0" },
        { { 3.4028235e38f, 1.0f / 3.0f, 1e7f, -1.0f, 0.1f, 1234567.5f }, "3.4028235e+38,0.33333334,1e+07,-1,0.1,1234567.5" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto tree = Transform::toValueTree ({ c.matrix, 0.0f });
        EXPECT_TRUE (tree.hasType ("transform"));
        EXPECT_EQ (tree.getProperty ("t").toString(), c.text);
        // The property order is part of the format: "t" first, then "r".
        EXPECT_EQ (tree.getPropertyName (0).toString(), "t");
        EXPECT_EQ (tree.getPropertyName (1).toString(), "r");
    }
}

TEST (Transform, ReadsBackExactlyWhatItWrote)
{
    const Transform placements[] {
        {},
        { juce::AffineTransform::translation (150.0f, 50.0f).rotated (0.7853982f, 200.0f, 100.0f), 0.7853982f },
        { juce::AffineTransform::scale (0.333333f, 3.14159265f).translated (46340.123f, -46340.987f), 0.0f },
        { juce::AffineTransform::rotation (-2.5f).scaled (1e-4f), -2.5f },
        { { 13.0f / 18.0f, 0.0f, 46350.2f, 0.0f, 13.0f / 18.0f, 46319.2f }, 0.0f },
    };

    // memcmp over all seven floats, so a lost sign of zero or a one-ulp difference fails, where ==
    // would pass -0 against 0.
    auto sameBits = [] (const Transform& back, const Transform& original)
    {
        auto& a = back.transform;
        auto& b = original.transform;
        const float read[] { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12, back.rotation };
        const float written[] { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12, original.rotation };
        return std::memcmp (read, written, sizeof (read)) == 0;
    };

    for (auto& original : placements)
        EXPECT_TRUE (sameBits (Transform::fromValueTree (Transform::toValueTree (original)), original))
            << Transform::toValueTree (original)["t"].toString();

    // Placements on and about the stage, at every scale a show uses.
    juce::Random random (52);

    for (int i = 0; i < 20000; ++i)
    {
        // Angles in [-3, 3), x scale in [0, 3), y scale in [0, 0.5), x within 46340 either side of
        // 46340 and y within 500 of it; the fixed seed repeats the same placements on every run.
        auto angle = random.nextFloat() * 6.0f - 3.0f;
        Transform placement { juce::AffineTransform::rotation (angle)
                                  .scaled (random.nextFloat() * 3.0f, random.nextFloat() * 0.5f)
                                  .translated (46340.0f + (random.nextFloat() - 0.5f) * 92680.0f,
                                               46340.0f + (random.nextFloat() - 0.5f) * 1000.0f),
                              angle };

        // ASSERT stops at the first mismatch instead of reporting up to 20000.
        ASSERT_TRUE (sameBits (Transform::fromValueTree (Transform::toValueTree (placement)), placement))
            << Transform::toValueTree (placement)["t"].toString();
    }
}

TEST (Transform, ReadsMissingAndBadNumbersAsZero)
{
    struct Case { juce::ValueTree tree; std::array<float, 6> matrix; };
    // A short list pads with zeros and a seventh field is dropped; "abc" and an empty field give
    // 0, " 2" gives 2 despite its space, "-1.5e2" gives -150, "0x10" gives 0 and "3junk" its
    // leading 3. Empty text, a tree without "t" and an invalid tree all give the zero matrix.
    const Case cases[] {
        { treeWithT ("1,0,5"),                       { 1, 0, 5, 0, 0, 0 } },
        { treeWithT ("1,0,46340,0,1,46340,7"),       { 1, 0, 46340, 0, 1, 46340 } },
        { treeWithT ("abc, 2,,-1.5e2,0x10,3junk"),   { 0, 2, 0, -150, 0, 3 } },
        { treeWithT (""),                            { 0, 0, 0, 0, 0, 0 } },
        { juce::ValueTree ("transform"),             { 0, 0, 0, 0, 0, 0 } },
        { juce::ValueTree(),                         { 0, 0, 0, 0, 0, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.tree.getProperty ("t").toString());
        auto placement = Transform::fromValueTree (c.tree);
        expectMatrix (placement.transform, c.matrix);
        // None of these trees holds "r", so the rotation reads as zero.
        EXPECT_EQ (placement.rotation, 0.0f);
    }
}

TEST (Transform, KnowsWhenItCannotBeGivenToAComponent)
{
    EXPECT_TRUE (Transform().isInvertible());
    EXPECT_TRUE ((Transform { juce::AffineTransform::rotation (1.0f).translated (5.0f, 6.0f), 1.0f }.isInvertible()));
    // The all-zero placement read from an empty tree is rejected, as are a zero scale on one axis,
    // an infinite translation and a NaN entry.
    EXPECT_FALSE (Transform::fromValueTree ({}).isInvertible());
    EXPECT_FALSE ((Transform { juce::AffineTransform::scale (0.0f, 1.0f), 0.0f }.isInvertible()));
    EXPECT_FALSE ((Transform { { 1.0f, 0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.0f }, 0.0f }.isInvertible()));
    EXPECT_FALSE ((Transform { { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f }, 0.0f }.isInvertible()));
}
