#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Unpacks a downloaded archive into a fresh private folder of its own inside
// a given folder (the user's "Downloads"), entry by entry in archive order.
//
// An entry's name comes from whoever served the archive, so it is read as
// plain bytes before it names any file: it must be valid UTF-8, and its
// folders are resolved here, one name at a time, to a path that is text
// below the folder. The framework's path helpers are never asked to make
// sense of it: they assume valid text and recurse on what they cannot
// shorten. Links, an entry that would replace an earlier one and archives
// that would grow too large or too many are refused; the first entry that
// cannot be written ends the unpacking with a message that says which.
class ArchiveUnpacker
{
public:
    struct Limits
    {
        juce::int64 maxUnpackedBytes = (juce::int64) 1 << 30;
        int maxCreatedItems = 100000;   // files and folders together
        int maxFolderDepth = 64;
    };

    enum class Outcome
    {
        unpacked,
        failed,     // getError() says why
        stopped     // shouldStop answered true
    };

    ArchiveUnpacker (juce::File parentFolder, Limits limitsToUse);

    // Makes the folder and writes every entry into it. shouldStop, when set,
    // is asked before each entry and each chunk of one.
    Outcome unpack (juce::ZipFile& zip, const std::function<bool()>& shouldStop = {});

    // The folder made for this archive; empty before unpack() made it.
    const juce::File& getFolder() const           { return folder; }

    // What the archive's first entry was written as; empty when the first
    // entry names the folder itself.
    const juce::File& getFirstEntryFile() const   { return firstEntryFile; }

    const juce::String& getError() const          { return error; }

    // Removes the folder with everything in it.
    void removeFolder();

    enum class PathCheck
    {
        inside,
        outside,    // absolute, or climbs above the folder with ".."
        notText     // not valid UTF-8
    };

    // Fills names with the folders and the file an entry's path leads to
    // below the folder, a backslash read as "/" ("a/./b//c/../d" gives a, b
    // and d); nothing when it leads to the folder itself.
    static PathCheck resolveEntryPath (const juce::String& entryName, juce::StringArray& names);

    // The name with every byte that is not part of valid UTF-8 shown as
    // U+FFFD, so a message can name it.
    static juce::String readableName (const juce::String& entryName);

private:
    Outcome fail (const juce::String& message);
    juce::String unpackEntry (juce::ZipFile& zip, int index, const std::function<bool()>& shouldStop);
    juce::String makeFolders (const juce::StringArray& names, int count);
    juce::String writeEntry (juce::ZipFile& zip, int index, const juce::File& target,
                             const juce::String& entryName, const std::function<bool()>& shouldStop);
    juce::String pathFor (const juce::StringArray& names, int count) const;
    juce::File fileFor (const juce::StringArray& names, int count) const;

    const juce::File parent;
    const Limits limits;
    juce::File folder;
    juce::File firstEntryFile;
    juce::String error;
    juce::int64 unpackedBytes = 0;
    int createdItems = 0;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (ArchiveUnpacker)
};
