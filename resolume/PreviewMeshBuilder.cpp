/*
 * Turns outlines into preview triangles. Each outline is flattened coarsely and its points are
 * triangulated by earcut as one ring. Each point is then placed, mapped into the output area's
 * device coordinates and paired by index with an input-outline point for its texture coordinate.
 * Helpers give the guide's whole-picture outline and a placed outline's upright bounds.
 */
#include "resolume/PreviewMeshBuilder.h"

#include <mapbox/earcut.hpp>

#include <array>

namespace PreviewMeshBuilder
{
    std::vector<juce::Point<float>> flattenedPoints (const juce::Path& outline)
    {
        std::vector<juce::Point<float>> points;
        juce::PathFlatteningIterator it (outline, juce::AffineTransform(), flatteningTolerance);

        while (it.next())
            points.push_back ({ it.x1, it.y1 });

        return points;
    }

    void appendSliceMesh (const juce::Path& outline,
                          const juce::AffineTransform& placement,
                          const juce::Path& inputOutline,
                          juce::Rectangle<float> outputArea,
                          float inputWidth, float inputHeight,
                          std::vector<float>& vertices,
                          std::vector<std::uint32_t>& indices)
    {
        if (outputArea.getWidth() <= 0.0f || outputArea.getHeight() <= 0.0f)
            return;

        auto points = flattenedPoints (outline);
        auto inputPoints = flattenedPoints (inputOutline);
        // Four floats per vertex, so this counts the vertices already stored; earcut numbers this
        // outline's points from 0, and each index is shifted by this count.
        auto firstIndex = (std::uint32_t) (vertices.size() / 4);

        // The points of every subpath go into this single ring, with no holes.
        std::vector<std::vector<std::array<float, 2>>> polygon (1);
        polygon[0].reserve (points.size());

        for (auto p : points)
            polygon[0].push_back ({ p.x, p.y });

        for (auto index : mapbox::earcut<std::uint32_t> (polygon))
            indices.push_back (index + firstIndex);

        auto uvOf = [&] (std::size_t k) -> juce::Point<float>
        {
            if (inputPoints.empty())
                return {};

            // Example: 6 outline points against 4 input points give vertices 4 and 5 the input's
            // last point.
            auto p = inputPoints[std::min (k, inputPoints.size() - 1)];
            return { inputWidth > 0.0f ? p.x / inputWidth : 0.0f,
                     inputHeight > 0.0f ? p.y / inputHeight : 0.0f };
        };

        for (std::size_t k = 0; k < points.size(); ++k)
        {
            auto q = points[k].transformedBy (placement);
            auto uv = uvOf (k);
            // x runs from -1 to 1 across the area, so its centre maps to (0.5 - 0.5) × 2 = 0; y is
            // negated so the area's top is +1.
            vertices.push_back (((q.x - outputArea.getX()) / outputArea.getWidth() - 0.5f) * 2.0f);
            vertices.push_back (-((q.y - outputArea.getY()) / outputArea.getHeight() - 0.5f) * 2.0f);
            vertices.push_back (uv.x);
            vertices.push_back (uv.y);
        }
    }

    juce::Path wholePictureOutline (float width, float height)
    {
        juce::Path rectangle;
        rectangle.addRectangle (0.0f, 0.0f, width, height);
        return rectangle;
    }

    juce::Rectangle<float> uprightOutlineBounds (const juce::Path& outline,
                                                 const juce::AffineTransform& placement,
                                                 float rotation)
    {
        auto placed = outline;
        placed.applyTransform (placement);
        auto centre = placed.getBounds().getCentre();
        // Turning back by the rotation about the placed bounds' centre leaves the bounds the
        // outline would have if unrotated.
        placed.applyTransform (juce::AffineTransform::rotation (-rotation, centre.x, centre.y));
        return placed.getBounds();
    }
}
