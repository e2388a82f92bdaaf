#pragma once

#include "resolume/MappingSnapshot.h"
#include "ui/stage/NumberText.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The mapping data the effect plug-ins read inside Arena (verts.dat): the
// stage resolution and, per Look in order, a "look" with its resolution,
// name and uid, followed by all its "vertex" points (composition positions
// in normalised device coordinates, y down), all "uv" points (into the
// Look's content), the per-point "extend" and "mirror" codes, and the
// triangle "index" list.
//
// A Look scaled to an existing screen maps each shown slice's input outline
// onto its output outline; any other Look maps each shown focal onto the
// slices it covers, by its layout, flip, mirror and extend options.
//
// Nothing non-finite is ever written, and every "vertex" has its "uv",
// "extend" and "mirror" at the same position:
// - geometry that cannot be mapped (a stage or region without a size, a
//   slice placement that cannot be inverted) adds nothing;
// - a focal whose input slice needs a preset that is missing or has no size
//   adds nothing and leaves the Look's resolution as it is;
// - in a scaled Look the output outline decides the points: the k-th point
//   takes the k-th input point's uv, the last input point's when the input
//   outline has fewer points (extra input points are unused), the same
//   pairing the preview uses. A slice without an input outline adds nothing.

// The "look" of one Look: its "resolution" text and its lists, in the order
// the node holds them.
struct LookMapping
{
    juce::String resolution;
    std::vector<juce::Point<float>> vertices, uvs;
    std::vector<int> extendCodes, mirrorCodes;
    std::vector<std::uint32_t> indices;
};

// Computes the mapping of the Looks of one snapshot. Reads the snapshot only;
// it must outlive the builder.
class MappingDataBuilder
{
public:
    explicit MappingDataBuilder (const MappingSnapshot& snapshot);

    LookMapping buildLook (const MappingSnapshot::LookData& look) const;

    // Appends to signature every value buildLook reads for this Look, so two
    // equal signatures give equal mappings.
    void describeLook (const MappingSnapshot::LookData& look, juce::MemoryOutputStream& signature) const;

private:
    bool isHidden (juce::int64 id) const;
    bool isScaledToScreen (const MappingSnapshot::LookData& look) const;
    const MappingSnapshot::SliceData* findSlice (juce::int64 id) const;

    const MappingSnapshot& snapshot;
    std::unordered_map<juce::int64, const MappingSnapshot::SliceData*> slicesById;
};

// The mapping data as a "data" tree.
juce::ValueTree buildMappingData (const MappingModel& model);
juce::ValueTree buildMappingData (const MappingSnapshot& snapshot);

// "x, y" as a "point" of the mapping data.
juce::String pointText (juce::Point<float> p);
