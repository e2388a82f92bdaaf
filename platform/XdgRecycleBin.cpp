#include "platform/XdgRecycleBin.h"

#include <cerrno>
#include <cstdio>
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

bool XdgRecycleBin::moveToRecycleBin (const juce::File& file)
{
    if (file == juce::File() || ! existsOrIsLink (file))
        return false;

    const auto trash = getTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! trash.getParentDirectory().createDirectory() || ! makePrivateFolder (trash)
        || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const auto info = "[Trash Info]\nPath=" + escapePath (file.getFullPathName())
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
