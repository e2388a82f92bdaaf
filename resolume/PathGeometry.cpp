#include "resolume/PathGeometry.h"

#include <cmath>

namespace
{
    template <typename PointCallback>
    void forEachFlattenedStartPoint (const juce::Path& path, PointCallback&& callback)
    {
        juce::PathFlatteningIterator it (path, juce::AffineTransform(), PathGeometry::flatteningTolerance);

        while (it.next())
            if (! callback (it.x1, it.y1))
                return;
    }

    juce::Path clipperPolygonToPath (const ClipperLib::Path& polygon)
    {
        juce::Path result;

        if (polygon.empty())
            return result;

        auto toPoint = [] (const ClipperLib::IntPoint& p)
        {
            return juce::Point<float> ((float) p.X / PathGeometry::clipperScale,
                                       (float) p.Y / PathGeometry::clipperScale);
        };

        result.startNewSubPath (toPoint (polygon.front()));

        for (size_t i = 1; i < polygon.size(); ++i)
            result.lineTo (toPoint (polygon[i]));

        result.closeSubPath();
        return result;
    }
}

ClipperLib::Path pathToClipperPath (const juce::Path& path)
{
    ClipperLib::Path polygon;
    bool inRange = true;

    forEachFlattenedStartPoint (path, [&] (float x, float y)
    {
        // Also refuses NaN, which compares false against the limit.
        if (! (std::abs (x) <= PathGeometry::clipperCoordinateLimit && std::abs (y) <= PathGeometry::clipperCoordinateLimit))
        {
            inRange = false;
            return false;
        }

        polygon.emplace_back ((ClipperLib::cInt) (int) (x * PathGeometry::clipperScale),
                              (ClipperLib::cInt) (int) (y * PathGeometry::clipperScale));
        return true;
    });

    if (! inRange)
        polygon.clear();

    return polygon;
}

juce::Path intersectPaths (const juce::Path& a, const juce::Path& b)
{
    const auto subject = pathToClipperPath (a);
    const auto clip = pathToClipperPath (b);

    if (subject.empty() || clip.empty())
        return {};

    ClipperLib::Paths solution;

    try
    {
        ClipperLib::Clipper clipper;
        clipper.AddPath (subject, ClipperLib::ptSubject, true);
        clipper.AddPath (clip, ClipperLib::ptClip, true);
        clipper.Execute (ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }
    catch (const ClipperLib::clipperException&)
    {
        // Cannot happen for closed polygons within the coordinate limit; an
        // empty result is the honest answer if it ever does.
        return {};
    }

    if (solution.empty())
        return {};

    return clipperPolygonToPath (solution.front());
}

bool pathContainsPath (const juce::Path& a, const juce::Path& b)
{
    const auto containerBounds = a.getBounds();

    if (containerBounds.toNearestInt() == b.getBounds().toNearestInt())
        return true;

    // Grow the container by one unit on each side (uniformly, so its shape is
    // kept) to forgive outlines that were snapped or rounded slightly outside.
    auto grown = a;
    const auto w = containerBounds.getWidth();
    const auto h = containerBounds.getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        const auto factor = juce::jmin ((w + 2.0f) / w, (h + 2.0f) / h);
        const auto centre = containerBounds.getCentre();
        grown.applyTransform (juce::AffineTransform::scale (factor, factor, centre.x, centre.y));
    }

    bool allInside = true;

    forEachFlattenedStartPoint (b, [&] (float x, float y)
    {
        allInside = grown.contains (x, y);
        return allInside;
    });

    return allInside;
}
