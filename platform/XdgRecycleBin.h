#pragma once

#include "platform/RecycleBin.h"

namespace platform
{
    // The freedesktop.org home trash: the file is renamed into "files" and an
    // entry in "info" records where it came from and when. The trash folders
    // are created when missing (a fresh account has none). A file on another
    // file system than the trash cannot be renamed there and is refused.
    class XdgRecycleBin final : public RecycleBin
    {
    public:
        // Without a folder, uses $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
        explicit XdgRecycleBin (const juce::File& trashFolder = {});

        bool moveToRecycleBin (const juce::File& file) override;

        juce::File getTrashFolder() const;

    private:
        juce::File trashFolder;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XdgRecycleBin)
    };
}
