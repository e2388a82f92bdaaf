#pragma once

#include <optional>

#include "app/DocumentChangeTracker.h"
#include "app/DocumentSaver.h"
#include "app/DocumentTextWriter.h"
#include "app/PreferencesHandler.h"
#include "platform/FlatXmlDocument.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// Holds the one open document: its value tree, the file it lives in, the
// program-wide undo manager and the autosave that writes the mapping file and
// the document one second after the last change. Documents are never saved by
// a command: "Save As" only changes which file the autosave writes.
//
// The autosave takes a snapshot of the document (and of the mapping data) on
// the message thread and writes the files on a thread of its own: each file
// is replaced whole, the saves are written in the order of the changes, and
// a flush (New, Load, quitting) returns only once everything is on disk.
class FileLess : public PreferencesHandler,
                 public juce::ValueTree::Listener,
                 public juce::Timer
{
public:
    // Makes the mapping file's content on the save thread, never null. The
    // block is not changed afterwards: the save thread keeps it to tell
    // whether the next content is what the file holds already, and its
    // maker may keep it too.
    using MappingFileMaker = std::function<std::shared_ptr<const juce::MemoryBlock>()>;

    // A document read before the holder was made (on another thread, while
    // the program's window was made): the file, and its tree when the file
    // could be read as a document of at least the minimum version.
    struct ReadDocument
    {
        juce::File file;
        juce::ValueTree tree;
    };

    // Opens the last used document; read already when it is the one given.
    explicit FileLess (const juce::String& minimumVersion, std::optional<ReadDocument> alreadyRead = std::nullopt);
    ~FileLess() override;

    juce::ValueTree getOrCreateChild (const juce::Identifier& type);
    void removeChild (const juce::Identifier& type);
    // Replaces the child of the tree's type with the tree, or adds it; an
    // undoable change unless undoable is false. A tree that would leave the
    // document's text as it is changes nothing.
    void setChild (const juce::ValueTree& tree, bool undoable = true);

    // Stores a list of items (the Looks) as the child of that type, leaving
    // the document as setChild with the whole list would, an undoable
    // change: item i's tree is made by makeTree, compared and put in place
    // only when the bits writeBits gives of it (every value its text is made
    // of, exactly) differ from those the child at i was stored or found to
    // hold last time. A child that any change reached since (an undo, a
    // load) is compared again, and the whole list is made when the
    // document's has another length. Not undoable when undoable is false.
    void setListChild (const juce::Identifier& type, int numItems,
                       const std::function<void (int, juce::OutputStream&)>& writeBits,
                       const std::function<juce::ValueTree (int)>& makeTree,
                       bool undoable = true);

    // Reports a change: unsaved, and the autosave restarts its one-second countdown.
    void markChanged();
    void timerCallback() override;

    // Writes a change still waiting for its autosave at once, and waits until
    // every save is on disk; report tells whether savedCallback hears of it.
    void flushPendingSave (bool report);

    // Waits until every save started is on disk, and reports each.
    void waitForSaves();

    static juce::String getFileExtension()  { return ".korv"; }
    static juce::String getFilePatterns()   { return "*.korv;*.xml"; }
    static juce::File makeUntitledFile (const juce::File& folder);

    // True when the parsed root is a document this program can read.
    bool isReadableDocument (platform::FlatXmlDocument::Element root) const;

    // Reads a document file as the holder opens it: the tree, or an invalid
    // tree when the file is no readable document of at least that version.
    // Touches nothing else, so it may run on any thread.
    static ReadDocument readDocument (const juce::File& file, const juce::String& minimumVersion);

    // A document file's bytes, read whole and the file closed, for
    // readDocument to make the tree of on another thread. A file that cannot
    // be read (missing, not a regular file, too large) has none.
    struct DocumentBytes
    {
        juce::File file;
        std::optional<juce::MemoryBlock> content;
    };

    static DocumentBytes readDocumentBytes (const juce::File& file);

    // The same as reading the file, from its bytes: opens no file.
    static ReadDocument readDocument (DocumentBytes bytes, const juce::String& minimumVersion);

    // The file the autosave writes; it may have been deleted from outside.
    juce::File getDocumentFile() const  { return documentFile; }

    // Document commands.
    void newDocument();
    void browseForDocument (std::function<void()> onLoaded);
    bool loadDocument (const juce::File& file, std::function<void()> onLoaded);
    void saveAs (std::function<void()> onDone);
    bool onSaveAsChosen (const juce::File& chosen, std::function<void()> onDone);

    static juce::UndoManager& getUndoManager();

    struct WrittenMapping;

    // Whether part, a grandchild of the document's root (one screen, one
    // Look), may have changed since noteModelRead: a reload keeps what it
    // made of a part that did not. Everything may have changed before the
    // first noteModelRead and after the document was replaced.
    bool mayHaveChangedSinceRead (const juce::ValueTree& part) const;
    void noteModelRead();

    std::function<void (bool)> savedCallback;
    juce::ValueTree document;
    bool saved = true;
    std::unique_ptr<juce::FileChooser> fileChooser;
    const juce::String minimumVersion;

    static const juce::String loadErrorTitle, loadErrorMessage, olderVersionTitle, olderVersionMessage;

protected:
    // Shows a message with one "Ok" button; overridable so tests can record it.
    virtual void showMessage (const juce::String& title, const juce::String& message);

    // The mapping file's content, made on the save thread by the function
    // returned, from what it took on the message thread when asked: here the
    // document's "data" child in the binary value-tree format. A holder that
    // makes the mapping data from its own model overrides this. No function:
    // the mapping file is left alone.
    virtual MappingFileMaker prepareMappingFile();

private:
    void startSave();
    void saveFinished (int changeNumber, bool written);
    void setDocumentFile (const juce::File& file);
    void replaceDocument (const juce::ValueTree& newDocument);
    static bool isDocumentRoot (platform::FlatXmlDocument::Element root);
    static juce::String versionOf (platform::FlatXmlDocument::Element root);

    // Every change is followed, so a save copies only what changed.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    juce::File documentFile;
    bool ownsUndoManager = false;

    // Counts the changes, so a save's result is reported only when no change
    // came after the snapshot it wrote.
    int changesMade = 0;
    bool reportingSaves = true;
    DocumentChangeTracker changes;
    void noteChangedPart (const juce::ValueTree& part);

    // Parts of the document (one Look each) known to hold the text of the
    // values whose bits are kept with them, until a change reaches them.
    struct PartAsStored
    {
        juce::ValueTree part;
        juce::MemoryBlock bits;
    };

    std::vector<PartAsStored> partsAsStored;
    bool holdsTextOf (const juce::ValueTree& part, const juce::MemoryOutputStream& bits) const;
    void noteTextOf (const juce::ValueTree& part, const juce::MemoryOutputStream& bits);
    juce::Array<juce::ValueTree> partsChangedSinceRead;
    bool everythingChangedSinceRead = true;
    std::shared_ptr<DocumentTextWriter> textWriter;
    std::shared_ptr<std::atomic<bool>> textLost;
    std::shared_ptr<WrittenMapping> mappingOnDisk;

    // Last, so it goes first: it waits for every save before anything it uses goes.
    DocumentSaver saver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLess)
};
