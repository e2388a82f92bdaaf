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

// Whether the file holds exactly these bytes, no more and no fewer. The file
// is read a piece at a time: a file of megabytes is compared without a copy
// of it in memory. A file of another size is not read at all.
bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes);

// A crash between writing the temporary file and moving it over the target
// leaves the temporary file behind: hidden, named after the target with
// "_temp" and a random number (".verts_temp1f0c9a2b.dat"). These remove such
// files once they are older than minimumAge, so a write still under way is
// never touched. Both return how many files were removed.
//
// Those of one target:
int removeStaleTemporaryFiles (const juce::File& target, juce::RelativeTime minimumAge);

// Those of every target directly inside a folder:
int removeStaleTemporaryFilesIn (const juce::File& folder, juce::RelativeTime minimumAge);

// Whether a file name is one of these temporary files, of the given target
// name when that is not empty.
bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetFileName = {});
