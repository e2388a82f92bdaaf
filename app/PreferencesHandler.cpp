/*
 * Holds the preferences as an XML tree in memory, read from preferences/preferences.xml in the
 * documents folder and written back through replaceFileContentSafely. One static lock, shared by
 * every instance, guards the tree and the file; saveLocked expects it already held. setEntry and
 * nameLastUsedFileAgain re-read the file before changing it, so values written to disk since
 * construction survive, while the getters read only the in-memory tree.
 */
#include "app/PreferencesHandler.h"
#include "app/ProgramFolder.h"
#include "app/SafeFileWriter.h"
#include "platform/BoundedXmlReader.h"

// The version stamped into the "app" entry and compared with the "plugins" entry.
const char* const PreferencesHandler::currentVersion = "1.5.3";

juce::CriticalSection& PreferencesHandler::getLock()
{
    // A function-local static, created on first use and shared by all instances.
    static juce::CriticalSection lock;
    return lock;
}

PreferencesHandler::PreferencesHandler()
{
    const juce::ScopedLock sl (getLock());
    preferencesXml = loadElement();

    auto* app = preferencesXml->getChildByName ("app");

    if (app == nullptr)
        app = preferencesXml->createNewChildElement ("app");

    // The file is written only when the stored app version differs from currentVersion.
    if (app->getStringAttribute ("version") != currentVersion)
    {
        app->setAttribute ("version", currentVersion);
        saveLocked();
    }
}

PreferencesHandler::~PreferencesHandler() = default;

juce::File PreferencesHandler::getPreferencesFile() const
{
    auto file = getDocumentsFolder().getChildFile ("preferences").getChildFile ("preferences.xml");

    // A missing file is created empty, which loadElement then reads as an empty "preferences"
    // tree.
    if (! file.existsAsFile())
        file.create();

    return file;
}

std::unique_ptr<juce::XmlElement> PreferencesHandler::loadElement() const
{
    // An empty, unreadable, malformed or hostile file counts as empty.
    if (auto element = platform::BoundedXmlReader::read (getPreferencesFile()))
        return element;

    return std::make_unique<juce::XmlElement> ("preferences");
}

bool PreferencesHandler::save()
{
    const juce::ScopedLock sl (getLock());
    return saveLocked();
}

bool PreferencesHandler::saveLocked()
{
    // The file is written without an XML header, wrapped at 60 characters, with CRLF line ends.
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    juce::MemoryOutputStream text;
    preferencesXml->writeTo (text, format);
    return replaceFileContentSafely (getPreferencesFile(), text.getData(), text.getDataSize());
}

juce::String PreferencesHandler::getEntry (const juce::String& tag, const juce::String& attribute) const
{
    const juce::ScopedLock sl (getLock());

    if (auto* child = preferencesXml->getChildByName (tag))
        return child->getStringAttribute (attribute);

    return {};
}

bool PreferencesHandler::setEntry (const juce::String& tag, const juce::String& attribute, const juce::String& value)
{
    const juce::ScopedLock sl (getLock());
    // Reloading before the change keeps entries saved to the file by another instance since this
    // one last read it.
    preferencesXml = loadElement();

    auto* child = preferencesXml->getChildByName (tag);

    if (child == nullptr)
        child = preferencesXml->createNewChildElement (tag);

    child->setAttribute (attribute, value);
    return saveLocked();
}

juce::File PreferencesHandler::getLastUsedFile() const
{
    return existingFileAt (getEntry ("lastusedfile", "fullpathname"));
}

juce::File PreferencesHandler::existingFileAt (const juce::String& path)
{
    // A relative path, or one naming no existing file, gives an empty File, which callers compare
    // against juce::File().
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    juce::File file (path);
    return file.existsAsFile() ? file : juce::File();
}

void PreferencesHandler::setLastUsedFile (const juce::String& fullPath)
{
    setEntry ("lastusedfile", "fullpathname", fullPath);
}

bool PreferencesHandler::nameLastUsedFileAgain (const juce::String& fullPath)
{
    const juce::ScopedLock sl (getLock());
    auto onDisk = platform::BoundedXmlReader::read (getPreferencesFile());

    if (onDisk != nullptr)
    {
        auto* named = onDisk->getChildByName ("lastusedfile");

        // An existing last-used file named on disk is left alone and false returned without
        // writing; only a missing entry or one naming no existing file is replaced.
        if (named != nullptr && existingFileAt (named->getStringAttribute ("fullpathname")) != juce::File())
            return false;

        // When the file cannot be read, the in-memory tree is changed and saved instead.
        preferencesXml = std::move (onDisk);
    }

    auto* entry = preferencesXml->getChildByName ("lastusedfile");

    if (entry == nullptr)
        entry = preferencesXml->createNewChildElement ("lastusedfile");

    entry->setAttribute ("fullpathname", fullPath);
    return saveLocked();
}

juce::File PreferencesHandler::getLastUsedFolder() const
{
    auto file = getLastUsedFile();
    // Falls back to the documents folder when no last-used file exists.
    return file != juce::File() ? file.getParentDirectory() : getDocumentsFolder();
}

bool PreferencesHandler::isSkippedVersion (const juce::String& version) const
{
    const juce::ScopedLock sl (getLock());
    auto* skip = preferencesXml->getChildByName ("skip");
    return skip != nullptr && skip->getStringAttribute ("version") == version;
}

bool PreferencesHandler::setSkippedVersion (const juce::String& version)
{
    return setEntry ("skip", "version", version);
}

bool PreferencesHandler::arePluginsOutdated() const
{
    const juce::ScopedLock sl (getLock());
    auto* plugins = preferencesXml->getChildByName ("plugins");
    // A missing "plugins" entry counts as outdated, as does any version until setPluginsVersion
    // records currentVersion.
    return plugins == nullptr || plugins->getStringAttribute ("version") != currentVersion;
}

bool PreferencesHandler::setPluginsVersion()
{
    return setEntry ("plugins", "version", currentVersion);
}
