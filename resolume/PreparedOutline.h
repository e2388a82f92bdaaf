#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// An outline made ready for many containment tests, on either side: its
// flattened start points and bounds are taken once, and its grown copy is
// made once, when it is first asked to contain another outline.
//
// a.contains (b) answers exactly what pathContainsPath (a's path, b's path)
// answers; outlines that cannot pass are turned down by their bounds before
// any point is tested. Not thread-safe (the grown copy is made on demand).
class PreparedOutline
{
public:
    explicit PreparedOutline (juce::Path outline);

    bool contains (const PreparedOutline& other) const;

    const juce::Path& getPath() const noexcept              { return path; }
    juce::Rectangle<float> getBounds() const noexcept       { return bounds; }

private:
    void prepareGrown() const;

    juce::Path path;
    juce::Rectangle<float> bounds;
    juce::Rectangle<int> roundedBounds;

    // The start points of the flattened segments, and the range they span.
    std::vector<juce::Point<float>> startPoints;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    mutable bool grownReady = false;
    mutable juce::Path grown;
    mutable juce::Rectangle<float> grownBounds;
};
