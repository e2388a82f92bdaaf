#include "app/SafeFileWriter.h"
#include "platform/FilePermissions.h"

bool replaceFileContentSafely (const juce::File& requestedTarget, const void* data, size_t numBytes)
{
    if (requestedTarget == juce::File())
        return false;

    // The rename below would put a plain file in place of a link: the file
    // the link names is the one to replace.
    auto target = platform::followLinks (requestedTarget);

    if (target == juce::File() || target.isDirectory() || ! platform::mayReplaceFile (target))
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        // Narrowed before any content is written, so a private file's content
        // is never readable under looser permissions, not even for a moment.
        if (! platform::copyFilePermissions (target, temp.getFile()))
            return false;

        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
