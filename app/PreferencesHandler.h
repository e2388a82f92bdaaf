#pragma once

#include <juce_core/juce_core.h>

// Reads and writes "preferences/preferences.xml" in the program folder: the
// version that last started, the last used document, the skipped update
// version and the installed plug-in version.
//
// Every handler keeps its own copy of the file's element. A setter reloads the
// file first, so entries stored meanwhile through another handler survive.
// All handlers share one lock, so the plug-in worker thread and the message
// thread never interleave a reload-set-save cycle or read a half-set element.
class PreferencesHandler
{
public:
    PreferencesHandler();
    virtual ~PreferencesHandler();

    juce::File getPreferencesFile() const;
    bool save();

    juce::File getLastUsedFile() const;
    void setLastUsedFile (const juce::String& fullPath);
    juce::File getLastUsedFolder() const;

    // Names the file as the last used one again when the preferences file
    // names no existing file any more: it was removed while the program ran
    // (with the program folder, by a cleanup tool or a sync client), and the
    // next start would open a new untitled document instead. A file that is
    // gone is written again as this handler knows it; one written anew since
    // keeps what it holds. A file naming another existing document is left
    // alone. True when it wrote.
    bool nameLastUsedFileAgain (const juce::String& fullPath);

    bool isSkippedVersion (const juce::String& version) const;
    bool setSkippedVersion (const juce::String& version);

    bool arePluginsOutdated() const;
    bool setPluginsVersion();

    static const char* const currentVersion;

private:
    std::unique_ptr<juce::XmlElement> loadElement() const;
    static juce::File existingFileAt (const juce::String& path);
    bool setEntry (const juce::String& tag, const juce::String& attribute, const juce::String& value);
    juce::String getEntry (const juce::String& tag, const juce::String& attribute) const;
    bool saveLocked();

    static juce::CriticalSection& getLock();

    std::unique_ptr<juce::XmlElement> preferencesXml;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesHandler)
};
