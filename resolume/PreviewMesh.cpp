/*
 * Owns the GL buffers of one preview mesh: they are made on first need, filled from the vertex and
 * index vectors on upload, drawn as indexed triangles of interleaved x, y, u, v, and deleted on
 * release. Every call needs a current context, and draw stays silent until an upload has stored a
 * non-zero count.
 */
#include "resolume/PreviewMesh.h"

#include <juce_opengl/juce_opengl.h>

using namespace juce::gl;

void PreviewMesh::createBuffersIfNeeded()
{
    if (vertexBuffer == 0)
        glGenBuffers (1, &vertexBuffer);

    if (indexBuffer == 0)
        glGenBuffers (1, &indexBuffer);
}

void PreviewMesh::upload()
{
    jassert (hasBuffers());

    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (vertices.size() * sizeof (float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (indices.size() * sizeof (std::uint32_t)), indices.data(), GL_STATIC_DRAW);
    // Drawing uses this count, so edits to indices take effect only at the next upload.
    uploadedIndexCount = (std::uint32_t) indices.size();
}

void PreviewMesh::draw() const
{
    if (! hasBuffers() || uploadedIndexCount == 0)
        return;

    constexpr GLsizei stride = 4 * sizeof (float);

    glBindTexture (GL_TEXTURE_2D, texture);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    // Each vertex is 16 bytes: x, y at offset 0 feed attribute 0, and u, v at byte 8 feed
    // attribute 1.
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*> (2 * sizeof (float)));
    glEnableVertexAttribArray (0);
    glEnableVertexAttribArray (1);
    glDrawElements (GL_TRIANGLES, (GLsizei) uploadedIndexCount, GL_UNSIGNED_INT, nullptr);
}

void PreviewMesh::releaseBuffers()
{
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);

    if (indexBuffer != 0)
        glDeleteBuffers (1, &indexBuffer);

    vertexBuffer = indexBuffer = 0;
    uploadedIndexCount = 0;
}
