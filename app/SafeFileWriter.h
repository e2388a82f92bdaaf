#pragma once

#include <juce_core/juce_core.h>

// Replaces a file's content without ever leaving it half-written: the bytes go
// to a temporary file beside the target, every write and the flush are checked,
// and only then does the temporary file replace the target. On failure the
// previous file stays as it was and false is returned.
bool replaceFileContentSafely (const juce::File& target, const void* data, size_t numBytes);

inline bool replaceFileContentSafely (const juce::File& target, const juce::MemoryBlock& block)
{
    return replaceFileContentSafely (target, block.getData(), block.getSize());
}
