#include "app/FileLess.h"
#include "app/ProgramFolder.h"
#include "app/SafeFileWriter.h"
#include "platform/BoundedXmlReader.h"
#include "platform/FlatXmlValueTree.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/KeyboardFocusReturn.h"

#include <algorithm>
#include <cstring>

namespace
{
    juce::UndoManager* sharedUndoManager = nullptr;
    const char* const productName = "Korvantis";

    // Whether the document file would hold the same text for either value:
    // a value read from a file is text, the same value made by the model is
    // a number, and the file cannot tell them apart. Doubles compare by their
    // text too, as the framework's own comparison lets values differing
    // below its epsilon pass for equal while the file would not.
    bool writeTheSameText (const juce::var& a, const juce::var& b)
    {
        if (a.isBinaryData() || b.isBinaryData())
            return a.isBinaryData() && b.isBinaryData() && *a.getBinaryData() == *b.getBinaryData();

        if (a.isArray() || a.isObject() || b.isArray() || b.isObject())
            return a.equalsWithSameType (b);

        if ((a.isInt() && b.isInt()) || (a.isInt64() && b.isInt64()) || (a.isBool() && b.isBool()))
            return a.equalsWithSameType (b);

        return a.toString() == b.toString();
    }

    // Whether copying source over target would leave the document's text as
    // it is: the same types, the same properties in the same order with the
    // same text, the same children.
    bool holdsTheSameProperties (const juce::ValueTree& target, const juce::ValueTree& source)
    {
        if (target.getNumProperties() != source.getNumProperties())
            return false;

        for (int i = 0; i < target.getNumProperties(); ++i)
        {
            auto name = target.getPropertyName (i);

            if (name != source.getPropertyName (i) || ! writeTheSameText (target[name], source[name]))
                return false;
        }

        return true;
    }

    bool holdsTheSameText (const juce::ValueTree& target, const juce::ValueTree& source)
    {
        if (target.getType() != source.getType()
            || target.getNumChildren() != source.getNumChildren()
            || ! holdsTheSameProperties (target, source))
            return false;

        for (int i = 0; i < target.getNumChildren(); ++i)
            if (! holdsTheSameText (target.getChild (i), source.getChild (i)))
                return false;

        return true;
    }

    // Where target and source have the same properties and as many children,
    // puts copies of only the children whose text differs in the places of
    // target's; false, changing nothing, otherwise. A commit stores every
    // Look again: one Look changed then costs the copy, the undo step and the
    // save of that Look alone, and the document reads the same as after a
    // copy of the whole. A child is replaced, not copied into: a property set
    // to a value the framework takes as equal, or the properties in another
    // order, would not change it.
    bool copyChangedChildren (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager)
    {
        if (target.getType() != source.getType()
            || target.getNumChildren() != source.getNumChildren()
            || ! holdsTheSameProperties (target, source))
            return false;

        for (int i = 0; i < target.getNumChildren(); ++i)
        {
            auto replacement = source.getChild (i);

            if (! holdsTheSameText (target.getChild (i), replacement))
            {
                target.removeChild (i, undoManager);
                target.addChild (replacement.createCopy(), i, undoManager);
            }
        }

        return true;
    }
}

const juce::String FileLess::loadErrorTitle = "Oh no! Load error...";
const juce::String FileLess::loadErrorMessage = juce::String ("I couldn't read that file. Are you sure it's a valid ")
                                                + productName + " document?";
const juce::String FileLess::olderVersionTitle = "Whoops! Older version eror...";
const juce::String FileLess::olderVersionMessage = "This file can't be loaded, because it was created using an older "
                                                   "version and this version cannot read it.";

juce::UndoManager& FileLess::getUndoManager()
{
    jassert (sharedUndoManager != nullptr);
    return *sharedUndoManager;
}

FileLess::FileLess (const juce::String& minimumVersionToRead, std::optional<ReadDocument> alreadyRead)
    : minimumVersion (minimumVersionToRead),
      textWriter (std::make_shared<DocumentTextWriter>()),
      textLost (std::make_shared<std::atomic<bool>> (false)),
      mappingOnDisk (std::make_shared<WrittenMapping>())
{
    saver.onFinished = [this] (int changeNumber, bool written) { saveFinished (changeNumber, written); };

    if (sharedUndoManager == nullptr)
    {
        sharedUndoManager = new juce::UndoManager();
        ownsUndoManager = true;
    }

    auto lastUsed = getLastUsedFile();

    if (lastUsed != juce::File())
    {
        auto read = alreadyRead.has_value() && alreadyRead->file == lastUsed ? *alreadyRead
                                                                             : readDocument (lastUsed, minimumVersion);

        if (read.tree.isValid())
        {
            document = read.tree;
            documentFile = lastUsed;
        }
    }

    if (! document.isValid())
    {
        document = juce::ValueTree (productName);
        setDocumentFile (makeUntitledFile (getDocumentsFolder()));
    }

    document.setProperty ("version", currentVersion, nullptr);
    document.addListener (this);
}

FileLess::~FileLess()
{
    flushPendingSave (false);
    document.removeListener (this);
    fileChooser.reset();

    if (ownsUndoManager)
    {
        delete sharedUndoManager;
        sharedUndoManager = nullptr;
    }
}

juce::ValueTree FileLess::getOrCreateChild (const juce::Identifier& type)
{
    auto child = document.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        document.appendChild (child, &getUndoManager());
    }

    return child;
}

void FileLess::removeChild (const juce::Identifier& type)
{
    auto child = document.getChildWithName (type);

    if (child.isValid())
        document.removeChild (child, &getUndoManager());
}

void FileLess::setChild (const juce::ValueTree& tree, bool undoable)
{
    if (! tree.isValid())
        return;

    auto* undoManager = undoable ? &getUndoManager() : nullptr;
    auto existing = document.getChildWithName (tree.getType());

    // A copy records undo steps even when nothing differs: an edit that
    // changes nothing would cost an undo that undoes nothing, and lose the
    // steps that could be redone.
    if (existing.isValid())
    {
        if (! copyChangedChildren (existing, tree, undoManager))
            existing.copyPropertiesAndChildrenFrom (tree, undoManager);
    }
    else
    {
        document.appendChild (tree, undoManager);
    }
}

void FileLess::setListChild (const juce::Identifier& type, int numItems,
                             const std::function<void (int, juce::OutputStream&)>& writeBits,
                             const std::function<juce::ValueTree (int)>& makeTree,
                             bool undoable)
{
    auto list = document.getChildWithName (type);
    auto* undoManager = undoable ? &getUndoManager() : nullptr;

    // Item by item only where setChild would replace the list's children
    // one by one: as many of them, and no properties of the list's own.
    if (! list.isValid() || list.getNumChildren() != numItems || list.getNumProperties() != 0)
    {
        juce::ValueTree whole (type);

        for (int i = 0; i < numItems; ++i)
            whole.appendChild (makeTree (i), nullptr);

        setChild (whole, undoable);
        return;
    }

    juce::MemoryOutputStream bits;

    for (int i = 0; i < numItems; ++i)
    {
        bits.reset();
        writeBits (i, bits);
        auto part = list.getChild (i);

        if (holdsTextOf (part, bits))
            continue;

        auto tree = makeTree (i);

        if (! holdsTheSameText (part, tree))
        {
            list.removeChild (i, undoManager);
            list.addChild (tree, i, undoManager);
            part = tree;
        }

        noteTextOf (part, bits);
    }
}

bool FileLess::holdsTextOf (const juce::ValueTree& part, const juce::MemoryOutputStream& bits) const
{
    for (auto& stored : partsAsStored)
        if (stored.part == part)
            return stored.bits.getSize() == bits.getDataSize()
                && std::memcmp (stored.bits.getData(), bits.getData(), bits.getDataSize()) == 0;

    return false;
}

void FileLess::noteTextOf (const juce::ValueTree& part, const juce::MemoryOutputStream& bits)
{
    for (auto& stored : partsAsStored)
    {
        if (stored.part == part)
        {
            stored.bits.replaceAll (bits.getData(), bits.getDataSize());
            return;
        }
    }

    partsAsStored.push_back ({ part, juce::MemoryBlock (bits.getData(), bits.getDataSize()) });
}

void FileLess::markChanged()
{
    ++changesMade;
    saved = false;

    if (savedCallback)
        savedCallback (false);

    startTimer (1000);
}

void FileLess::timerCallback()
{
    stopTimer();
    startSave();
}

void FileLess::flushPendingSave (bool report)
{
    if (isTimerRunning())
    {
        stopTimer();
        startSave();
    }

    const juce::ScopedValueSetter<bool> quietly (reportingSaves, report);
    saver.waitUntilSaved();
}

void FileLess::waitForSaves()
{
    saver.waitUntilSaved();
}

FileLess::MappingFileMaker FileLess::prepareMappingFile()
{
    auto data = document.getChildWithName ("data");

    if (! data.isValid())
        return {};

    return [copy = data.createCopy()]
    {
        auto bytes = std::make_shared<juce::MemoryBlock>();
        juce::MemoryOutputStream out (*bytes, false);
        copy.writeToStream (out);
        out.flush();
        return std::shared_ptr<const juce::MemoryBlock> (std::move (bytes));
    };
}

// The mapping file's bytes as the last save wrote them. Only the save thread
// uses it, one save after another.
struct FileLess::WrittenMapping
{
    juce::File file;
    std::shared_ptr<const juce::MemoryBlock> bytes;

    // Most edits (a selection, a fold, a name) leave the mapping data as it
    // was: the plug-ins would read the very same bytes again, and the file,
    // megabytes on a show's stage, is not written again for nothing.
    bool isOnDisk (const juce::File& target, const juce::MemoryBlock& made) const
    {
        return file == target && bytes != nullptr && *bytes == made && target.getSize() == (juce::int64) made.getSize();
    }
};

namespace
{
    // One save, on the save thread, from what was taken on the message thread.
    struct SaveJob
    {
        FileLess::MappingFileMaker mapping;
        juce::File mappingFile;
        std::shared_ptr<FileLess::WrittenMapping> mappingOnDisk;
        DocumentSnapshot snapshot;
        std::shared_ptr<DocumentTextWriter> textWriter;
        std::shared_ptr<std::atomic<bool>> textLost;
        juce::File documentFile;

        bool operator()() const
        {
            // The mapping file goes first: the plug-ins inside Arena read it.
            // A failed mapping write counts as a failed save too: the plug-ins
            // would otherwise go on reading stale data while the document
            // looks saved.
            auto mappingWritten = true;

            if (mapping)
            {
                auto bytes = mapping();
                jassert (bytes != nullptr);

                // Opening a document commits the first Look's state, which
                // stores what the files hold: the save that follows would
                // write the very same bytes again, megabytes on a show's
                // stage. What the file holds is read only before the first
                // write to it: after that, this save thread knows what it wrote.
                if (mappingOnDisk->file != mappingFile && fileHoldsExactly (mappingFile, bytes->getData(), bytes->getSize()))
                {
                    mappingOnDisk->file = mappingFile;
                    mappingOnDisk->bytes = std::move (bytes);
                }
                else if (! mappingOnDisk->isOnDisk (mappingFile, *bytes))
                {
                    mappingFile.getParentDirectory().createDirectory();
                    mappingWritten = replaceFileContentSafely (mappingFile, *bytes);

                    // Forgotten on a failure, so the next save writes it again.
                    mappingOnDisk->file = mappingWritten ? mappingFile : juce::File();
                    mappingOnDisk->bytes = mappingWritten ? std::move (bytes) : nullptr;
                }
            }

            auto text = textWriter->write (snapshot);

            if (text.isEmpty())
            {
                *textLost = true;
                return false;
            }

            // A document file deleted from outside is written again at its
            // path, so the user's edits are never dropped.
            if (documentFile == juce::File())
                return false;

            if (fileHoldsExactly (documentFile, text.getData(), text.getSize()))
                return mappingWritten;

            documentFile.getParentDirectory().createDirectory();
            auto documentWritten = replaceFileContentSafely (documentFile, text);
            return documentWritten && mappingWritten;
        }
    };
}

void FileLess::startSave()
{
    SaveJob job { prepareMappingFile(),
                  getDocumentsFolder().getChildFile ("preferences").getChildFile ("verts.dat"),
                  mappingOnDisk,
                  changes.takeSnapshot (document, "data"),
                  textWriter, textLost, documentFile };

    saver.save (changesMade, std::function<bool()> (std::move (job)));
}

void FileLess::saveFinished (int changeNumber, bool written)
{
    // Should the text of parts ever be lost, the next save copies them all.
    if (textLost->exchange (false))
        changes.forgetEverything();

    // A save makes the document and the mapping file again when they were
    // removed with the program folder; the next start must find the
    // document named in the preferences as well, or it would open a new
    // untitled one and write its empty mapping over the show's.
    if (documentFile.existsAsFile())
        nameLastUsedFileAgain (documentFile.getFullPathName());

    // A change made after this save's snapshot waits for a save of its own.
    if (changeNumber != changesMade)
        return;

    saved = written;

    if (reportingSaves && savedCallback)
        savedCallback (saved);
}

void FileLess::replaceDocument (const juce::ValueTree& newDocument)
{
    document.removeListener (this);
    document = newDocument;
    document.addListener (this);
    changes.forgetEverything();
    everythingChangedSinceRead = true;
    partsChangedSinceRead.clear();
    partsAsStored.clear();
}

void FileLess::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    changes.treeChanged (document, tree);
    noteChangedPart (DocumentChangeTracker::partHolding (document, tree));
}

void FileLess::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    changes.childAdded (document, parent, child);
    noteChangedPart (DocumentChangeTracker::partHolding (document, child));

    if (parent == document)
    {
        everythingChangedSinceRead = true;
        partsAsStored.clear();
    }
}

void FileLess::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    changes.childRemoved (document, parent, child);
    noteChangedPart (DocumentChangeTracker::partHolding (document, parent));

    // The part itself, when it is one: it may come back (undo).
    if (parent.getParent() == document)
        noteChangedPart (child);

    if (parent == document)
    {
        everythingChangedSinceRead = true;
        partsAsStored.clear();
    }
}

void FileLess::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    changes.treeChanged (document, parent);
    noteChangedPart (DocumentChangeTracker::partHolding (document, parent));
}

void FileLess::noteChangedPart (const juce::ValueTree& part)
{
    // A part a change reached may hold any text now.
    if (part.isValid())
        partsAsStored.erase (std::remove_if (partsAsStored.begin(), partsAsStored.end(),
                                             [&part] (const PartAsStored& stored) { return stored.part == part; }),
                             partsAsStored.end());

    if (part.isValid() && ! everythingChangedSinceRead)
        partsChangedSinceRead.addIfNotAlreadyThere (part);
}

bool FileLess::mayHaveChangedSinceRead (const juce::ValueTree& part) const
{
    return everythingChangedSinceRead || partsChangedSinceRead.contains (part);
}

void FileLess::noteModelRead()
{
    everythingChangedSinceRead = false;
    partsChangedSinceRead.clearQuick();
}

juce::File FileLess::makeUntitledFile (const juce::File& folder)
{
    if (! folder.isDirectory())
        folder.createDirectory();

    auto base = juce::String ("Untitled ") + productName + " Document";

    for (int n = 1;; ++n)
    {
        auto name = n == 1 ? base : base + " " + juce::String (n);
        auto candidate = folder.getChildFile (name + getFileExtension());

        if (! candidate.exists() || (candidate.existsAsFile() && candidate.getSize() == 0))
        {
            candidate.create();
            return candidate;
        }
    }
}

// The root's tag is compared ignoring case, as juce::XmlElement::hasTagName
// compares it, so files written with another case stay readable.
bool FileLess::isDocumentRoot (platform::FlatXmlDocument::Element root)
{
    if (! root)
        return false;

    auto tagName = root.getTagName();
    return juce::String::fromUTF8 (tagName.data(), (int) tagName.size()).equalsIgnoreCase (productName);
}

juce::String FileLess::versionOf (platform::FlatXmlDocument::Element root)
{
    return root.getStringAttribute ("version", "1.0.0");
}

bool FileLess::isReadableDocument (platform::FlatXmlDocument::Element root) const
{
    return isDocumentRoot (root) && isVersionAtLeast (versionOf (root), minimumVersion);
}

FileLess::ReadDocument FileLess::readDocument (const juce::File& file, const juce::String& minimumVersionToRead)
{
    return readDocument (readDocumentBytes (file), minimumVersionToRead);
}

FileLess::DocumentBytes FileLess::readDocumentBytes (const juce::File& file)
{
    juce::MemoryBlock content;
    juce::String problem;

    if (file == juce::File()
        || ! platform::BoundedXmlReader::readRegularFile (file, platform::BoundedXmlReader::maxFileBytes, content, problem))
        return { file, std::nullopt };

    return { file, std::move (content) };
}

FileLess::ReadDocument FileLess::readDocument (DocumentBytes bytes, const juce::String& minimumVersionToRead)
{
    if (! bytes.content.has_value())
        return { bytes.file, {} };

    auto flat = platform::BoundedXmlReader::parseFlatFile (std::move (*bytes.content));
    auto root = flat != nullptr ? flat->getDocumentElement() : platform::FlatXmlDocument::Element();

    if (! isDocumentRoot (root) || ! isVersionAtLeast (versionOf (root), minimumVersionToRead))
        return { bytes.file, {} };

    return { bytes.file, platform::FlatXmlValueTree::fromXml (root) };
}

void FileLess::setDocumentFile (const juce::File& file)
{
    documentFile = file;
    setLastUsedFile (file.getFullPathName());
}

void FileLess::newDocument()
{
    flushPendingSave (true);

    while (document.getNumChildren() > 0)
        document.removeChild (document.getNumChildren() - 1, &getUndoManager());

    getUndoManager().clearUndoHistory();
    setDocumentFile (makeUntitledFile (getDocumentsFolder()));
}

void FileLess::browseForDocument (std::function<void()> onLoaded)
{
    fileChooser = std::make_unique<juce::FileChooser> (juce::String ("Load ") + productName + " document...",
                                                       getLastUsedFolder(), getFilePatterns(), true);

    KeyboardFocusReturn::launch (*fileChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [this, onLoaded] (const juce::FileChooser& chooser)
                                 {
                                     loadDocument (chooser.getResult(), onLoaded);
                                 });
}

bool FileLess::loadDocument (const juce::File& file, std::function<void()> onLoaded)
{
    if (file == juce::File())
        return false;

    // A change still waiting for its autosave goes into the current file
    // before anything is read: reopening that same file must read the edit,
    // not the content of a second ago.
    flushPendingSave (true);

    // A file the bounded reader refuses (damaged, cut short, nested too
    // deeply, too large, or not a regular file at all) is unreadable too.
    auto flat = platform::BoundedXmlReader::readFlat (file);
    auto root = flat != nullptr ? flat->getDocumentElement() : platform::FlatXmlDocument::Element();

    if (! isDocumentRoot (root))
    {
        showMessage (loadErrorTitle, loadErrorMessage);
        return false;
    }

    if (! isVersionAtLeast (versionOf (root), minimumVersion))
    {
        showMessage (olderVersionTitle, olderVersionMessage);
        return false;
    }

    replaceDocument (platform::FlatXmlValueTree::fromXml (root));

    getUndoManager().clearUndoHistory();
    setDocumentFile (file);

    if (onLoaded)
        onLoaded();

    return true;
}

void FileLess::saveAs (std::function<void()> onDone)
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save file as...", getDocumentFile(), getFilePatterns(), true);

    KeyboardFocusReturn::launch (*fileChooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                                   | juce::FileBrowserComponent::warnAboutOverwriting,
                                 [this, onDone] (const juce::FileChooser& chooser)
                                 {
                                     onSaveAsChosen (chooser.getResult(), onDone);
                                 });
}

bool FileLess::onSaveAsChosen (const juce::File& chosen, std::function<void()> onDone)
{
    if (chosen == juce::File())
        return false;

    // A target that cannot be created never becomes the current document file.
    auto creatable = chosen.existsAsFile() || chosen.create().wasOk();

    if (! creatable || ! chosen.hasWriteAccess())
    {
        showMessage ("Something went wrong...", "I couldn't create " + chosen.getFullPathName()
                                                    + ". Your document stays in " + documentFile.getFileName() + ".");
        return false;
    }

    setDocumentFile (chosen);
    markChanged();

    if (onDone)
        onDone();

    return true;
}

void FileLess::showMessage (const juce::String& title, const juce::String& message)
{
    DialogManager::getInstance()->showMessage (title, message, { "Ok" });
}
