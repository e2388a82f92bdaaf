/*
 * Shared gtest checks for slice geometry that compare points, matrices, rectangles and paths
 * within a small tolerance, because placements worked out along different ways differ by float
 * rounding.
 */
#pragma once

#include "ui/stage/Transform.h"

#include <gtest/gtest.h>

namespace sliceTests
{
    inline void expectPointNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance = 2e-3f)
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance);
        EXPECT_NEAR (actual.y, expected.y, tolerance);
    }

    inline void expectTransformNear (const juce::AffineTransform& actual, const juce::AffineTransform& expected,
                                     float tolerance = 2e-3f)
    {
        const float a[] { actual.mat00, actual.mat01, actual.mat02, actual.mat10, actual.mat11, actual.mat12 };
        const float e[] { expected.mat00, expected.mat01, expected.mat02, expected.mat10, expected.mat11, expected.mat12 };

        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (a[i], e[i], tolerance + std::abs (e[i]) * 1e-5f) << "matrix entry " << i;
    }

    inline void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 1e-3f)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
    }

    // Outlines worked out along different ways compare point by point with a tolerance.
    inline void expectPathNear (const juce::Path& actual, const juce::Path& expected, float tolerance = 2e-3f)
    {
        juce::Path::Iterator a (actual), e (expected);

        for (;;)
        {
            bool moreA = a.next(), moreE = e.next();
            // ASSERT stops the comparison at the first difference in length, since later elements
            // would be paired wrongly.
            ASSERT_EQ (moreA, moreE) << "paths differ in length";

            if (! moreA)
                return;

            // Element types must match before coordinates are compared; all three coordinate pairs
            // are checked for each element.
            ASSERT_EQ (a.elementType, e.elementType);
            EXPECT_NEAR (a.x1, e.x1, tolerance); EXPECT_NEAR (a.y1, e.y1, tolerance);
            EXPECT_NEAR (a.x2, e.x2, tolerance); EXPECT_NEAR (a.y2, e.y2, tolerance);
            EXPECT_NEAR (a.x3, e.x3, tolerance); EXPECT_NEAR (a.y3, e.y3, tolerance);
        }
    }
}
