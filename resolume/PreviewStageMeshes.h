#pragma once

#include "resolume/PreviewMeshes.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class ArenaSlice;
class BackgroundSlice;
class ItemStateController;
class KorvController;
class KorvantisSlice;
class StageController;

// The stage turned into the preview's meshes: every shown slice (not hidden,
// of a screen that is not folded), larger slices first so smaller ones lie on
// top, mapped into the visible slices' bounds; and the background guide,
// meshed also while hidden (the renderer then draws it at opacity 0).
PreviewMeshes buildPreviewMeshes (const KorvController& controller);

PreviewMeshes buildPreviewMeshes (const StageController& stage,
                                  const ItemStateController& states,
                                  const BackgroundSlice* guide);

// The slice's placed outline turned back upright about the centre of its bounds.
juce::Rectangle<float> uprightSliceBounds (const KorvantisSlice& slice);

// Larger upright area first; slices of equal area end in no defined order.
void sortSlicesLargestFirst (std::vector<const ArenaSlice*>& slices);
