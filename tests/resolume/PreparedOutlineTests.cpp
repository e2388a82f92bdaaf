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

TEST (PreparedOutline, AnswersAsPathContainsPathForManyOutlines)
{
    juce::Random random (14);
    auto number = [&] (float from, float to) { return from + random.nextFloat() * (to - from); };

    auto outline = [&]
    {
        auto x = number (0, 400), y = number (0, 400), w = number (0, 200), h = number (0, 200), angle = number (-1, 1);
        return random.nextBool() ? rectangle (x, y, w, h, angle) : ellipse (x, y, w, h, angle);
    };

    for (int i = 0; i < 3000; ++i)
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
