#pragma once

#include "app/ArenaSlice.h"
#include "resolume/ArenaScreen.h"

#include <memory>

// One Arena output screen on the stage: its slices (owned) and the record it
// was made from. A screen read back from a document knows only its id and
// name: its record is invisible, 0 x 0 and holds no slice records.
class StageScreen
{
public:
    StageScreen() = default;

    static std::unique_ptr<StageScreen> fromArenaScreen (const ArenaScreen& record);

    // Reads a "screen" tree; children that are no slice are skipped.
    static std::unique_ptr<StageScreen> fromValueTree (const juce::ValueTree& tree);

    // A "screen" tree: "name", "uid" and one "slice" tree per slice.
    juce::ValueTree toValueTree() const;

    juce::int64 getId() const noexcept      { return screen.uniqueId; }
    juce::String getName() const            { return screen.name; }

    juce::OwnedArray<ArenaSlice> slices;
    ArenaScreen screen;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageScreen)
};
