#pragma once

#include "app/PreferencesHandler.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Holds the one open document: its value tree, the file it lives in, the
// program-wide undo manager and the autosave that writes the mapping file and
// the document one second after the last change. Documents are never saved by
// a command: "Save As" only changes which file the autosave writes.
class FileLess : public PreferencesHandler,
                 public juce::ValueTree::Listener,
                 public juce::Timer
{
public:
    explicit FileLess (const juce::String& minimumVersion);
    ~FileLess() override;

    juce::ValueTree getOrCreateChild (const juce::Identifier& type);
    void removeChild (const juce::Identifier& type);
    void setChild (const juce::ValueTree& tree);

    // Reports a change: unsaved, and the autosave restarts its one-second countdown.
    void markChanged();
    void timerCallback() override;

    // Writes a change still waiting for its autosave at once.
    void flushPendingSave (bool report);

    static juce::String getFileExtension()  { return ".korv"; }
    static juce::String getFilePatterns()   { return "*.korv;*.xml"; }
    static juce::File makeUntitledFile (const juce::File& folder);

    // True when the parsed root is a document this program can read.
    bool isReadableDocument (const juce::XmlElement* root) const;

    // The file the autosave writes; it may have been deleted from outside.
    juce::File getDocumentFile() const  { return documentFile; }

    // Document commands.
    void newDocument();
    void browseForDocument (std::function<void()> onLoaded);
    bool loadDocument (const juce::File& file, std::function<void()> onLoaded);
    void saveAs (std::function<void()> onDone);
    bool onSaveAsChosen (const juce::File& chosen, std::function<void()> onDone);

    static juce::UndoManager& getUndoManager();

    std::function<void (bool)> savedCallback;
    juce::ValueTree document;
    bool saved = true;
    std::unique_ptr<juce::FileChooser> fileChooser;
    const juce::String minimumVersion;

    static const juce::String loadErrorTitle, loadErrorMessage, olderVersionTitle, olderVersionMessage;

protected:
    // Shows a message with one "Ok" button; overridable so tests can record it.
    virtual void showMessage (const juce::String& title, const juce::String& message);

    // Called right before the document and the mapping file are written, so
    // derived data can be brought up to date once per save rather than per edit.
    virtual void aboutToWriteDocument() {}

private:
    bool writeDocumentFiles();
    void setDocumentFile (const juce::File& file);
    static juce::String versionOf (const juce::XmlElement& root);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}

    juce::File documentFile;
    bool ownsUndoManager = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLess)
};
