#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

// A scratch folder on another file system than the home folder (the tmpfs at
// /dev/shm), where a file cannot simply be renamed into the home trash. At the
// end it is removed together with whatever of it went into that file system's
// trash, and the trash folders are removed when nothing else is in them.
class OtherFileSystemFolder
{
public:
    OtherFileSystemFolder()
    {
        struct stat shmInfo {}, homeInfo {};
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (::stat (top.getFullPathName().toRawUTF8(), &shmInfo) == 0
            && ::stat (home.getFullPathName().toRawUTF8(), &homeInfo) == 0
            && shmInfo.st_dev != homeInfo.st_dev
            && ::access (top.getFullPathName().toRawUTF8(), W_OK) == 0)
        {
            folder = top.getNonexistentChildFile ("korv-" + juce::String (::getpid()) + "-"
                                                      + juce::String::toHexString (juce::Random().nextInt64()), {}, false);
            folder.createDirectory();
        }
    }

    ~OtherFileSystemFolder()
    {
        if (folder == juce::File())
            return;

        folder.deleteRecursively (false);
        const auto uid = juce::String ((juce::int64) ::getuid());

        for (auto trash : { top.getChildFile (".Trash-" + uid), top.getChildFile (".Trash/" + uid) })
        {
            for (auto& info : trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo"))
            {
                if (info.loadFileAsString().contains ("Path=" + folder.getFileName() + "/"))
                {
                    trash.getChildFile ("files").getChildFile (info.getFileNameWithoutExtension()).deleteRecursively (false);
                    info.deleteFile();
                }
            }

            for (auto* sub : { "files", "info", "" })
                ::rmdir (trash.getChildFile (sub).getFullPathName().toRawUTF8());
        }
    }

    bool isAvailable() const  { return folder != juce::File(); }

    const juce::File top { "/dev/shm" };
    juce::File folder;
};
