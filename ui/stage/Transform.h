#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// The placement of an outline on the stage: the matrix that maps the outline's
// own coordinates to canvas units, and the total rotation that matrix holds,
// kept beside it so the rotation can be shown and taken out again.
struct Transform
{
    juce::AffineTransform transform;
    float rotation = 0.0f;

    // A "transform" tree: "t" holds mat00, mat01, mat02, mat10, mat11, mat12
    // joined by ",", each in the fewest digits that read back as the same
    // float, "r" the rotation: read back, the placement is the one written.
    static juce::ValueTree toValueTree (const Transform& placement);

    // Reads a "transform" tree (its type is not checked). Missing numbers read
    // as 0, so a tree without "t" gives an all-zero matrix, not the identity.
    static Transform fromValueTree (const juce::ValueTree& tree);

    // Whether the matrix is finite and can be inverted, i.e. may be given to a
    // Component. A damaged document can hold one that cannot.
    bool isInvertible() const;

    // The same matrix and rotation, bit for bit.
    bool isExactly (const Transform& other) const noexcept
    {
        return transform == other.transform && juce::exactlyEqual (rotation, other.rotation);
    }
};
