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
      roundedBounds (bounds.toNearestInt())
{
    juce::PathFlatteningIterator it (path, juce::AffineTransform(), PathGeometry::flatteningTolerance);

    while (it.next())
        startPoints.push_back ({ it.x1, it.y1 });

    if (! startPoints.empty())
    {
        minX = maxX = startPoints.front().x;
        minY = maxY = startPoints.front().y;

        for (auto p : startPoints)
        {
            minX = std::min (minX, p.x);
            maxX = std::max (maxX, p.x);
            minY = std::min (minY, p.y);
            maxY = std::max (maxY, p.y);
        }
    }
}

// The container grown by one unit on each side, as pathContainsPath grows it.
void PreparedOutline::prepareGrown() const
{
    grown = path;
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        const auto factor = juce::jmin ((w + 2.0f) / w, (h + 2.0f) / h);
        const auto centre = bounds.getCentre();
        grown.applyTransform (juce::AffineTransform::scale (factor, factor, centre.x, centre.y));
    }

    grownBounds = grown.getBounds();
    grownReady = true;
}

bool PreparedOutline::contains (const PreparedOutline& other) const
{
    if (roundedBounds == other.roundedBounds)
        return true;

    if (other.startPoints.empty())
        return true;

    if (! grownReady)
        prepareGrown();

    // A start point on or beyond an edge of the grown bounds is never inside.
    if (other.minX <= grownBounds.getX() - slackAround (grownBounds.getX())
        || other.minY <= grownBounds.getY() - slackAround (grownBounds.getY())
        || other.maxX >= grownBounds.getRight() + slackAround (grownBounds.getRight())
        || other.maxY >= grownBounds.getBottom() + slackAround (grownBounds.getBottom()))
        return false;

    for (auto p : other.startPoints)
        if (! grown.contains (p.x, p.y))
            return false;

    return true;
}
