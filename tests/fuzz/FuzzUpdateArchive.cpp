// A downloaded update archive as the download job unpacks it into the user's
// "Downloads" folder: its entries' names (broken UTF-8, "..", absolute paths,
// links, folders, duplicates, deep paths), sizes and contents. Whatever it
// holds, nothing may be written outside the job's own folder, and removing
// that folder must leave the home folder as it was.

#include "FuzzSupport.h"

#include "update/ArchiveUnpacker.h"

namespace
{
    // Every file and folder under the folder, by path.
    juce::StringArray everythingUnder (const juce::File& folder)
    {
        juce::StringArray paths;

        for (auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getFullPathName());

        paths.sort (false);
        return paths;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& home = FuzzSupport::home();
    const auto downloads = home.getChildFile ("Downloads");

    static const auto untouched = [&]
    {
        downloads.createDirectory();
        return everythingUnder (home);
    }();

    ArchiveUnpacker::Limits limits;
    limits.maxUnpackedBytes = 1 << 20;

    juce::ZipFile zip (new juce::MemoryInputStream (data, size, false), true);
    ArchiveUnpacker unpacker (downloads, limits);
    const auto outcome = unpacker.unpack (zip);

    // The folder itself or something in it; plain text, which cannot recurse
    // on a strange path.
    const auto folder = unpacker.getFolder();
    auto isInFolder = [&folder] (const juce::String& path)
    {
        return folder != juce::File() && (path + "/").startsWith (folder.getFullPathName() + "/");
    };

    const auto first = unpacker.getFirstEntryFile();

    if (outcome == ArchiveUnpacker::Outcome::unpacked && first != juce::File()
        && (first == folder || ! isInFolder (first.getFullPathName())))
        std::abort();

    for (auto& path : everythingUnder (home))
        if (! untouched.contains (path) && ! isInFolder (path))
            std::abort();

    unpacker.removeFolder();

    if (everythingUnder (home) != untouched)
        std::abort();

    return 0;
}
