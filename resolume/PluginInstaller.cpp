/*
 * Installs the embedded plug-in archive into Arena's effects folder, either unpacking missing
 * plug-ins without overwriting or first clearing old copies and then unpacking over them.
 * installOrUpdate chooses the path; updatePlugins runs removeOldPlugins, whose loop alternates
 * moving files to the recycle bin with a dialog asking to close Arena, and then unzipPlugins. The
 * dialog callback and the loop share one DialogAnswer through a shared pointer, its atomic letting
 * the message thread set an answer the worker reads. Each entry's name, size and checksum are
 * checked against the archive's central directory before it is written.
 */
#include "resolume/PluginInstaller.h"

#include "BinaryData.h"

#include <array>
#include <map>

namespace
{
    const juce::String effectsFolderName ("Extra Effects");
    const juce::String pluginFolderName ("Korvantis");
    const juce::String arenaExecutableName ("Arena");
    const juce::String pluginExtension (".dll");

    const juce::String cannotUpdateTitle ("Can't update plugins");
    const juce::String arenaRunningMessage ("It looks like Arena is running, please close Arena to continue...");
    const juce::String cannotRemoveMessage ("I can't remove the old versions. Please delete the effects manually to continue...\r\n\n");
    const juce::String unzipErrorTitle ("Error unzipping plugins");
    const juce::String unzipErrorMessage ("Please restart the app, it will automatically try again...");
    const juce::String installErrorTitle ("Error installing plugins");
    const juce::String installErrorMessage ("I couldn't find the Resolume effects folder. Is Resolume installed on this machine?");

    // Button indices as the dialog reports them; they match the positions in the lists built by
    // askToCloseArena, where "Quit" is always first. noAnswer is the idle state.
    constexpr int quitButton = 0;
    constexpr int forceQuitArenaButton = 1;
    constexpr int noAnswer = -1;

    // Entries declaring more than 256 MiB are refused before reading, bounding the memory one
    // inflated entry may take.
    constexpr int64_t largestPlausibleEntry = 256 * 1024 * 1024;

    bool existsOrIsLink (const juce::File& file)
    {
        return file.exists() || file.isSymbolicLink();
    }

    juce::StringArray withExtension (const juce::StringArray& names)
    {
        juce::StringArray fileNames;

        for (auto& name : names)
            fileNames.add (name + pluginExtension);

        return fileNames;
    }

    // The names, without their extensions, of the files (not folders)
    // directly inside the folder.
    juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        // A linked folder is not listed, so its contents never count as installed.
        if (folder.isDirectory() && ! folder.isSymbolicLink())
            for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                names.add (f.getFileNameWithoutExtension());

        return names;
    }

    uint32_t crc32 (const void* data, size_t size)
    {
        // Built once on first use as a function-local static, then reused by every call.
        static const auto table = []
        {
            std::array<uint32_t, 256> t {};

            for (uint32_t i = 0; i < 256; ++i)
            {
                auto c = i;

                for (int k = 0; k < 8; ++k)
                    c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

                t[i] = c;
            }

            return t;
        }();

        // Inverted start and final value, one byte at a time through the table; the result is
        // compared with the value the zip format records per entry.
        uint32_t crc = 0xffffffffu;
        auto* bytes = static_cast<const uint8_t*> (data);

        for (size_t i = 0; i < size; ++i)
            crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);

        return crc ^ 0xffffffffu;
    }

    // The checksums recorded in the archive's central directory, by entry
    // name. juce::ZipFile does not check them, and a damaged deflate stream
    // can still inflate to the right length.
    std::map<juce::String, uint32_t> readZipChecksums (const juce::MemoryBlock& zip)
    {
        std::map<juce::String, uint32_t> checksums;
        auto* bytes = static_cast<const char*> (zip.getData());
        const auto size = (int64_t) zip.getSize();

        auto u16 = [bytes] (int64_t pos) { return (uint32_t) juce::ByteOrder::littleEndianShort (bytes + pos); };
        auto u32 = [bytes] (int64_t pos) { return (uint32_t) juce::ByteOrder::littleEndianInt (bytes + pos); };

        int64_t end = -1;

        // The end record is at least 22 bytes and may be followed by a comment of up to 65535
        // bytes, so the backward search stops there; an archive shorter than 22 bytes yields no
        // checksums.
        for (auto pos = size - 22; pos >= 0 && pos >= size - 22 - 65535; --pos)
        {
            if (u32 (pos) == 0x06054b50)
            {
                end = pos;
                break;
            }
        }

        if (end < 0)
            return checksums;

        // Entry count at offset 10 and directory offset at 16 of the end record; each directory
        // header is 46 fixed bytes plus its name, extra and comment fields.
        const auto count = u16 (end + 10);
        auto pos = (int64_t) u32 (end + 16);

        for (uint32_t i = 0; i < count; ++i)
        {
            // A truncated or unexpected header ends the walk, keeping the entries read so far;
            // unpackEntries then rejects any entry without a checksum.
            if (pos + 46 > size || u32 (pos) != 0x02014b50)
                break;

            const auto nameLength = u16 (pos + 28);
            // For example a 13-byte name with no extra field and no comment puts the next header
            // 59 bytes on.
            const auto next = pos + 46 + nameLength + u16 (pos + 30) + u16 (pos + 32);

            if (next > size)
                break;

            checksums[juce::String::fromUTF8 (bytes + pos + 46, (int) nameLength)] = u32 (pos + 16);
            pos = next;
        }

        return checksums;
    }
}

struct PluginInstaller::DialogAnswer
{
    std::atomic<int> chosenButton { noAnswer };
};

PluginInstaller::PluginInstaller (const juce::File& arenaFolderToUse,
                                  PluginInstallerUi& uiToUse,
                                  platform::RecycleBin& recycleBinToUse,
                                  platform::ProcessTable& processesToUse)
    : arenaFolder (arenaFolderToUse),
      ui (uiToUse),
      recycleBin (recycleBinToUse),
      processes (processesToUse),
      archive (BinaryData::pluginArchive_zip, (size_t) BinaryData::pluginArchive_zipSize),
      answer (std::make_shared<DialogAnswer>())
{
    // Defaults for running on a juce::Thread; both are public so callers and tests can replace
    // them before use.
    shouldStop = [] { return juce::Thread::currentThreadShouldExit(); };
    pause = [this] (int milliseconds) { defaultPause (milliseconds); };
}

PluginInstaller::~PluginInstaller() = default;

juce::StringArray PluginInstaller::getPluginNames()
{
    return { "FFGLKorvantis", "FFGLKorvantisTestCard" };
}

juce::File PluginInstaller::getEffectsFolder() const
{
    return arenaFolder.getChildFile (effectsFolderName);
}

juce::File PluginInstaller::getPluginFolder() const
{
    return getEffectsFolder().getChildFile (pluginFolderName);
}

void PluginInstaller::setArchive (const juce::MemoryBlock& zipData)
{
    archive = zipData;
}

bool PluginInstaller::hasArenaFolder() const
{
    return arenaFolder != juce::File() && arenaFolder.exists();
}

bool PluginInstaller::installOrUpdate (bool pluginsOutdated)
{
    const auto names = getPluginNames();
    return pluginsOutdated ? updatePlugins (names) : installPluginsIfMissing (names);
}

bool PluginInstaller::updatePlugins (const juce::StringArray& pluginNames)
{
    if (! hasArenaFolder())
        return false;

    const auto fileNames = withExtension (pluginNames);

    // Unpacking starts only once the old copies are gone, so a file Arena still holds open is
    // never overwritten in place.
    if (! removeOldPlugins (getEffectsFolder(), fileNames))
        return false;

    return unzipPlugins (getEffectsFolder(), true, fileNames);
}

bool PluginInstaller::installPluginsIfMissing (const juce::StringArray& pluginNames)
{
    if (! hasArenaFolder())
    {
        ui.showMessageAsync (installErrorTitle, installErrorMessage, { "OK" }, nullptr);
        return false;
    }

    // A file with the plug-in's name counts whatever its extension, so a user
    // can keep a plug-in out with a file of that name; the letter case counts.
    auto present = fileNamesIn (getEffectsFolder());
    // StringArray::contains compares case-sensitively, so "ffglkorvantis.dll" does not count for
    // "FFGLKorvantis".
    present.addArray (fileNamesIn (getPluginFolder()));

    bool allPresent = true;

    // One missing plug-in triggers a full unpack, which without overwrite skips the files already
    // present.
    for (auto& name : pluginNames)
        allPresent = allPresent && present.contains (name);

    if (allPresent)
        return true;

    return unzipPlugins (getEffectsFolder(), false, withExtension (pluginNames));
}

bool PluginInstaller::removeOldPlugins (const juce::File& effectsFolder, const juce::StringArray& fileNames)
{
    const auto pluginFolder = effectsFolder.getChildFile (pluginFolderName);
    const auto arenaProcessId = processes.findProcessId (arenaExecutableName);

    // Clears an answer left from an earlier run so a stale click is not acted on.
    answer->chosenButton = noAnswer;
    juce::String shownMessage;
    bool removed = false;

    while (! shouldStop())
    {
        // exchange consumes the answer: each click is acted on once, and a force quit is repeated
        // only if clicked again.
        const auto chosen = answer->chosenButton.exchange (noAnswer);

        if (chosen == quitButton)
        {
            ui.requestQuit();
            break;
        }

        if (chosen == forceQuitArenaButton && arenaProcessId != 0)
            processes.terminateProcess (arenaProcessId);

        // Tried on the first pass before any dialog, so the dialog appears only after removal has
        // failed once.
        if (moveOldFilesToRecycleBin (effectsFolder, fileNames))
        {
            // Never follows a link: a linked plug-in folder loses the link only.
            pluginFolder.deleteRecursively (false);
            removed = true;
            pause (retryIntervalMs);
            break;
        }

        // Asked again each pass; the UI ignores a request matching the open dialog's message, so
        // only a change of text, such as Arena having exited, brings a new dialog.
        shownMessage = askToCloseArena (arenaProcessId);
        pause (retryIntervalMs);
    }

    // Catches a Quit chosen while the loop ended through shouldStop, which the loop never read; a
    // Quit seen inside the loop was already consumed, so requestQuit is not called twice.
    if (! removed && answer->chosenButton.exchange (noAnswer) == quitButton)
        ui.requestQuit();

    // Closes only the dialog showing this call's last message, leaving others opened meanwhile.
    if (shownMessage.isNotEmpty())
        ui.closeMessageAsync (shownMessage);

    return removed;
}

bool PluginInstaller::moveOldFilesToRecycleBin (const juce::File& effectsFolder, const juce::StringArray& fileNames)
{
    const auto pluginFolder = effectsFolder.getChildFile (pluginFolderName);
    bool allMoved = true;

    for (auto& fileName : fileNames)
    {
        const auto inEffectsFolder = effectsFolder.getChildFile (fileName);
        const auto inPluginFolder = pluginFolder.getChildFile (fileName);

        // The && order still calls moveToRecycleBin for every file after one fails, so each pass
        // clears as much as it can.
        if (existsOrIsLink (inEffectsFolder))
            allMoved = recycleBin.moveToRecycleBin (inEffectsFolder) && allMoved;
        else if (! pluginFolder.isSymbolicLink() && existsOrIsLink (inPluginFolder))
            allMoved = recycleBin.moveToRecycleBin (inPluginFolder) && allMoved;
    }

    return allMoved;
}

juce::String PluginInstaller::askToCloseArena (uint32_t arenaProcessId)
{
    const bool arenaRunning = arenaProcessId != 0 && processes.isProcessRunning (arenaProcessId);

    const auto message = arenaRunning
        ? arenaRunningMessage
        : cannotRemoveMessage + getPluginFolder().getFullPathName().fromFirstOccurrenceOf ("Documents", true, false);

    const auto buttons = arenaRunning ? juce::StringArray { "Quit", "Force Quit Arena" }
                                      : juce::StringArray { "Quit" };

    // The answer is acted on by the retry loop, on this thread; the callback
    // only records it, so it stays harmless if it runs after the loop ended.
    ui.showMessageAsync (cannotUpdateTitle, message, buttons, [answerBox = answer] (int index)
    {
        // The -1 of a closed or replaced dialog is not stored, so it never looks like an answer.
        if (index >= 0)
            answerBox->chosenButton = index;
    });

    return message;
}

void PluginInstaller::defaultPause (int milliseconds)
{
    constexpr int slice = 50;

    // A 1000 ms pause is up to 20 slices of 50 ms; returning on a waiting answer lets the loop act
    // on a click within one slice.
    for (int waited = 0; waited < milliseconds; waited += slice)
    {
        if (shouldStop() || answer->chosenButton.load() != noAnswer)
            return;

        // Thread::wait can be woken early, as by signalThreadShouldExit; threads not made by juce
        // just sleep.
        if (auto* thread = juce::Thread::getCurrentThread())
            thread->wait (slice);
        else
            juce::Thread::sleep (slice);
    }
}

bool PluginInstaller::unzipPlugins (const juce::File& effectsFolder, bool overwrite, const juce::StringArray& fileNames)
{
    if (unpackEntries (effectsFolder.getChildFile (pluginFolderName), overwrite, fileNames))
        return true;

    ui.showMessageAsync (unzipErrorTitle, unzipErrorMessage, { "OK" }, nullptr);
    return false;
}

bool PluginInstaller::unpackEntries (const juce::File& pluginFolder, bool overwrite, const juce::StringArray& fileNames)
{
    // Writing through a linked plug-in folder would put files outside it.
    if (pluginFolder.isSymbolicLink() || ! pluginFolder.createDirectory().wasOk())
        return false;

    // The stream reads the archive member without owning it, so the archive must not change while
    // unpacking.
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    const auto checksums = readZipChecksums (archive);
    juce::StringArray unpacked;

    // Files are written one at a time, so a failure on a later entry leaves earlier ones already
    // replaced.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        // Only the expected plain names, each once: never a path of any kind.
        if (entry == nullptr || entry->isSymbolicLink
            || ! fileNames.contains (entry->filename) || unpacked.contains (entry->filename))
            return false;

        const auto target = pluginFolder.getChildFile (entry->filename);

        // Without overwrite an existing target is left as it is yet still counted as unpacked.
        if (overwrite || ! target.existsAsFile())
        {
            const auto checksum = checksums.find (entry->filename);

            if (checksum == checksums.end()
                || entry->uncompressedSize < 0 || entry->uncompressedSize > largestPlausibleEntry)
                return false;

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::MemoryBlock data;

            if (in == nullptr)
                return false;

            // Reading one byte more than declared makes a stream that inflates too long fail the
            // size check instead of being cut to fit.
            in->readIntoMemoryBlock (data, (ssize_t) entry->uncompressedSize + 1);

            if ((int64_t) data.getSize() != entry->uncompressedSize
                || crc32 (data.getData(), data.getSize()) != checksum->second)
                return false;

            // Written beside the target and renamed over it, so a link in
            // its place is replaced, not followed.
            if (! target.replaceWithData (data.getData(), data.getSize()))
                return false;
        }

        unpacked.add (entry->filename);
    }

    // Every expected file must be in the archive: one holding only FFGLKorvantis.dll fails when
    // FFGLKorvantisTestCard.dll is also expected.
    for (auto& fileName : fileNames)
        if (! unpacked.contains (fileName))
            return false;

    return true;
}
