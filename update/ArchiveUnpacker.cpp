#include "update/ArchiveUnpacker.h"
#include "platform/PrivateFolder.h"

#include <cstring>

namespace
{
    constexpr int chunkSize = 65536;

    // The length of the well-formed UTF-8 sequence that starts the bytes (1
    // to 4), or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
    int wellFormedLength (const juce::uint8* bytes, size_t available)
    {
        const auto lead = bytes[0];

        if (lead < 0x80)
            return 1;

        int length = 0;
        juce::uint8 low = 0x80, high = 0xbf;   // the range of the second byte

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            length = 2;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : low;
            high = lead == 0xed ? 0x9f : high;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : low;
            high = lead == 0xf4 ? 0x8f : high;
        }
        else
        {
            return 0;
        }

        if (available < (size_t) length || bytes[1] < low || bytes[1] > high)
            return 0;

        for (int i = 2; i < length; ++i)
            if (bytes[i] < 0x80 || bytes[i] > 0xbf)
                return 0;

        return length;
    }

    // The framework keeps a name's bytes as they came, valid or not.
    std::pair<const juce::uint8*, size_t> rawBytesOf (const juce::String& text)
    {
        const auto* raw = text.toRawUTF8();
        return { reinterpret_cast<const juce::uint8*> (raw), std::strlen (raw) };
    }

    bool isWellFormed (const juce::String& text)
    {
        const auto [bytes, size] = rawBytesOf (text);

        for (size_t i = 0; i < size;)
        {
            const auto length = wellFormedLength (bytes + i, size - i);

            if (length == 0)
                return false;

            i += (size_t) length;
        }

        return true;
    }

    juce::String shownName (const juce::String& entryName)
    {
        return entryName.replaceCharacter ('\\', '/');
    }
}

ArchiveUnpacker::ArchiveUnpacker (juce::File parentFolder, Limits limitsToUse)
    : parent (std::move (parentFolder)),
      limits (limitsToUse)
{
}

ArchiveUnpacker::Outcome ArchiveUnpacker::unpack (juce::ZipFile& zip, const std::function<bool()>& shouldStop)
{
    // A folder of our own: nothing the archive holds can replace a file the
    // user already has, and nobody else can change what was unpacked.
    if (! parent.createDirectory().wasOk())
        return fail ("Failed to create target folder: " + parent.getFullPathName());

    folder = platform::createPrivateFolder (parent, "Korvantis update ");

    if (folder == juce::File())
        return fail ("Failed to create target folder: " + parent.getFullPathName());

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (shouldStop && shouldStop())
            return Outcome::stopped;

        const auto message = unpackEntry (zip, i, shouldStop);

        if (stopped)
            return Outcome::stopped;

        if (message.isNotEmpty())
            return fail (message);
    }

    return Outcome::unpacked;
}

void ArchiveUnpacker::removeFolder()
{
    if (folder != juce::File() && folder.isDirectory())
        folder.deleteRecursively (false);
}

ArchiveUnpacker::PathCheck ArchiveUnpacker::resolveEntryPath (const juce::String& entryName, juce::StringArray& names)
{
    names.clear();

    if (! isWellFormed (entryName))
        return PathCheck::notText;

    const auto path = shownName (entryName);

    if (path.startsWithChar ('/'))
        return PathCheck::outside;

    for (auto& name : juce::StringArray::fromTokens (path, "/", ""))
    {
        if (name.isEmpty() || name == ".")
            continue;

        // "...", "...." and the like: the framework's file paths give dots
        // meaning of their own, so such a name may not stay where it looks.
        if (name.length() > 2 && name.containsOnly ("."))
        {
            names.clear();
            return PathCheck::outside;
        }

        if (name == "..")
        {
            if (names.isEmpty())
                return PathCheck::outside;

            names.remove (names.size() - 1);
            continue;
        }

        names.add (name);
    }

    return PathCheck::inside;
}

juce::String ArchiveUnpacker::readableName (const juce::String& entryName)
{
    const auto [bytes, size] = rawBytesOf (entryName);
    juce::String shown;

    for (size_t i = 0; i < size;)
    {
        const auto length = wellFormedLength (bytes + i, size - i);

        if (length == 0)
        {
            shown += juce::String::charToString ((juce::juce_wchar) 0xfffd);
            ++i;
            continue;
        }

        shown += juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + i), length);
        i += (size_t) length;
    }

    return shown;
}

ArchiveUnpacker::Outcome ArchiveUnpacker::fail (const juce::String& message)
{
    error = message;
    return Outcome::failed;
}

juce::String ArchiveUnpacker::unpackEntry (juce::ZipFile& zip, int index, const std::function<bool()>& shouldStop)
{
    const auto& entry = *zip.getEntry (index);
    juce::StringArray names;

    switch (resolveEntryPath (entry.filename, names))
    {
        case PathCheck::notText:
            return "Failed to write to target file: " + folder.getFullPathName() + "/" + shownName (readableName (entry.filename));

        case PathCheck::outside:
            return "Entry " + shownName (entry.filename) + " is outside the target directory";

        case PathCheck::inside:
            break;
    }

    const auto isFolder = entry.filename.endsWithChar ('/') || entry.filename.endsWithChar ('\\');
    const auto target = fileFor (names, names.size());

    // Built from checked names only, so the framework must read it back as
    // written; anything else would be a path it reinterpreted.
    if (target.getFullPathName() != pathFor (names, names.size()))
        return "Entry " + shownName (entry.filename) + " is outside the target directory";

    if (index == 0 && ! names.isEmpty())
        firstEntryFile = target;

    // Links could lead anywhere; an installer archive has no use for them.
    if (entry.isSymbolicLink)
        return "Entry " + shownName (entry.filename) + " is a symbolic link";

    if (isFolder)
        return makeFolders (names, names.size());

    // A file that names the folder itself.
    if (names.isEmpty())
        return entry.filename.isEmpty() ? juce::String() : "Failed to write to target file: " + folder.getFullPathName();

    const auto folderError = makeFolders (names, names.size() - 1);

    if (folderError.isNotEmpty())
        return folderError;

    return writeEntry (zip, index, target, shownName (entry.filename), shouldStop);
}

juce::String ArchiveUnpacker::makeFolders (const juce::StringArray& names, int count)
{
    // Deep paths stay few and shallow enough for every later step, the
    // removal of the folder included.
    if (count > limits.maxFolderDepth)
        return "Failed to create target folder: " + fileFor (names, count).getFullPathName();

    // Up to the deepest folder there is, then down, one level at a time.
    auto existing = count;

    while (existing > 0 && ! fileFor (names, existing).isDirectory())
        --existing;

    for (auto level = existing + 1; level <= count; ++level)
    {
        const auto made = fileFor (names, level);

        if (++createdItems > limits.maxCreatedItems || ! made.createDirectory().wasOk())
            return "Failed to create target folder: " + made.getFullPathName();
    }

    return {};
}

juce::String ArchiveUnpacker::writeEntry (juce::ZipFile& zip, int index, const juce::File& target,
                                          const juce::String& entryName, const std::function<bool()>& shouldStop)
{
    const auto writeFailed = "Failed to write to target file: " + target.getFullPathName();

    // Each name once: a later entry never replaces an earlier one.
    if (target.exists() || ++createdItems > limits.maxCreatedItems)
        return writeFailed;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return "Failed to open the zip file for reading";

    // Unbuffered, so every write reports its own failure, and no flush:
    // the framework's flush waits for the disk, once for each of what may be
    // thousands of files.
    juce::FileOutputStream out (target, 0);

    if (out.failedToOpen())
        return writeFailed;

    juce::HeapBlock<char> buffer (chunkSize);

    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            stopped = true;
            return {};
        }

        const auto n = in->read (buffer.get(), chunkSize);

        if (n <= 0)
            break;

        // Caps what a small archive may expand to.
        unpackedBytes += n;

        if (unpackedBytes > limits.maxUnpackedBytes)
            return "Entry " + entryName + " is too large";

        if (! out.write (buffer.get(), (size_t) n))
            return writeFailed;
    }

    return {};
}

juce::String ArchiveUnpacker::pathFor (const juce::StringArray& names, int count) const
{
    auto path = folder.getFullPathName();

    for (int i = 0; i < count; ++i)
        path << '/' << names[i];

    return path;
}

juce::File ArchiveUnpacker::fileFor (const juce::StringArray& names, int count) const
{
    return juce::File (pathFor (names, count));
}
