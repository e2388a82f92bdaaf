#include "ui/stage/SnapTargets.h"

#include <cmath>

namespace
{
    bool isFinitePoint (juce::Point<float> p)
    {
        return std::isfinite (p.x) && std::isfinite (p.y);
    }

    // Integer halving, as the stage uses for the centres of integer bounds.
    juce::Point<int> centreOf (juce::Rectangle<int> r)
    {
        return { r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2 };
    }
}

void SnapTargets::setTargets (const juce::Array<Target>& newTargets)
{
    targets = newTargets;

    if (targets.isEmpty())
        return;

    points.clearQuick();

    for (auto& target : targets)
    {
        addOutlinePoints (target.transformedOutline);

        auto centre = target.transformedOutline.getBounds().getCentre();

        if (isFinitePoint (centre))
            points.add (centre);
    }
}

void SnapTargets::addOutlinePoints (const juce::Path& outline)
{
    // One point per path element: a quadratic offers its control point, a
    // cubic its end point, and a close repeats the point before it.
    juce::Path::Iterator element (outline);
    juce::Point<float> previous;
    bool hasPrevious = false;

    auto add = [&] (juce::Point<float> p)
    {
        previous = p;
        hasPrevious = true;

        if (isFinitePoint (p))
            points.add (p);
    };

    while (element.next())
    {
        switch (element.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
            case juce::Path::Iterator::quadraticTo:  add ({ element.x1, element.y1 }); break;
            case juce::Path::Iterator::cubicTo:      add ({ element.x3, element.y3 }); break;
            case juce::Path::Iterator::closePath:    if (hasPrevious) add (previous); break;
            default: break;
        }
    }
}

bool SnapTargets::snapPoint (juce::Point<float> p, juce::Point<float>& offset) const
{
    auto bestX = snapRadius;
    auto bestY = snapRadius;
    bool matchedX = false, matchedY = false;

    for (auto& q : points)
    {
        auto dx = p.x - q.x;
        auto dy = p.y - q.y;

        if (bestX >= std::abs (dx))
        {
            offset.x = dx;
            bestX = std::abs (dx);
            matchedX = true;
        }

        if (bestY >= std::abs (dy))
        {
            offset.y = dy;
            bestY = std::abs (dy);
            matchedY = true;
        }
    }

    return matchedX || matchedY;
}

juce::Point<int> SnapTargets::findNearestTargetCentre (juce::Point<float> p) const
{
    // The running best is kept as a truncated integer, which is how the stage
    // has always chosen between items at almost the same distance.
    auto best = 2 * juce::jmax (stageCentre.x, stageCentre.y);
    juce::Point<int> nearest;

    for (auto& target : targets)
    {
        auto centre = centreOf (target.boundsInParent);
        auto distance = centre.toFloat().getDistanceFrom (p);

        if (distance < (float) best)
        {
            nearest = centre;
            best = (int) distance;
        }
    }

    return nearest;
}

juce::Point<float> SnapTargets::snap (juce::Point<float> p, juce::Array<float>& xGuides, juce::Array<float>& yGuides) const
{
    juce::Point<float> o;
    xGuides.clearQuick();
    yGuides.clearQuick();

    if (! isFinitePoint (p))
        return o;

    // Direct snap; an exact alignment needs no correction and draws no guide.
    snapPoint (p, o);

    if (o.x != 0.0f)
        xGuides.add (p.x - o.x);

    if (o.y != 0.0f)
        yGuides.add (p.y - o.y);

    // Mirror about the nearest item: the point lands as far from its centre
    // as some snap point lies on the other side.
    if (xGuides.isEmpty() || yGuides.isEmpty())
    {
        auto m = findNearestTargetCentre (p);
        juce::Point<float> mirrored ((float) (2 * m.x) - p.x, (float) (2 * m.y) - p.y);
        juce::Point<float> match;
        snapPoint (mirrored, match);

        if (xGuides.isEmpty() && match.x != 0.0f)
        {
            xGuides.add (mirrored.x - match.x);
            xGuides.add ((float) m.x);
            o.x = -match.x;
        }

        if (yGuides.isEmpty() && match.y != 0.0f)
        {
            yGuides.add (mirrored.y - match.y);
            yGuides.add ((float) m.y);
            o.y = -match.y;
        }
    }

    // Mirror about the stage centre, horizontally only: stages are usually
    // built symmetrically left and right.
    if (stageCentre != juce::Point<int>() && xGuides.isEmpty())
    {
        auto mirroredX = (float) (2 * stageCentre.x) - p.x;
        juce::Point<float> match;
        snapPoint ({ mirroredX, p.y }, match);

        if (match.x != 0.0f)
        {
            xGuides.add (mirroredX - match.x);
            o.x = -match.x;
        }
    }

    return o;
}
