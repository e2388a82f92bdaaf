#pragma once

#include "app/Look.h"
#include "app/StageScreen.h"

#include <functional>
#include <utility>

// Everything the mapping data is computed from. The builder only reads it:
// screens, Looks and their focals stay owned by the controller.
struct MappingModel
{
    // The stage: Arena's composition size and its screens with their slices.
    int stageWidth = 0, stageHeight = 0;
    juce::Array<StageScreen*> screens;

    juce::Array<Look*> looks;
    juce::Array<juce::int64> hiddenIds;

    // The composition size of the input preset of that name; (0, 0) when
    // there is none. May be left empty when no Look uses a preset.
    std::function<std::pair<int, int> (const juce::String& presetName)> presetResolution;
};

// Builds the "data" tree the effect plug-ins read inside Arena (written to
// verts.dat by the autosave): the stage resolution and, per Look in order, a
// "look" with its resolution, name and uid, followed by all its "vertex"
// points (composition positions in normalised device coordinates, y down),
// all "uv" points (into the Look's content), the per-point "extend" and
// "mirror" codes, and the triangle "index" list.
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
juce::ValueTree buildMappingData (const MappingModel& model);

// Writes a number as the mapping data does (six significant digits, as
// juce::String (float) formats it: 0.5, -1, 0.333333, 1e-05) without its
// stream set-up, and returns the end of the text. There must be room for
// maxNumberTextLength characters; no terminating null is written.
constexpr int maxNumberTextLength = 16;
char* writeNumberText (char* destination, float value);
