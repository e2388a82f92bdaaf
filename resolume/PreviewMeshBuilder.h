#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Turning placed outlines into preview meshes. The stage-level assembly
// (which slices are shown, in which order, and the guide) is done by the
// controller; these are the pieces it is built from.
namespace PreviewMeshBuilder
{
    // Outlines are flattened this coarsely for the preview.
    constexpr float flatteningTolerance = 3.0f;

    // The start point of every flattened segment, all subpaths in one list.
    std::vector<juce::Point<float>> flattenedPoints (const juce::Path& outline);

    // Appends one outline's vertices (x, y, u, v) and triangles. The outline is
    // placed by `placement` and mapped into `outputArea` (normalised device
    // coordinates, y up); the k-th point of `inputOutline` divided by the input
    // size gives the k-th vertex's texture coordinate. Positions beyond the
    // input outline's points reuse its last texture coordinate (or 0, 0), so
    // every triangle index still names a vertex.
    void appendSliceMesh (const juce::Path& outline,
                          const juce::AffineTransform& placement,
                          const juce::Path& inputOutline,
                          juce::Rectangle<float> outputArea,
                          float inputWidth, float inputHeight,
                          std::vector<float>& vertices,
                          std::vector<std::uint32_t>& indices);

    // The guide's input outline: the whole picture, as Path::addRectangle
    // builds it, so it pairs point by point with the guide's own outline.
    juce::Path wholePictureOutline (float width, float height);

    // The outline placed by `placement` and turned back upright by the
    // placement's rotation about the centre of its bounds.
    juce::Rectangle<float> uprightOutlineBounds (const juce::Path& outline,
                                                 const juce::AffineTransform& placement,
                                                 float rotation);

    // Orders items by decreasing area of the bounds `boundsOf` gives them;
    // equal areas end in no defined order.
    template <typename Item, typename BoundsOf>
    void sortLargestFirst (std::vector<Item>& items, BoundsOf boundsOf)
    {
        std::sort (items.begin(), items.end(), [&] (const Item& a, const Item& b)
        {
            auto ba = boundsOf (a), bb = boundsOf (b);
            return ba.getWidth() * ba.getHeight() > bb.getWidth() * bb.getHeight();
        });
    }
}
