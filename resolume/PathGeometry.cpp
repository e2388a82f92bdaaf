/*
 * Geometry on juce::Path outlines: conversion to and from Clipper's integer polygons, their
 * intersection, limits on an outline's point count and self-crossings, containment with a one-unit
 * tolerance, and recognition of an axis-aligned rectangle. Paths are flattened with
 * PathGeometry::flatteningTolerance and walked by the start point of each flattened line, giving a
 * ring that closes implicitly. A point beyond clipperCoordinateLimit, or NaN, empties the whole
 * converted polygon, which intersectPaths treats as an empty intersection.
 */
#include "resolume/PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{
    template <typename PointCallback>
    void forEachFlattenedStartPoint (const juce::Path& path, PointCallback&& callback)
    {
        juce::PathFlatteningIterator it (path, juce::AffineTransform(), PathGeometry::flatteningTolerance);

        // The walk stops as soon as the callback returns false.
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
            // Dividing by clipperScale undoes the scaling of pathToClipperPath; only what
            // truncation dropped is lost.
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

        // Scaled values are truncated toward zero, not rounded.
        polygon.emplace_back ((ClipperLib::cInt) (int) (x * PathGeometry::clipperScale),
                              (ClipperLib::cInt) (int) (y * PathGeometry::clipperScale));
        return true;
    });

    // One point out of range discards the whole polygon, never leaving a partial outline.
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

    // Only the first polygon of the solution is returned, as one closed sub-path.
    return clipperPolygonToPath (solution.front());
}

namespace
{
    struct Segment
    {
        juce::Point<double> a, b;
        double minX, maxX, minY, maxY;
    };

    double orientation (juce::Point<double> p, juce::Point<double> q, juce::Point<double> r)
    {
        // Twice the signed area of p, q, r: the sign tells on which side of line pq r lies, zero
        // when collinear.
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    }

    // Only proper crossings count: touching ends and collinear overlaps do not.
    bool cross (const Segment& s, const Segment& t)
    {
        auto d1 = orientation (s.a, s.b, t.a), d2 = orientation (s.a, s.b, t.b);
        auto d3 = orientation (t.a, t.b, s.a), d4 = orientation (t.a, t.b, s.b);
        // s from (0,0) to (2,2) and t from (0,2) to (2,0) give d1 = 4, d2 = -4, d3 = -4, d4 = 4: a
        // crossing.
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    }

    // Counts crossings between segments of the closed ring that do not share a
    // point, up to limit + 1. Segments are swept by their left end, so only
    // segments whose spans along x overlap are ever compared.
    int countSelfCrossings (const std::vector<juce::Point<double>>& ring, int limit)
    {
        auto n = ring.size();

        // With three segments every pair is adjacent, so none can count.
        if (n < 4)
            return 0;

        std::vector<Segment> segments;
        segments.reserve (n);

        for (size_t i = 0; i < n; ++i)
        {
            auto a = ring[i], b = ring[(i + 1) % n];
            segments.push_back ({ a, b, std::min (a.x, b.x), std::max (a.x, b.x), std::min (a.y, b.y), std::max (a.y, b.y) });
        }

        std::vector<size_t> order (n);
        std::iota (order.begin(), order.end(), (size_t) 0);
        std::sort (order.begin(), order.end(), [&] (size_t i, size_t j) { return segments[i].minX < segments[j].minX; });

        auto adjacent = [n] (size_t i, size_t j) { return (i + 1) % n == j || (j + 1) % n == i; };
        int crossings = 0;

        for (size_t k = 0; k < n; ++k)
        {
            auto i = order[k];
            auto& s = segments[i];

            // Sorted by minX, so once a later segment starts beyond s.maxX no further one overlaps
            // s along x.
            for (size_t m = k + 1; m < n && segments[order[m]].minX <= s.maxX; ++m)
            {
                auto j = order[m];
                auto& t = segments[j];

                // Spans in y must overlap too before the exact orientation test runs.
                if (t.maxY < s.minY || t.minY > s.maxY || adjacent (i, j) || ! cross (s, t))
                    continue;

                // Stopping at limit + 1 is enough for the caller to see the limit exceeded.
                if (++crossings > limit)
                    return crossings;
            }
        }

        return crossings;
    }
}

bool isWithinOutlineWorkLimits (const juce::Path& outline)
{
    std::vector<juce::Point<double>> ring;
    bool withinPoints = true;

    forEachFlattenedStartPoint (outline, [&] (float x, float y)
    {
        // At most maxOutlinePoints points are kept; one more ends the walk and fails the check.
        withinPoints = ring.size() < (size_t) PathGeometry::maxOutlinePoints;

        if (withinPoints)
            ring.push_back ({ (double) x, (double) y });

        return withinPoints;
    });

    return withinPoints && countSelfCrossings (ring, PathGeometry::maxOutlineCrossings) <= PathGeometry::maxOutlineCrossings;
}

bool pathContainsPath (const juce::Path& a, const juce::Path& b)
{
    const auto containerBounds = a.getBounds();

    // Bounds equal after rounding to whole units count as containment without testing points.
    if (containerBounds.toNearestInt() == b.getBounds().toNearestInt())
        return true;

    // Grow the container by one unit on each side (uniformly, so its shape is
    // kept) to forgive outlines that were snapped or rounded slightly outside.
    auto grown = a;
    const auto w = containerBounds.getWidth();
    const auto h = containerBounds.getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        // The smaller factor adds two units to the longer side: a 100 x 50 container gives min
        // (1.02, 1.04) = 1.02, so 102 x 51. A container with zero width or height is not grown.
        const auto factor = juce::jmin ((w + 2.0f) / w, (h + 2.0f) / h);
        const auto centre = containerBounds.getCentre();
        grown.applyTransform (juce::AffineTransform::scale (factor, factor, centre.x, centre.y));
    }

    bool allInside = true;

    forEachFlattenedStartPoint (b, [&] (float x, float y)
    {
        // Only b's flattened vertices are tested, not points along its edges.
        allInside = grown.contains (x, y);
        return allInside;
    });

    return allInside;
}

std::optional<juce::Rectangle<float>> axisAlignedRectangleOf (const juce::Path& outline)
{
    // Room for four corners plus a closing lineTo back to the first.
    juce::Point<float> corners[5];
    int count = 0;
    bool closed = false;

    for (juce::Path::Iterator it (outline); it.next();)
    {
        using Element = juce::Path::Iterator::PathElementType;
        auto isFirst = count == 0;

        // One sub-path only: a start must come first and only first, and nothing may follow the
        // close.
        if (closed || (it.elementType == Element::startNewSubPath) != isFirst)
            return std::nullopt;

        if (it.elementType == Element::closePath)
            closed = true;
        else if ((it.elementType == Element::startNewSubPath || it.elementType == Element::lineTo) && count < 5)
            corners[count++] = { it.x1, it.y1 };
        else
            return std::nullopt;
    }

    // A fifth corner equal to the first is that explicit return and is dropped.
    if (count == 5 && corners[4] == corners[0])
        count = 4;

    if (! closed || count != 4)
        return std::nullopt;

    // Each side runs along one axis, and the sides turn alternately.
    auto horizontal = [&corners] (int i) { return corners[i].y == corners[(i + 1) % 4].y && corners[i].x != corners[(i + 1) % 4].x; };
    auto vertical = [&corners] (int i) { return corners[i].x == corners[(i + 1) % 4].x && corners[i].y != corners[(i + 1) % 4].y; };
    auto startsHorizontal = horizontal (0) && vertical (1) && horizontal (2) && vertical (3);
    auto startsVertical = vertical (0) && horizontal (1) && vertical (2) && horizontal (3);

    if (! startsHorizontal && ! startsVertical)
        return std::nullopt;

    // Opposite corners 0 and 2 span the rectangle whatever the winding.
    return juce::Rectangle<float>::leftTopRightBottom (juce::jmin (corners[0].x, corners[2].x), juce::jmin (corners[0].y, corners[2].y),
                                                       juce::jmax (corners[0].x, corners[2].x), juce::jmax (corners[0].y, corners[2].y));
}
