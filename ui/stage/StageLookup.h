#pragma once

#include <juce_core/juce_core.h>

class ArenaSlice;
class FocalSlice;
class Look;
class LookController;
class StageController;
class StageScreen;

// Stage items keep only the ids of their model objects and look the objects
// up at the moment of use, so no item outlives a pointer into the model.
namespace StageLookup
{
    // The focal with this id in any Look, and the Look holding it; null when there is none.
    FocalSlice* findFocal (const LookController& looks, juce::int64 id, Look** holder = nullptr);

    // The slice with this id on any screen, and its screen; null when there is none.
    ArenaSlice* findSlice (const StageController& stage, juce::int64 id, StageScreen** holder = nullptr);
}
