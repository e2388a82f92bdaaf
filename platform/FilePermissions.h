#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // The file a path finally names once its symbolic links are followed; the
    // path itself when it is no link. A link to a missing file gives the
    // missing file's path; a loop, or too long a chain, gives an empty File.
    juce::File followLinks (const juce::File& file);

    // Whether a file may be replaced by its new content. A missing file may be
    // created. An existing one must be a regular file that this process may
    // write and whose owner has kept write permission for himself: the mode
    // bits are read directly, so a read-only file stays untouched even when
    // the program runs with the rights to write anything.
    bool mayReplaceFile (const juce::File& file);

    // Gives `copy` the permission bits of `original` and, where this process
    // is allowed to, its owner and group. False when the permission bits
    // could not be set; nothing to copy (no original) counts as done.
    bool copyFilePermissions (const juce::File& original, const juce::File& copy);
}
