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

    bool isSkippedVersion (const juce::String& version) const;
    bool setSkippedVersion (const juce::String& version);

    bool arePluginsOutdated() const;
    bool setPluginsVersion();

    static const char* const currentVersion;

private:
    std::unique_ptr<juce::XmlElement> loadElement() const;
    bool setEntry (const juce::String& tag, const juce::String& attribute, const juce::String& value);
    juce::String getEntry (const juce::String& tag, const juce::String& attribute) const;
    bool saveLocked();

    static juce::CriticalSection& getLock();

    std::unique_ptr<juce::XmlElement> preferencesXml;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesHandler)
};
