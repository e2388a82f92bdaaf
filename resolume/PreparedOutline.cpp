#include "resolume/PreparedOutline.h"

#include "resolume/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The early answer must never turn down what the exact test would take:
    // a point at or beyond an edge of the grown outline's bounds fails
    // Path::contains. The far edges of a bounds rectangle are worked out from
    // its width and height and may be off by a rounding, hence the slack.
    float slackAround (float edge)
    {
        return 0.01f + 1.0e-5f * std::abs (edge);
    }
}

PreparedOutline::PreparedOutline (juce::Path outline)
    : path (std::move (outline)),
      bounds (path.getBounds()),
      own (appendStartPoints (path, startPoints))
{
}

PreparedOutline::StartPoints PreparedOutline::appendStartPoints (const juce::Path& outline, std::vector<juce::Point<float>>& store)
{
    StartPoints added;
    added.first = store.size();
    added.roundedBounds = outline.getBounds().toNearestInt();

    juce::PathFlatteningIterator it (outline, juce::AffineTransform(), PathGeometry::flatteningTolerance);

    while (it.next())
        store.push_back ({ it.x1, it.y1 });

    added.count = store.size() - added.first;

    if (added.count > 0)
    {
        const auto* points = store.data() + added.first;
        added.minX = added.maxX = points[0].x;
        added.minY = added.maxY = points[0].y;

        for (size_t i = 1; i < added.count; ++i)
        {
            added.minX = std::min (added.minX, points[i].x);
            added.maxX = std::max (added.maxX, points[i].x);
            added.minY = std::min (added.minY, points[i].y);
            added.maxY = std::max (added.maxY, points[i].y);
        }
    }

    return added;
}

namespace
{
    float growthFactor (juce::Rectangle<float> bounds)
    {
        const auto w = bounds.getWidth();
        const auto h = bounds.getHeight();
        return w > 0.0f && h > 0.0f ? juce::jmin ((w + 2.0f) / w, (h + 2.0f) / h) : 1.0f;
    }
}

bool PreparedOutline::hasPoints (const juce::Path& outline)
{
    juce::PathFlatteningIterator it (outline, juce::AffineTransform(), PathGeometry::flatteningTolerance);
    return it.next();
}

juce::Rectangle<float> PreparedOutline::reachOf (juce::Rectangle<float> bounds)
{
    auto finite = [] (float v) { return std::isfinite (v); };

    if (! (finite (bounds.getX()) && finite (bounds.getY()) && finite (bounds.getRight()) && finite (bounds.getBottom())))
        return {};

    auto factor = growthFactor (bounds);
    auto centre = bounds.getCentre();
    auto grownBox = juce::Rectangle<float>::leftTopRightBottom (centre.x + (bounds.getX() - centre.x) * factor,
                                                                 centre.y + (bounds.getY() - centre.y) * factor,
                                                                 centre.x + (bounds.getRight() - centre.x) * factor,
                                                                 centre.y + (bounds.getBottom() - centre.y) * factor);
    auto largest = juce::jmax (std::abs (grownBox.getX()), std::abs (grownBox.getY()),
                               std::abs (grownBox.getRight()), std::abs (grownBox.getBottom()));
    return grownBox.getUnion (bounds).expanded (1.0f + 1.0e-4f * largest);
}

// The container grown by one unit on each side, as pathContainsPath grows it.
void PreparedOutline::prepareGrown() const
{
    auto grown = path;
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        const auto centre = bounds.getCentre();
        grown.applyTransform (juce::AffineTransform::scale (growthFactor (bounds), growthFactor (bounds), centre.x, centre.y));
    }

    grownBounds = grown.getBounds();
    grownEdges = Edges::of (grown, juce::Path::defaultToleranceForTesting);
    grownReady = true;
}

bool PreparedOutline::containsPoint (juce::Point<float> point) const
{
    if (! edgesReady)
    {
        edges = Edges::of (path, 0.0f);
        edgesReady = true;
    }

    return edges.contains (point.x, point.y);
}

// The segments Path::contains walks, and the bounds it checks first: the
// path's own, which take in every coordinate as juce::Path adds them up.
PreparedOutline::Edges PreparedOutline::Edges::of (const juce::Path& path, float tolerance)
{
    Edges result;
    result.nonZeroWinding = path.isUsingNonZeroWinding();

    auto first = true;
    auto extend = [&] (float x, float y)
    {
        if (first)
        {
            result.xMin = result.xMax = x;
            result.yMin = result.yMax = y;
            first = false;
            return;
        }

        if (x < result.xMin)       result.xMin = x;
        else if (x > result.xMax)  result.xMax = x;

        if (y < result.yMin)       result.yMin = y;
        else if (y > result.yMax)  result.yMax = y;
    };

    for (juce::Path::Iterator i (path); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:       extend (i.x1, i.y1); break;
            case juce::Path::Iterator::quadraticTo:  extend (i.x1, i.y1); extend (i.x2, i.y2); break;
            case juce::Path::Iterator::cubicTo:      extend (i.x1, i.y1); extend (i.x2, i.y2); extend (i.x3, i.y3); break;
            case juce::Path::Iterator::closePath:
            default:                                 break;
        }
    }

    for (juce::PathFlatteningIterator i (path, juce::AffineTransform(), tolerance); i.next();)
        result.lines.push_back ({ i.x1, i.y1, i.x2, i.y2 });

    return result;
}

// Path::contains, step for step.
bool PreparedOutline::Edges::contains (float x, float y) const
{
    if (x <= xMin || x >= xMax || y <= yMin || y >= yMax)
        return false;

    int positiveCrossings = 0;
    int negativeCrossings = 0;

    for (auto& line : lines)
    {
        auto x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];

        if ((y1 <= y && y2 > y) || (y2 <= y && y1 > y))
        {
            auto intersectX = x1 + (x2 - x1) * (y - y1) / (y2 - y1);

            if (intersectX <= x)
            {
                if (y1 < y2)
                    ++positiveCrossings;
                else
                    ++negativeCrossings;
            }
        }
    }

    return nonZeroWinding ? (negativeCrossings != positiveCrossings)
                          : ((negativeCrossings + positiveCrossings) & 1) != 0;
}

bool PreparedOutline::contains (const PreparedOutline& other) const
{
    return containsPoints (other.own, other.startPoints.data());
}

bool PreparedOutline::contains (const StartPoints& other, const std::vector<juce::Point<float>>& store) const
{
    jassert (other.first + other.count <= store.size());
    return containsPoints (other, store.data() + other.first);
}

bool PreparedOutline::containsPoints (const StartPoints& other, const juce::Point<float>* points) const
{
    if (own.roundedBounds == other.roundedBounds)
        return true;

    if (other.count == 0)
        return true;

    // The reach holds the grown bounds with room to spare: a start point
    // beyond it is beyond them too, and the grown copy need not be made (a
    // small outline asked whether it holds a large one mostly answers here).
    if (auto reach = getReach(); ! reach.isEmpty()
          && (other.minX < reach.getX() || other.minY < reach.getY()
              || other.maxX > reach.getRight() || other.maxY > reach.getBottom()))
        return false;

    if (! grownReady)
        prepareGrown();

    // A start point on or beyond an edge of the grown bounds is never inside.
    if (other.minX <= grownBounds.getX() - slackAround (grownBounds.getX())
        || other.minY <= grownBounds.getY() - slackAround (grownBounds.getY())
        || other.maxX >= grownBounds.getRight() + slackAround (grownBounds.getRight())
        || other.maxY >= grownBounds.getBottom() + slackAround (grownBounds.getBottom()))
        return false;

    for (size_t i = 0; i < other.count; ++i)
        if (! grownEdges.contains (points[i].x, points[i].y))
            return false;

    return true;
}
