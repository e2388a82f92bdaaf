// Two outlines on the stage canvas and a few points, made from the input: a
// rectangle, an ellipse or a polygon, turned, under either winding rule, the
// second one often a slightly moved and scaled copy of the first, where the
// one unit of slack and the bounds decide. A prepared outline must answer
// every question exactly as the plain path tests do (pathContainsPath and
// Path::contains), also on and beside its edges; any difference aborts.

#include "resolume/PathGeometry.h"
#include "resolume/PreparedOutline.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace
{
    constexpr float canvasSize = 92680.0f;

    juce::Path outlineFrom (FuzzedDataProvider& in)
    {
        const auto kind = in.ConsumeIntegralInRange<int> (0, 2);
        const auto x = in.ConsumeFloatingPointInRange<float> (0.0f, canvasSize);
        const auto y = in.ConsumeFloatingPointInRange<float> (0.0f, canvasSize);
        const auto w = in.ConsumeFloatingPointInRange<float> (0.0f, 4000.0f);
        const auto h = in.ConsumeFloatingPointInRange<float> (0.0f, 4000.0f);
        const auto angle = in.ConsumeFloatingPointInRange<float> (-3.2f, 3.2f);

        juce::Path p;

        if (kind == 0)
        {
            p.addRectangle (x, y, w, h);
        }
        else if (kind == 1)
        {
            p.addEllipse (x, y, w, h);
        }
        else
        {
            const auto corners = in.ConsumeIntegralInRange<int> (3, 8);
            p.startNewSubPath (x + w * in.ConsumeProbability<float>(), y + h * in.ConsumeProbability<float>());

            for (int i = 1; i < corners; ++i)
                p.lineTo (x + w * in.ConsumeProbability<float>(), y + h * in.ConsumeProbability<float>());

            p.closeSubPath();
        }

        p.applyTransform (juce::AffineTransform::rotation (angle, x + w / 2, y + h / 2));
        p.setUsingNonZeroWinding (in.ConsumeBool());
        return p;
    }

    juce::Path nearCopyOf (const juce::Path& original, FuzzedDataProvider& in)
    {
        auto copy = original;
        copy.applyTransform (juce::AffineTransform::scale (in.ConsumeFloatingPointInRange<float> (0.97f, 1.03f))
                                 .translated (in.ConsumeFloatingPointInRange<float> (-1.5f, 1.5f),
                                              in.ConsumeFloatingPointInRange<float> (-1.5f, 1.5f)));
        return copy;
    }

    // A point in and around the outline, or one of its corners, or the
    // nearest float beside one of them.
    juce::Point<float> pointFrom (const juce::Path& outline, FuzzedDataProvider& in)
    {
        const auto box = outline.getBounds().expanded (2.0f);
        juce::Point<float> p (in.ConsumeFloatingPointInRange<float> (box.getX(), box.getRight()),
                              in.ConsumeFloatingPointInRange<float> (box.getY(), box.getBottom()));

        if (in.ConsumeBool())
        {
            auto wanted = in.ConsumeIntegralInRange<int> (0, 64);

            for (juce::PathFlatteningIterator i (outline, {}, 0.0f); i.next(); --wanted)
                if (wanted == 0)
                    p = { i.x1, i.y1 };

            const auto up = std::numeric_limits<float>::infinity();

            switch (in.ConsumeIntegralInRange<int> (0, 4))
            {
                case 1:  p.x = std::nextafter (p.x, -up); break;
                case 2:  p.x = std::nextafter (p.x, up); break;
                case 3:  p.y = std::nextafter (p.y, -up); break;
                case 4:  p.y = std::nextafter (p.y, up); break;
                default: break;
            }
        }

        return p;
    }

    [[noreturn]] void differ (const char* question, const juce::Path& a, const juce::Path& b)
    {
        std::cerr << "PreparedOutline answers otherwise than " << question << "\n  a: " << a.toString()
                  << "\n  b: " << b.toString() << std::endl;
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);

    const auto a = outlineFrom (in);
    const auto b = in.ConsumeBool() ? nearCopyOf (a, in) : outlineFrom (in);
    const PreparedOutline preparedA (a), preparedB (b);

    if (preparedA.contains (preparedB) != pathContainsPath (a, b))
        differ ("pathContainsPath (a, b)", a, b);

    if (preparedB.contains (preparedA) != pathContainsPath (b, a))
        differ ("pathContainsPath (b, a)", a, b);

    for (int k = in.ConsumeIntegralInRange<int> (0, 8); k > 0; --k)
    {
        const auto p = pointFrom (a, in);

        if (preparedA.containsPoint (p) != a.contains (p, 0.0f))
            differ (("Path::contains at " + juce::String (p.x, 9) + ", " + juce::String (p.y, 9)).toRawUTF8(), a, a);
    }

    return 0;
}
