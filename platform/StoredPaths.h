#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Turns a path text found in a document or another outside file into a
    // File. Only a full path of this system counts: a relative path, or one
    // written on another system (such as "C:\\Shows\\stage.png"), reads as an
    // empty File rather than being resolved against the working directory.
    juce::File fileFromStoredPath (const juce::String& pathText);
}
