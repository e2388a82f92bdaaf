#pragma once

// The scene both preview benchmarks draw: a 1920 x 1080 composition with
// detail everywhere and 256 slices over it.

#include "resolume/PreviewMesh.h"
#include "resolume/PreviewMeshBuilder.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace previewBenchScene
{
    constexpr int frameWidth = 1920, frameHeight = 1080;
    constexpr int gridColumns = 16, gridRows = 16;

    // A picture with detail everywhere, so no sampler shortcut applies.
    inline std::vector<std::uint8_t> testPattern (int width, int height, std::uint8_t alpha = 255)
    {
        std::vector<std::uint8_t> rgba ((std::size_t) width * (std::size_t) height * 4);
        auto* p = rgba.data();

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                *p++ = (std::uint8_t) x;
                *p++ = (std::uint8_t) y;
                *p++ = (std::uint8_t) ((x / 32 + y / 32) % 2 == 0 ? 255 : 0);
                *p++ = alpha;
            }

        return rgba;
    }

    // 256 slices over the composition, each showing its own cell of it,
    // placed over the same cell of the stage and turned a little; every
    // fourth an ellipse.
    inline PreviewMesh sliceMesh()
    {
        PreviewMesh mesh;
        juce::Rectangle<float> placedBounds;
        std::vector<std::pair<juce::Path, juce::AffineTransform>> placed;

        auto cellWidth = (float) frameWidth / gridColumns;
        auto cellHeight = (float) frameHeight / gridRows;

        for (int i = 0; i < gridColumns * gridRows; ++i)
        {
            juce::Rectangle<float> cell ((float) (i % gridColumns) * cellWidth, (float) (i / gridColumns) * cellHeight,
                                         cellWidth * 0.9f, cellHeight * 0.9f);
            juce::Path outline;

            if (i % 4 == 3)
                outline.addEllipse (cell);
            else
                outline.addRectangle (cell);

            auto placement = juce::AffineTransform::rotation (0.05f, cell.getCentreX(), cell.getCentreY());
            auto bounds = outline.getBounds().transformedBy (placement);
            placedBounds = placedBounds.isEmpty() ? bounds : placedBounds.getUnion (bounds);
            placed.emplace_back (outline, placement);
        }

        auto outputArea = placedBounds.expanded (80.0f);

        for (auto& [outline, placement] : placed)
            PreviewMeshBuilder::appendSliceMesh (outline, placement, outline, outputArea,
                                                 (float) frameWidth, (float) frameHeight,
                                                 mesh.vertices, mesh.indices);

        return mesh;
    }
}
