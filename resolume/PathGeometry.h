#pragma once

#include <juce_graphics/juce_graphics.h>
#include <polyclipping/clipper.hpp>

#include <optional>

// Geometry on outlines shared by the focal coverage, the focal stage items and
// the mapping data. Free functions without state: safe on any thread for paths
// the caller owns.
//
// Clipper works on integers, so outlines are scaled by clipperScale (a
// resolution of 1/20 unit). Flattened coordinates beyond clipperCoordinateLimit
// are refused, which keeps every product well inside 32 bits.
namespace PathGeometry
{
    constexpr float clipperScale = 20.0f;
    constexpr float clipperCoordinateLimit = 46340.0f;
    constexpr float flatteningTolerance = 0.6f;

    // What one outline from outside the program (Arena's setup) may cost. The
    // triangulation and the clipper grow with the number of points and, much
    // faster, with the number of places where the outline crosses itself; within
    // these limits one outline costs a few milliseconds, while drawn masks of
    // thousands of points still pass.
    constexpr int maxOutlinePoints = 4096;
    constexpr int maxOutlineCrossings = 64;
}

// The start points of the flattened outline (all subpaths in one polygon),
// scaled to Clipper space. Empty when the path is empty or out of range.
ClipperLib::Path pathToClipperPath (const juce::Path& path);

// The first polygon of the even-odd intersection of a (subject) and b (clip) as
// a closed path, or an empty path. Further pieces and holes are not returned.
juce::Path intersectPaths (const juce::Path& a, const juce::Path& b);

// True when the outline, flattened as for the mapping data (all subpaths as
// one ring), has at most maxOutlinePoints points and crosses itself at most
// maxOutlineCrossings times. Stops early, so it is cheap for any outline.
bool isWithinOutlineWorkLimits (const juce::Path& outline);

// True when b lies within a, allowing one unit of slack around a. Outlines with
// the same bounds to the nearest unit count as contained; so does an empty b.
bool pathContainsPath (const juce::Path& a, const juce::Path& b);

// The rectangle when the outline is one closed axis-aligned rectangle (four
// corners, in either direction, the start point optionally repeated), so that
// it can be drawn with rectangle fills instead of being rasterised as a path.
std::optional<juce::Rectangle<float>> axisAlignedRectangleOf (const juce::Path& outline);
