#pragma once

#include "resolume/ArenaSliceRecord.h"

// One output screen of Arena's Advanced Output setup.
struct ArenaScreen
{
    juce::int64 uniqueId = 0;
    juce::String name;
    juce::Array<ArenaSliceRecord> slices;   // reverse document order
    bool visible = true;
    int width = 0;
    int height = 0;
};
