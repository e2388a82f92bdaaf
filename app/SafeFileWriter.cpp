/*
 * Replaces file content through a hidden temporary file beside the target, compares a file with
 * bytes in memory, and recognises and deletes leftover temporary files. isTemporaryFileName
 * decides which names count, and removeStaleIn applies it, together with an age test, to one
 * folder's files. With an empty target name, it covers every target's leftovers in that folder.
 */
#include "app/SafeFileWriter.h"
#include "platform/FilePermissions.h"

#include <algorithm>
#include <cstring>

bool replaceFileContentSafely (const juce::File& requestedTarget, const void* data, size_t numBytes)
{
    // An empty File names no path at all, so it is rejected before the link is followed.
    if (requestedTarget == juce::File())
        return false;

    // The rename below would put a plain file in place of a link: the file
    // the link names is the one to replace.
    auto target = platform::followLinks (requestedTarget);

    if (target == juce::File() || target.isDirectory() || ! platform::mayReplaceFile (target))
        return false;

    // The TemporaryFile deletes its file when it goes out of scope, so every early return below
    // leaves no leftover behind.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The stream lives only in this block, so the file is closed before its size is checked
        // and it is moved.
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        // Narrowed before any content is written, so a private file's content
        // is never readable under looser permissions, not even for a moment.
        if (! platform::copyFilePermissions (target, temp.getFile()))
            return false;

        // Zero bytes writes nothing and leaves an empty file, so data is never read then.
        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The size read from disk after closing must match exactly, or the target is kept.
    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

//==============================================================================
bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes)
{
    // A file of a different length is never opened.
    if (! file.existsAsFile() || file.getSize() != (juce::int64) numBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    constexpr size_t pieceSize = 64 * 1024;
    juce::HeapBlock<char> piece (pieceSize);
    auto* expected = static_cast<const char*> (data);

    for (size_t done = 0; done < numBytes;)
    {
        // The last piece is shorter: 150000 bytes are read as 65536, 65536 and 18928.
        const auto wanted = std::min (pieceSize, numBytes - done);

        if (in.read (piece.get(), (int) wanted) != (int) wanted || std::memcmp (piece.get(), expected + done, wanted) != 0)
            return false;

        done += wanted;
    }

    // Grown since its size was asked: not these bytes.
    return in.isExhausted();
}

bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetFileName)
{
    // "." + target name without extension + "_temp" + hex digits (and a count
    // added when that name was taken) + the target's extension.
    if (! fileName.startsWithChar ('.'))
        return false;

    // The last "_temp" is used, so a target name that itself contains "_temp" still splits
    // correctly. With tempAt < 2, no stem would remain between the dot and "_temp".
    auto tempAt = fileName.lastIndexOf ("_temp");

    if (tempAt < 2)
        return false;

    auto stem = fileName.substring (1, tempAt);
    // ".verts_temp1f0c9a2b.dat" gives stem "verts", random "1f0c9a2b" and extension ".dat".
    auto rest = fileName.substring (tempAt + 5);
    auto extensionAt = rest.indexOfChar ('.');
    auto random = extensionAt >= 0 ? rest.substring (0, extensionAt) : rest;
    auto extension = extensionAt >= 0 ? rest.substring (extensionAt) : juce::String();

    if (random.isEmpty() || juce::CharacterFunctions::getHexDigitValue (random[0]) < 0
         || ! random.containsOnly ("0123456789abcdef_()") || extension.containsChar ('_'))
        return false;

    if (targetFileName.isEmpty())
        return true;

    // The leading "/" makes the name a file's name, so the File class can split off its extension.
    auto target = juce::File::createFileWithoutCheckingPath ("/" + targetFileName);
    return stem == target.getFileNameWithoutExtension() && extension == target.getFileExtension();
}

namespace
{
    bool isStale (const juce::File& file, juce::RelativeTime minimumAge)
    {
        // Links are never deleted, and a file exactly at the cutoff is kept.
        return file.existsAsFile() && ! file.isSymbolicLink()
            && file.getLastModificationTime() < juce::Time::getCurrentTime() - minimumAge;
    }

    int removeStaleIn (const juce::File& folder, const juce::String& targetFileName, juce::RelativeTime minimumAge)
    {
        if (folder == juce::File() || ! folder.isDirectory())
            return 0;

        int removed = 0;

        // Only the folder's own files are scanned, not its subfolders.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            auto file = entry.getFile();

            if (isTemporaryFileName (file.getFileName(), targetFileName) && isStale (file, minimumAge) && file.deleteFile())
                ++removed;
        }

        return removed;
    }
}

int removeStaleTemporaryFiles (const juce::File& target, juce::RelativeTime minimumAge)
{
    // An empty name would match the leftovers of every target in the folder.
    if (target == juce::File() || target.getFileName().isEmpty())
        return 0;

    return removeStaleIn (target.getParentDirectory(), target.getFileName(), minimumAge);
}

int removeStaleTemporaryFilesIn (const juce::File& folder, juce::RelativeTime minimumAge)
{
    return removeStaleIn (folder, {}, minimumAge);
}
