#include "platform/FilePermissions.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // The limit Linux itself puts on the links followed in one path lookup.
    constexpr int maxLinksFollowed = 40;

    bool statFile (const juce::File& file, struct stat& info)
    {
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }
}

juce::File followLinks (const juce::File& file)
{
    auto current = file;

    for (int i = 0; i <= maxLinksFollowed; ++i)
    {
        if (! current.isSymbolicLink())
            return current;

        current = current.getLinkedTarget();
    }

    return {};
}

bool mayReplaceFile (const juce::File& file)
{
    struct stat info {};

    if (! statFile (file, info))
        return ! file.exists();

    if (! S_ISREG (info.st_mode) || (info.st_mode & S_IWUSR) == 0)
        return false;

    return ::access (file.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool copyFilePermissions (const juce::File& original, const juce::File& copy)
{
    struct stat info {};

    if (! statFile (original, info))
        return true;

    auto copyPath = copy.getFullPathName().toRawUTF8();

    // Only a privileged process may hand a file to another owner; for anyone
    // else the copy simply stays theirs. Done before the mode, because a
    // change of owner clears the set-id bits.
    struct stat copyInfo {};

    if (statFile (copy, copyInfo) && (copyInfo.st_uid != info.st_uid || copyInfo.st_gid != info.st_gid))
        (void) ::chown (copyPath, info.st_uid, info.st_gid);

    return ::chmod (copyPath, info.st_mode & 07777) == 0;
}
}
