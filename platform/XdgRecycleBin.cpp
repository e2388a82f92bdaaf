#include "platform/XdgRecycleBin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    bool makePrivateFolder (const juce::File& folder)
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return true;

        return errno == EEXIST && folder.isDirectory() && ! folder.isSymbolicLink();
    }

    bool existsOrIsLink (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    // A folder that belongs to this user alone: made with mode 0700 when
    // missing; an existing one must be a real folder (not a link) owned by
    // this user, so nobody else can read or plant what is trashed there.
    bool makeOwnPrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toRawUTF8();

        if (::mkdir (path, 0700) != 0 && errno != EEXIST)
            return false;

        struct stat info {};
        return ::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
    }

    bool deviceOf (const juce::File& file, dev_t& device)
    {
        struct stat info {};

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        device = info.st_dev;
        return true;
    }

    // The device a path is on, or would be on once made: that of its nearest
    // existing folder.
    bool deviceOfNearestExisting (juce::File file, dev_t& device)
    {
        while (! deviceOf (file, device))
        {
            if (file.isRoot())
                return false;

            file = file.getParentDirectory();
        }

        return true;
    }

    // The folder the file is in, with every link in its path resolved, so the
    // file system it belongs to and its top folder can be found.
    juce::File realFolderOf (const juce::File& file)
    {
        char* resolved = ::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return {};

        juce::File folder (juce::String::fromUTF8 (resolved));
        ::free (resolved);
        return folder;
    }

    // The top folder of the file system holding `folder` (its mount point).
    juce::File topDirectoryOf (juce::File folder, dev_t device)
    {
        while (! folder.isRoot())
        {
            dev_t parentDevice {};

            if (! deviceOf (folder.getParentDirectory(), parentDevice) || parentDevice != device)
                break;

            folder = folder.getParentDirectory();
        }

        return folder;
    }

    // The trash info's Path is a URL-style escaped absolute path.
    juce::String escapePath (const juce::String& path)
    {
        juce::String escaped;

        for (auto* p = path.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;

            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("/-._~").containsChar ((juce::juce_wchar) c))
                escaped << (char) c;
            else
                escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return escaped;
    }

    juce::String deletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm local {};
        ::localtime_r (&now, &local);
        char text[32];
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    bool writeNewFile (const juce::File& file, const juce::String& content)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const auto* data = content.toRawUTF8();
        const auto size = (ssize_t) content.getNumBytesAsUTF8();
        const bool written = ::write (fd, data, (size_t) size) == size;
        return ::close (fd) == 0 && written;
    }
}

XdgRecycleBin::XdgRecycleBin (const juce::File& folder)
    : trashFolder (folder)
{
}

juce::File XdgRecycleBin::getTrashFolder() const
{
    if (trashFolder != juce::File())
        return trashFolder;

    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::File XdgRecycleBin::findVolumeTrash (const juce::File& topDirectory)
{
    const auto uid = juce::String ((juce::int64) ::getuid());

    // An administrator's shared trash counts only as a real folder with the
    // sticky bit, so users cannot remove or replace each other's folders in it.
    const auto shared = topDirectory.getChildFile (".Trash");
    struct stat info {};

    if (::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0)
    {
        const auto own = shared.getChildFile (uid);

        if (makeOwnPrivateFolder (own))
            return own;
    }

    const auto personal = topDirectory.getChildFile (".Trash-" + uid);
    return makeOwnPrivateFolder (personal) ? personal : juce::File();
}

bool XdgRecycleBin::moveToRecycleBin (const juce::File& given)
{
    if (given == juce::File() || ! existsOrIsLink (given))
        return false;

    const auto folder = realFolderOf (given);
    const auto file = folder.getChildFile (given.getFileName());
    dev_t fileDevice {}, homeTrashDevice {};

    if (folder == juce::File() || ! deviceOf (file, fileDevice))
        return false;

    const auto homeTrash = getTrashFolder();

    if (deviceOfNearestExisting (homeTrash, homeTrashDevice) && homeTrashDevice == fileDevice)
    {
        if (! homeTrash.getParentDirectory().createDirectory() || ! makePrivateFolder (homeTrash))
            return false;

        return moveInto (homeTrash, file, file.getFullPathName());
    }

    // Another file system: a rename into the home trash cannot work there, so
    // the file goes to that file system's own trash, and the info records its
    // path from the top of that file system.
    const auto top = topDirectoryOf (folder, fileDevice);
    const auto volumeTrash = findVolumeTrash (top);
    dev_t volumeTrashDevice {};

    if (volumeTrash == juce::File() || ! deviceOf (volumeTrash, volumeTrashDevice) || volumeTrashDevice != fileDevice)
        return false;

    return moveInto (volumeTrash, file, file.getRelativePathFrom (top));
}

bool XdgRecycleBin::moveInto (const juce::File& trash, const juce::File& file, const juce::String& pathInInfo)
{
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const auto info = "[Trash Info]\nPath=" + escapePath (pathInInfo)
                    + "\nDeletionDate=" + deletionDate() + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = attempt == 1 ? file.getFileName()
                                       : file.getFileName() + "." + juce::String (attempt);
        const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");
        const auto trashedFile = filesFolder.getChildFile (name);

        // Creating the info file exclusively reserves the name.
        if (! writeNewFile (infoFile, info))
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        if (existsOrIsLink (trashedFile))
        {
            infoFile.deleteFile();
            continue;
        }

        if (std::rename (file.getFullPathName().toRawUTF8(), trashedFile.getFullPathName().toRawUTF8()) == 0)
            return true;

        infoFile.deleteFile();
        return false;
    }

    return false;
}

RecycleBin& RecycleBin::getSystem()
{
    static XdgRecycleBin systemBin;
    return systemBin;
}
}
