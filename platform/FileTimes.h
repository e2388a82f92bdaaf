#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // The file's last-write time in milliseconds since 1 January 1970 UTC, or 0
    // when the file cannot be read (missing, no access). Unlike
    // juce::File::getLastModificationTime this keeps the sub-second part, which
    // matters to anything that polls for rewrites.
    juce::int64 getLastWriteTimeMs (const juce::File& file);
}
