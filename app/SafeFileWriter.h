#pragma once

#include <juce_core/juce_core.h>

// Replaces a file's content without ever leaving it half-written: the bytes go
// to a temporary file beside the target, every write and the flush are checked,
// and only then does the temporary file replace the target. On failure the
// previous file stays as it was and false is returned.
//
// The target's own settings are respected: a file whose owner has no write
// permission is never replaced (false), the new file keeps the old one's
// permission bits, and a symbolic link is followed, so the file it names gets
// the content while the link stays a link.
bool replaceFileContentSafely (const juce::File& target, const void* data, size_t numBytes);

inline bool replaceFileContentSafely (const juce::File& target, const juce::MemoryBlock& block)
{
    return replaceFileContentSafely (target, block.getData(), block.getSize());
}
