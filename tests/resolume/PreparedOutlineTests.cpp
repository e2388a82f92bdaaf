#include "resolume/PathGeometry.h"
#include "resolume/PreparedOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    juce::Path rectangle (float x, float y, float w, float h, float angle = 0.0f)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        p.applyTransform (juce::AffineTransform::rotation (angle, x + w / 2, y + h / 2));
        return p;
    }

    juce::Path ellipse (float x, float y, float w, float h, float angle = 0.0f)
    {
        juce::Path p;
        p.addEllipse (x, y, w, h);
        p.applyTransform (juce::AffineTransform::rotation (angle, x + w / 2, y + h / 2));
        return p;
    }

    // Both questions asked of two outlines: the prepared one and the plain one.
    void expectSameAnswers (const juce::Path& a, const juce::Path& b, const juce::String& what)
    {
        PreparedOutline preparedA (a), preparedB (b);
        EXPECT_EQ (preparedA.contains (preparedB), pathContainsPath (a, b)) << what << " (a around b)";
        EXPECT_EQ (preparedB.contains (preparedA), pathContainsPath (b, a)) << what << " (b around a)";
    }
}

// The early answer by bounds must never differ from the exact test, also for
// outlines that touch the one unit of slack the containment test allows.
TEST (PreparedOutline, AnswersAsPathContainsPathAtTheEdgesOfTheSlack)
{
    struct Case { const char* what; juce::Path container, contained; bool expected; };
    const Case cases[] = {
        { "well inside",                       rectangle (0, 0, 100, 100),    rectangle (10, 10, 20, 20),       true },
        { "0.9 beyond the right edge",          rectangle (0, 0, 100, 100),    rectangle (50, 10, 50.9f, 20),   true },
        { "1.5 beyond the right edge",          rectangle (0, 0, 100, 100),    rectangle (50, 10, 51.5f, 20),   false },
        { "just beyond the left edge",          rectangle (0, 0, 100, 100),    rectangle (-0.99f, 10, 20, 20),  true },
        { "beyond the top edge",                rectangle (0, 0, 100, 100),    rectangle (10, -1.5f, 20, 20),   false },
        { "beyond the bottom edge",             rectangle (0, 0, 100, 100),    rectangle (10, 81.6f, 20, 20),   false },
        { "equal bounds to the nearest unit",   rectangle (0, 0, 100, 100),    ellipse (0.3f, 0.2f, 99.6f, 99.9f), true },
        { "apart",                              rectangle (0, 0, 100, 100),    rectangle (300, 300, 20, 20),    false },
        { "empty contained outline",            rectangle (0, 0, 100, 100),    juce::Path(),                     true },
        { "empty container",                    juce::Path(),                  rectangle (0, 0, 10, 10),         false },
        { "turned square in a circle",          ellipse (0, 0, 100, 100),      rectangle (20, 20, 60, 60, 0.3f), true },
        { "corner out of a circle",             ellipse (0, 0, 100, 100),      rectangle (10, 10, 80, 80),       false },
        { "far from the origin",                rectangle (46000, 46000, 300, 200), rectangle (46299.5f, 46100, 1, 1), true },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (PreparedOutline (c.container).contains (PreparedOutline (c.contained)), c.expected) << c.what;
        EXPECT_EQ (pathContainsPath (c.container, c.contained), c.expected) << c.what;
        expectSameAnswers (c.container, c.contained, c.what);
    }
}

namespace
{
    // Where Path::contains turns: the points the outline is drawn through
    // (its corners, and the ends of its curves), the middles of its lines,
    // the corners and the middles of the edges of its bounds, its centre,
    // and the nearest floats on either side of each of these in x and in y.
    juce::Array<juce::Point<float>> pointsWhereTheAnswerTurns (const juce::Path& outline)
    {
        juce::Array<juce::Point<float>> marks;
        juce::Point<float> last;

        for (juce::Path::Iterator i (outline); i.next();)
        {
            if (i.elementType == juce::Path::Iterator::lineTo)
                marks.add ((last + juce::Point<float> (i.x1, i.y1)) / 2.0f);

            if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
                last = { i.x1, i.y1 };
            else if (i.elementType == juce::Path::Iterator::quadraticTo)
                last = { i.x2, i.y2 };
            else if (i.elementType == juce::Path::Iterator::cubicTo)
                last = { i.x3, i.y3 };
            else
                continue;

            marks.add (last);
        }

        auto box = outline.getBounds();

        for (auto x : { box.getX(), box.getCentreX(), box.getRight() })
            for (auto y : { box.getY(), box.getCentreY(), box.getBottom() })
                marks.add ({ x, y });

        juce::Array<juce::Point<float>> points;
        const auto up = std::numeric_limits<float>::infinity();

        for (auto m : marks)
        {
            points.add (m);
            points.add ({ std::nextafter (m.x, -up), m.y });
            points.add ({ std::nextafter (m.x, up), m.y });
            points.add ({ m.x, std::nextafter (m.y, -up) });
            points.add ({ m.x, std::nextafter (m.y, up) });
        }

        return points;
    }

    juce::Path evenOdd (juce::Path p)
    {
        p.setUsingNonZeroWinding (false);
        return p;
    }
}

TEST (PreparedOutline, AnswersPointsAsPathContainsOnAndBesideEveryEdge)
{
    // A ring of two ellipses drawn the same way round: filled whole under the
    // non-zero rule, with a hole under the even-odd rule; the same for the
    // crossing lines of a five-pointed star.
    auto ring = ellipse (0, 0, 100, 100);
    ring.addEllipse (25, 25, 50, 50);

    juce::Path star;
    star.startNewSubPath (50, 0);

    for (int i = 1; i < 5; ++i)
    {
        auto angle = juce::MathConstants<float>::twoPi * 2.0f * (float) i / 5.0f;
        star.lineTo (50 + 50 * std::sin (angle), 50 - 50 * std::cos (angle));
    }

    star.closeSubPath();

    struct Case { const char* what; juce::Path outline; };
    const Case cases[] = {
        { "rectangle",                  rectangle (10, 20, 100, 50) },
        { "turned rectangle",           rectangle (10, 20, 100, 50, 0.4f) },
        { "turned ellipse",             ellipse (10, 20, 100, 50, -0.7f) },
        { "ring, non-zero",             ring },
        { "ring, even-odd",             evenOdd (ring) },
        { "star, non-zero",             star },
        { "star, even-odd",             evenOdd (star) },
        { "far from the origin",        rectangle (46000.3f, 45999.7f, 300, 200, 0.1f) },
        { "a line",                     rectangle (5, 5, 100, 0) },
    };

    for (auto& c : cases)
    {
        PreparedOutline prepared (c.outline);
        int inside = 0, outside = 0;

        for (auto p : pointsWhereTheAnswerTurns (c.outline))
        {
            auto expected = c.outline.contains (p, 0.0f);
            EXPECT_EQ (prepared.containsPoint (p), expected) << c.what << " at " << p.x << ", " << p.y;
            (expected ? inside : outside) += 1;
        }

        // Both answers come up, so each is put to the test.
        EXPECT_GT (outside, 0) << c.what;

        if (c.outline.getBounds().getHeight() > 0)
        {
            EXPECT_GT (inside, 0) << c.what;
        }
    }
}

// A few hundred random outlines; many more go through the fuzz target
// FuzzPreparedOutline.
TEST (PreparedOutline, AnswersAsPathContainsPathForRandomOutlines)
{
    juce::Random random (14);
    auto number = [&] (float from, float to) { return from + random.nextFloat() * (to - from); };

    auto outline = [&]
    {
        auto x = number (0, 400), y = number (0, 400), w = number (0, 200), h = number (0, 200), angle = number (-1, 1);
        return random.nextBool() ? rectangle (x, y, w, h, angle) : ellipse (x, y, w, h, angle);
    };

    for (int i = 0; i < 300; ++i)
    {
        auto a = outline(), b = outline();

        // Outlines of nearly the same place and size, where the slack and the
        // bounds decide.
        if (i % 3 == 0)
        {
            b = a;
            b.applyTransform (juce::AffineTransform::scale (number (0.97f, 1.03f)).translated (number (-1.5f, 1.5f), number (-1.5f, 1.5f)));
        }

        expectSameAnswers (a, b, "case " + juce::String (i));

        // Points in and around the outline, on its corners and edges too.
        PreparedOutline prepared (a);
        auto box = a.getBounds().expanded (2.0f);

        for (int k = 0; k < 10; ++k)
        {
            juce::Point<float> p (number (box.getX(), box.getRight()), number (box.getY(), box.getBottom()));

            if (k == 0)
                p = a.getBounds().getTopLeft();

            ASSERT_EQ (prepared.containsPoint (p), a.contains (p, 0.0f)) << "case " << i << ", point " << k;
        }
    }
}

TEST (PreparedOutline, AnOutlineWithANonFinitePointIsNeverInside)
{
    juce::Path broken;
    broken.startNewSubPath (10, 10);
    broken.lineTo (std::numeric_limits<float>::quiet_NaN(), 20);
    broken.lineTo (20, 20);
    broken.closeSubPath();

    EXPECT_FALSE (PreparedOutline (rectangle (0, 0, 100, 100)).contains (PreparedOutline (broken)));
    EXPECT_EQ (PreparedOutline (rectangle (0, 0, 100, 100)).contains (PreparedOutline (broken)),
               pathContainsPath (rectangle (0, 0, 100, 100), broken));
}
