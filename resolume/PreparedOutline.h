#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// An outline made ready for many containment tests, on either side: its
// flattened start points and bounds are taken once, and its grown copy is
// made once, when it is first asked to contain another outline that lies
// within its reach.
//
// a.contains (b) answers exactly what pathContainsPath (a's path, b's path)
// answers; outlines that cannot pass are turned down by their bounds before
// any point is tested. Not thread-safe (the grown copy is made on demand).
class PreparedOutline
{
public:
    explicit PreparedOutline (juce::Path outline);

    bool contains (const PreparedOutline& other) const;

    // What contains() needs of the outline it is asked about: its flattened
    // start points, kept in a store of the caller's from `first` on, their
    // range, and the outline's bounds rounded. Many outlines' points can
    // share one store, which saves preparing each as a whole.
    struct StartPoints
    {
        size_t first = 0, count = 0;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        juce::Rectangle<int> roundedBounds;
    };

    // Appends the outline's start points to the store.
    static StartPoints appendStartPoints (const juce::Path& outline, std::vector<juce::Point<float>>& store);

    // contains() for an outline whose start points were appended to that store.
    bool contains (const StartPoints& other, const std::vector<juce::Point<float>>& store) const;

    // Exactly what getPath().contains (point, 0.0f) answers.
    bool containsPoint (juce::Point<float> point) const;

    const juce::Path& getPath() const noexcept              { return path; }
    juce::Rectangle<float> getBounds() const noexcept       { return bounds; }

    // Whether flattening the outline gives any point at all.
    bool hasPoints() const noexcept                         { return ! startPoints.empty(); }

    // A rectangle holding the outline's bounds and those of its grown copy,
    // with room to spare: two outlines whose reaches do not meet can neither
    // contain one another nor have bounds equal to the nearest unit. Empty
    // when the bounds are not finite.
    juce::Rectangle<float> getReach() const                  { return reachOf (bounds); }

    // What getReach() and hasPoints() answer for an outline, without
    // preparing it.
    static juce::Rectangle<float> reachOf (juce::Rectangle<float> outlineBounds);
    static bool hasPoints (const juce::Path& outline);

private:
    // An outline flattened once for many point tests, with its bounds as
    // juce::Path keeps them, so a test answers what Path::contains answers.
    struct Edges
    {
        std::vector<std::array<float, 4>> lines;
        float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        bool nonZeroWinding = true;

        static Edges of (const juce::Path& path, float tolerance);
        bool contains (float x, float y) const;
    };

    void prepareGrown() const;
    bool containsPoints (const StartPoints& other, const juce::Point<float>* points) const;

    juce::Path path;
    juce::Rectangle<float> bounds;

    // The start points of the flattened segments, and the range they span.
    std::vector<juce::Point<float>> startPoints;
    StartPoints own;

    mutable bool grownReady = false, edgesReady = false;
    mutable juce::Rectangle<float> grownBounds;
    mutable Edges grownEdges, edges;
};
