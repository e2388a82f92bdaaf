#pragma once

#include <cstdint>
#include <vector>

// One triangle mesh of the preview: positions in the output area's normalised
// device coordinates (y up) with texture coordinates into the received
// composition or the guide picture, and the GL objects it is drawn from.
struct PreviewMesh
{
    std::vector<float> vertices;          // x, y, u, v per vertex
    std::vector<std::uint32_t> indices;   // three per triangle
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::uint32_t texture = 0;

    // The number of indices in the buffers, which may lag behind `indices`
    // until the next upload; drawing uses this one.
    std::uint32_t uploadedIndexCount = 0;

    int getNumVertices() const noexcept    { return (int) (vertices.size() / 4); }
    bool hasBuffers() const noexcept       { return vertexBuffer != 0 && indexBuffer != 0; }

    // GL thread only, with a current context.
    void createBuffersIfNeeded();
    void upload();
    void draw() const;
    void releaseBuffers();
};
