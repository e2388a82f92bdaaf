#pragma once

#include "platform/RecycleBin.h"

namespace platform
{
    // The freedesktop.org trash: the file is renamed into a trash's "files"
    // and an entry in its "info" records where it came from and when. A file
    // on the home trash's file system goes to the home trash; a file on another
    // file system (which cannot be renamed into the home trash) goes to that
    // file system's own trash, as the freedesktop rules say. Trash folders are
    // created when missing; a trash folder that is a link, or a volume's trash
    // owned by someone else, is never used.
    class XdgRecycleBin final : public RecycleBin
    {
    public:
        // Without a folder, uses $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
        explicit XdgRecycleBin (const juce::File& trashFolder = {});

        bool moveToRecycleBin (const juce::File& file) override;

        // The home trash.
        juce::File getTrashFolder() const;

        // The trash of the file system whose top folder is given: the user's
        // folder in "$topdir/.Trash" when that is a real folder with the sticky
        // bit set, else "$topdir/.Trash-$uid", created when missing. Empty when
        // neither is a folder of this user's own.
        static juce::File findVolumeTrash (const juce::File& topDirectory);

    private:
        bool moveInto (const juce::File& trash, const juce::File& file, const juce::String& pathInInfo);

        juce::File trashFolder;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XdgRecycleBin)
    };
}
