#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

namespace
{
    juce::ValueTree treeWithT (const juce::String& t)
    {
        juce::ValueTree tree ("transform");
        tree.setProperty ("t", t, nullptr);
        return tree;
    }

    // Six significant digits survive the text form.
    void expectNearSixDigits (float actual, float expected)
    {
        EXPECT_NEAR (actual, expected, std::abs (expected) * 1e-5f + 1e-12f);
    }

    void expectMatrix (const juce::AffineTransform& m, std::array<float, 6> expected)
    {
        const float actual[] { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 };

        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (i);
            expectNearSixDigits (actual[i], expected[(size_t) i]);
        }
    }
}

TEST (Transform, WritesSixSignificantDigits)
{
    struct Case { juce::AffineTransform matrix; const char* text; };
    const Case cases[] {
        { {},                                                      "1,0,0,0,1,0" },
        { juce::AffineTransform::translation (46340.123f, 92680.0f), "1,0,46340.1,0,1,92680" },
        { { -0.70710678f, 0.5f, 1e-05f, 123456789.0f, 1.0f, 0.0f }, "-0.707107,0.5,1e-05,1.23457e+08,1,0" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto tree = Transform::toValueTree ({ c.matrix, 0.0f });
        EXPECT_TRUE (tree.hasType ("transform"));
        EXPECT_EQ (tree.getProperty ("t").toString(), c.text);
        EXPECT_EQ (tree.getPropertyName (0).toString(), "t");
        EXPECT_EQ (tree.getPropertyName (1).toString(), "r");
    }
}

TEST (Transform, RoundTripsWithinSixDigits)
{
    const Transform placements[] {
        {},
        { juce::AffineTransform::translation (150.0f, 50.0f).rotated (0.7853982f, 200.0f, 100.0f), 0.7853982f },
        { juce::AffineTransform::scale (0.333333f, 3.14159265f).translated (46340.123f, -46340.987f), 0.0f },
        { juce::AffineTransform::rotation (-2.5f).scaled (1e-4f), -2.5f },
    };

    for (auto& original : placements)
    {
        auto m = original.transform;
        auto back = Transform::fromValueTree (Transform::toValueTree (original));
        expectMatrix (back.transform, { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 });
        EXPECT_EQ (back.rotation, original.rotation);   // "r" is the float widened: exact
    }
}

TEST (Transform, ReadsMissingAndBadNumbersAsZero)
{
    struct Case { juce::ValueTree tree; std::array<float, 6> matrix; };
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
        EXPECT_EQ (placement.rotation, 0.0f);
    }
}

TEST (Transform, KnowsWhenItCannotBeGivenToAComponent)
{
    EXPECT_TRUE (Transform().isInvertible());
    EXPECT_TRUE ((Transform { juce::AffineTransform::rotation (1.0f).translated (5.0f, 6.0f), 1.0f }.isInvertible()));
    EXPECT_FALSE (Transform::fromValueTree ({}).isInvertible());
    EXPECT_FALSE ((Transform { juce::AffineTransform::scale (0.0f, 1.0f), 0.0f }.isInvertible()));
    EXPECT_FALSE ((Transform { { 1.0f, 0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.0f }, 0.0f }.isInvertible()));
    EXPECT_FALSE ((Transform { { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f }, 0.0f }.isInvertible()));
}
