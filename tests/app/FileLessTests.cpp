/*
 * Tests for FileLess, which holds one document tree. At start it reads the last used file. It
 * autosaves changes after a countdown, loads, creates and saves documents under new names, and
 * writes a "data" child to a separate mapping file. RecordingFileLess logs every change report,
 * save report and message title, so tests can pump the message loop until a save lands and then
 * check timing and outcomes. Each test drives the holder through setChild, setListChild,
 * markChanged, timerCallback and the load calls. It then inspects the files on disk, the
 * preferences and the shared undo history.
 */
#include <gtest/gtest.h>

#include "app/FileLess.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"
#include "support/HostileFiles.h"
#include "support/ScopedFileSizeLimit.h"
#include "tests/support/MessageLoop.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Passes "1.1.0" as the version argument; in the tests below, files older than it are refused.
    // It also passes an optional tree read beforehand, and hooks savedCallback so every report is
    // kept in order.
    struct RecordingFileLess : FileLess
    {
        explicit RecordingFileLess (std::optional<ReadDocument> alreadyRead = std::nullopt)
            : FileLess ("1.1.0", std::move (alreadyRead))
        {
            // Each report adds "1" (saved) or "0" (changed) to savedLog and a timestamp to savedAt
            // or changedAt. So "01" means one change followed by one successful save, and a failed
            // save adds another "0".
            savedCallback = [this] (bool s)
            {
                savedLog.add (s ? "1" : "0");
                (s ? savedAt : changedAt).add (juce::Time::getMillisecondCounter());
            };
        }

        // Only titles are kept; tests compare them with expected titles or check that none were
        // shown.
        void showMessage (const juce::String& title, const juce::String&) override  { messages.add (title); }

        // Runs the message loop until the autosave has reported the last change saved.
        bool waitForAutosave()
        {
            // A change reported after the last save appends a "0", which keeps the loop pumping
            // until that change is saved as well.
            return MessageLoop::pumpUntil ([this] { return savedLog.joinIntoString ("").endsWith ("1"); });
        }

        // messages collects shown titles in order; savedLog is the "0"/"1" sequence of reports.
        juce::StringArray messages, savedLog;

        // When each change and each save was reported (milliseconds).
        juce::Array<juce::uint32> changedAt, savedAt;
    };

    // untitled(1) is the plain name and untitled(2) appends " 2", matching the names
    // makeUntitledFile is expected to pick.
    juce::File untitled (int n = 1)
    {
        auto name = juce::String ("Untitled Korvantis Document") + (n == 1 ? "" : " " + juce::String (n));
        return getDocumentsFolder().getChildFile (name + ".korv");
    }

    // Destination of the "data" child, written as a binary ValueTree stream rather than XML.
    juce::File mappingFile()  { return getDocumentsFolder().getChildFile ("preferences/verts.dat"); }

    // Returns the permission bits, with setuid, setgid and sticky kept by the 07777 mask, or 0
    // when stat fails. A missing file therefore never matches a real mode such as 0600.
    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    // True when chmod succeeds, so callers can ASSERT on it.
    bool setMode (const juce::File& file, mode_t mode)
    {
        return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
    }

    // Creates missing parent folders first, so names such as "shows/real.korv" work; the returned
    // file is then stored as last used or loaded.
    juce::File writeDocument (const juce::String& name, const juce::String& xml)
    {
        auto file = getDocumentsFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (xml);
        return file;
    }

    // The documents folder is emptied before and after each test, so documents and the mapping
    // file from one test never reach the next.
    class FileLessTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { getDocumentsFolder().deleteRecursively(); }
        void TearDown() override { getDocumentsFolder().deleteRecursively(); }
    };
}

// With nothing stored, the holder makes an empty document of version "1.5.3", not the "1.1.0" it
// was given. It creates a zero-byte untitled file, records it as last used and counts as saved.
TEST_F (FileLessTest, FirstStartMakesAnEmptyUntitledDocument)
{
    RecordingFileLess holder;

    EXPECT_TRUE (holder.document.hasType ("Korvantis"));
    EXPECT_EQ (holder.document["version"].toString(), "1.5.3");
    EXPECT_EQ (holder.document.getNumChildren(), 0);
    EXPECT_TRUE (untitled().existsAsFile());
    EXPECT_EQ (untitled().getSize(), 0);
    EXPECT_EQ (holder.getLastUsedFile(), untitled());
    EXPECT_TRUE (holder.saved);
}

// makeUntitledFile returns the first untitled name whose file is empty or missing; any content,
// even a single "x", makes it skip that name. Trace: an empty folder gives 1 twice; content in 1
// gives 2; content in 2 gives 3; file 1 keeps its text throughout.
TEST_F (FileLessTest, UntitledFilesReuseEmptyOnesAndNeverOverwriteContent)
{
    auto folder = getDocumentsFolder();
    EXPECT_EQ (FileLess::makeUntitledFile (folder), untitled());
    EXPECT_EQ (FileLess::makeUntitledFile (folder), untitled());

    untitled().replaceWithText ("<Korvantis/>");
    EXPECT_EQ (FileLess::makeUntitledFile (folder), untitled (2));
    untitled (2).replaceWithText ("x");
    EXPECT_EQ (FileLess::makeUntitledFile (folder), untitled (3));
    EXPECT_EQ (untitled().loadFileAsString(), "<Korvantis/>");
}

// Four files are refused at startup: one with no version, one at "1.0.9" below "1.1.0", one with
// another root type, and one that isn't XML. Each time the holder falls back to an untitled
// document, shows no message and leaves the file's bytes as they were.
TEST_F (FileLessTest, StartupRefusesUnreadableLastUsedFilesSilently)
{
    for (auto xml : { "<Korvantis/>", "<Korvantis version=\"1.0.9\"/>", "<Other version=\"1.5.3\"/>", "not xml" })
    {
        auto old = writeDocument ("old.korv", xml);
        // A temporary PreferencesHandler stores the path that the holder's constructor then reads.
        PreferencesHandler().setLastUsedFile (old.getFullPathName());

        RecordingFileLess holder;
        EXPECT_EQ (holder.getDocumentFile().getFileName(), untitled().getFileName()) << xml;
        EXPECT_TRUE (holder.messages.isEmpty());
        EXPECT_EQ (old.loadFileAsString(), xml);
    }
}

// The cases hold duplicate attributes, an entity, a numeric character reference, text between
// elements, "base64:"-prefixed attributes and a lowercase root at "1.1.0". Whatever the parser
// makes of each, the holder's tree must be equivalent to it.
TEST_F (FileLessTest, StartupReadsTheLastUsedDocumentAsTheParserReadsIt)
{
    for (auto xml : { "<Korvantis version=\"1.5.3\"><looks><look name=\"L &amp; M\" base64:data=\"3.AAEC\"/>"
                      "<look name=\"N\" name=\"O\"/></looks>text<state x=\"&#x1F600;\"/></Korvantis>",
                      "<korvantis version=\"1.1.0\"><looks/></korvantis>",
                      "<Korvantis version=\"1.5.3\" version=\"1.0.0\" base64:x=\"not base64\"/>" })
    {
        auto old = writeDocument ("old.korv", xml);
        PreferencesHandler().setLastUsedFile (old.getFullPathName());

        RecordingFileLess holder;
        // The holder may write its own version, so only that property is copied across before the
        // trees are compared.
        auto expected = juce::ValueTree::fromXml (*juce::parseXML (juce::String (xml)));
        expected.setProperty ("version", holder.document["version"], nullptr);

        EXPECT_EQ (holder.getDocumentFile(), old) << xml;
        EXPECT_TRUE (holder.document.isEquivalentTo (expected)) << xml << "\n" << holder.document.toXmlString();
    }
}

TEST_F (FileLessTest, ADocumentReadBeforehandIsOpenedOnlyWhenItIsTheLastUsedOne)
{
    auto old = writeDocument ("old.korv", "<Korvantis version=\"1.5.3\"><looks/></Korvantis>");
    PreferencesHandler().setLastUsedFile (old.getFullPathName());

    // Read as the holder reads it, and only when it is a document.
    auto read = FileLess::readDocument (old, "1.1.0");
    // With "1.1.0" the "1.5.3" file is returned with its children. With "1.6.0" the same file is
    // refused, and a file with another root type is refused too; refusal shows as an invalid tree.
    EXPECT_TRUE (read.tree.hasType ("Korvantis"));
    EXPECT_TRUE (read.tree.getChildWithName ("looks").isValid());
    EXPECT_FALSE (FileLess::readDocument (old, "1.6.0").tree.isValid());
    EXPECT_FALSE (FileLess::readDocument (writeDocument ("other.xml", "<Other version=\"1.5.3\"/>"), "1.1.0").tree.isValid());

    // The tree read beforehand is the one opened: the file is not read again.
    juce::ValueTree marked ("Korvantis");
    // marked exists only in memory, so finding "readBefore" in the holder's document proves the
    // file was not parsed again.
    marked.setProperty ("readBefore", true, nullptr);
    {
        RecordingFileLess holder (FileLess::ReadDocument { old, marked });
        EXPECT_EQ (holder.getDocumentFile(), old);
        EXPECT_TRUE ((bool) holder.document["readBefore"]);
    }

    // Read from another file than the last used one: ignored.
    {
        // The path doesn't match the last used file, so the holder reads old itself, as the
        // present looks child and the missing marker show.
        RecordingFileLess holder (FileLess::ReadDocument { getDocumentsFolder().getChildFile ("elsewhere.korv"), marked });
        EXPECT_EQ (holder.getDocumentFile(), old);
        EXPECT_FALSE (holder.document.hasProperty ("readBefore"));
        EXPECT_TRUE (holder.document.getChildWithName ("looks").isValid());
    }

    // The last used file could not be read as a document: an untitled one,
    // without a second attempt at the file.
    {
        // An invalid tree paired with the last used path counts as a failed read, and the holder
        // falls back without a message.
        RecordingFileLess holder (FileLess::ReadDocument { old, {} });
        EXPECT_EQ (holder.getDocumentFile().getFileName(), untitled().getFileName());
        EXPECT_TRUE (holder.messages.isEmpty());
    }
}

// Checks the autosave timing, that the "data" child goes to the mapping file, and that the
// document text keeps "looks" but not "data".
TEST_F (FileLessTest, AutosaveWritesMappingFileThenDocumentWithoutData)
{
    RecordingFileLess holder;
    holder.setChild (juce::ValueTree ("looks").setProperty ("n", 1, nullptr));
    holder.setChild (juce::ValueTree ("data").setProperty ("verts", "1,2", nullptr));

    // A second change half a second later restarts the one-second countdown:
    // no save comes sooner than about a second after the change before it.
    // A busy machine may make the save late, never early; the framework's
    // timer thread may count a restarted countdown from its last tick, up to
    // a tenth of a second before the change, hence the margin.
    holder.markChanged();
    // Half a second of message handling, so the second markChanged lands in the middle of the
    // countdown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    holder.markChanged();
    ASSERT_TRUE (holder.waitForAutosave());

    // For each save, the latest change reported at or before it must be at least 750 ms earlier.
    // Example: changes at 0 and 500 with a save at 1520 leave a gap of 1020 and pass; a save at
    // 1200 would leave 700 and fail.
    for (int i = 0; i < holder.savedAt.size(); ++i)
    {
        juce::uint32 lastChange = 0;

        for (auto changed : holder.changedAt)
            if (changed <= holder.savedAt[i])
                lastChange = changed;

        EXPECT_GE (holder.savedAt[i] - lastChange, 750u) << "save " << i << " of " << holder.savedLog.joinIntoString ("");
    }

    auto text = holder.getDocumentFile().loadFileAsString();
    // The root carries the current version "1.5.3", and lines end in CRLF.
    EXPECT_TRUE (text.startsWith ("<Korvantis version=\"1.5.3\">\r\n"));
    EXPECT_FALSE (text.contains ("<data"));
    EXPECT_TRUE (text.contains ("<looks n=\"1\"/>"));

    // The mapping file is read back as a binary ValueTree stream, and its root holds the "data"
    // properties.
    juce::FileInputStream in (mappingFile());
    auto data = juce::ValueTree::readFromStream (in);
    EXPECT_EQ (data["verts"].toString(), "1,2");
}

// With no "data" child in the document, autosave leaves the mapping file untouched, so its
// "previous" text survives.
TEST_F (FileLessTest, AutosaveWithoutDataLeavesTheMappingFileAlone)
{
    RecordingFileLess holder;
    mappingFile().replaceWithText ("previous");
    holder.markChanged();
    ASSERT_TRUE (holder.waitForAutosave());
    EXPECT_EQ (mappingFile().loadFileAsString(), "previous");
}

// After the untitled file is deleted under the holder, the next autosave recreates it at the same
// path instead of moving to a new untitled name. "01" shows one change and one successful save.
TEST_F (FileLessTest, DeletedDocumentFileIsWrittenAgainAtItsPath)
{
    RecordingFileLess holder;
    auto file = holder.getDocumentFile();
    file.deleteFile();

    holder.setChild (juce::ValueTree ("looks"));
    holder.markChanged();
    ASSERT_TRUE (holder.waitForAutosave());

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("<looks/>"));
    EXPECT_EQ (holder.savedLog.joinIntoString (""), "01");
}

// setChild updates an existing child of the same type in place, so references held elsewhere stay
// valid, and inside one transaction the update undoes in a single step.
TEST_F (FileLessTest, SetChildKeepsTheChildObjectAndUndoesInOneStep)
{
    RecordingFileLess holder;
    holder.setChild (juce::ValueTree ("looks").setProperty ("v", 1, nullptr));
    auto child = holder.document.getChildWithName ("looks");

    FileLess::getUndoManager().beginNewTransaction ("Edit");
    holder.setChild (juce::ValueTree ("looks").setProperty ("v", 2, nullptr));
    EXPECT_EQ (holder.document.getChildWithName ("looks"), child);
    EXPECT_EQ ((int) child["v"], 2);

    FileLess::getUndoManager().undo();
    EXPECT_EQ ((int) child["v"], 1);

    // An invalid tree is ignored: the document still holds its one child.
    holder.setChild (juce::ValueTree());
    EXPECT_EQ (holder.document.getNumChildren(), 1);
}

// A setChild that would serialise to the same text as the stored child is invisible to the undo
// manager. No step is added, and a redo step left by an earlier undo stays available.
TEST_F (FileLessTest, ASetChildThatLeavesTheTextAsItIsRecordsNothingAndKeepsTheRedoSteps)
{
    struct Content { juce::var width, scale, offset; bool reordered = false, extraChild = false; };

    // Builds a "looks" tree with one Look. reordered swaps the order in which x and scale are set;
    // extraChild appends an empty Look.
    auto looks = [] (const Content& c)
    {
        juce::ValueTree look ("Look");
        look.setProperty (c.reordered ? "scale" : "x", c.reordered ? c.scale : c.width, nullptr);
        look.setProperty (c.reordered ? "x" : "scale", c.reordered ? c.width : c.scale, nullptr);
        look.setProperty ("offset", c.offset, nullptr);

        juce::ValueTree tree ("looks");
        tree.appendChild (look, nullptr);

        if (c.extraChild)
            tree.appendChild (juce::ValueTree ("Look"), nullptr);

        return tree;
    };

    // In the second case, the strings "1920", "0.5" and the text form of 1.0e-17 are what the
    // stored numbers become in a file, so they count as unchanged.
    const Content stored { 1920, 0.5, 1.0e-17 };

    struct Case { const char* what; Content content; bool changes; };

    // The framework takes values apart by less than its epsilon for equal;
    // the file does not.
    const Case cases[] = {
        { "the same tree",                         stored,                                          false },
        { "the same values as a file's text",      { "1920", "0.5", juce::var (1.0e-17).toString() }, false },
        { "a value a file shows changed",          { 1920, 0.5 + 1.0e-16, 1.0e-17 },                true },
        { "a value changed below the epsilon",     { 1920, 0.5, 2.0e-17 },                          true },
        { "the properties in another order",       { 1920, 0.5, 1.0e-17, true },                    true },
        { "a child more",                          { 1920, 0.5, 1.0e-17, false, true },             true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingFileLess holder;
        auto& undo = FileLess::getUndoManager();
        undo.clearUndoHistory();
        holder.setChild (looks (stored));

        // A step that can be redone, as after an edit and its undo.
        undo.beginNewTransaction ("Edit");
        // An edit to 1280 followed by its undo leaves one redo step, used to see whether the
        // commit discards it.
        holder.setChild (looks ({ 1280, 0.5, 1.0e-17 }));
        ASSERT_TRUE (undo.undo());
        ASSERT_TRUE (undo.canRedo());
        const auto stepsBefore = undo.getUndoDescriptions().size();

        undo.beginNewTransaction ("Commit");
        holder.setChild (looks (c.content));

        // A real change discards the redo step and adds exactly one undo step; no change leaves
        // both as they were.
        EXPECT_EQ (undo.canRedo(), ! c.changes);
        EXPECT_EQ (undo.getUndoDescriptions().size(), stepsBefore + (c.changes ? 1 : 0));

        if (c.changes)
        {
            EXPECT_TRUE (holder.document.getChildWithName ("looks").isEquivalentTo (looks (c.content)));
        }
    }
}

// A commit stores every Look again: where the new tree has children of the
// same types in the same order, only those whose text changed are copied
// over, and the others stay the same objects. Whatever the new tree, the
// document then holds it, and one undo brings back the old one.
TEST_F (FileLessTest, SetChildCopiesOnlyTheChildrenThatChanged)
{
    // Builds "looks" with property v and one child per name, each holding a "focal" child. Names
    // starting with "other" get type "Other", so a type mismatch at one position can be tested.
    auto looks = [] (juce::StringArray names, juce::var rootValue = 1)
    {
        juce::ValueTree tree ("looks");
        tree.setProperty ("v", rootValue, nullptr);

        for (auto& name : names)
        {
            auto type = name.startsWith ("other") ? "Other" : "Look";
            juce::ValueTree focal ("focal");
            focal.setProperty ("name", name + " focal", nullptr);
            juce::ValueTree look (type);
            look.setProperty ("name", name, nullptr);
            look.appendChild (focal, nullptr);
            tree.appendChild (look, nullptr);
        }

        return tree;
    };

    const auto stored = looks ({ "a", "b", "c" });

    struct Case { const char* what; juce::ValueTree replacement; juce::Array<int> keptChildren; };

    // keptChildren lists the indices that must stay the same objects. Where it is empty, only
    // equivalence is checked, for example when the child count or the list's own v changes.
    const Case cases[] = {
        { "one Look changed",                 looks ({ "a", "B", "c" }),        { 0, 2 } },
        { "every Look changed",               looks ({ "x", "y", "z" }),        {} },
        { "a Look more",                      looks ({ "a", "b", "c", "d" }),   {} },
        { "a Look fewer",                     looks ({ "a", "b" }),             {} },
        { "a child of another type",          looks ({ "a", "other", "c" }),    { 0, 2 } },
        { "the list's own property changed",  looks ({ "a", "b", "c" }, 2),     {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingFileLess holder;
        auto& undo = FileLess::getUndoManager();
        undo.clearUndoHistory();
        // Copies keep the case trees themselves out of the document, so one case can't alter the
        // table for the next.
        holder.setChild (stored.createCopy());

        auto child = holder.document.getChildWithName ("looks");
        juce::Array<juce::ValueTree> before;

        for (auto look : child)
            before.add (look);

        undo.beginNewTransaction ("Commit");
        holder.setChild (c.replacement.createCopy());

        // The document's "looks" child itself stays the same object in every case.
        EXPECT_EQ (holder.document.getChildWithName ("looks"), child);
        EXPECT_TRUE (child.isEquivalentTo (c.replacement));

        for (auto index : c.keptChildren)
            EXPECT_EQ (child.getChild (index), before[index]) << "child " << index;

        // A single undo restores the whole previous list, however many children were copied.
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (holder.document.getChildWithName ("looks").isEquivalentTo (stored));
    }
}

// A list stored item by item makes the tree of an item only when its bits
// changed, or when a change reached the document's child since it was
// stored; whatever it skips, the document ends as a store of the whole list.
TEST_F (FileLessTest, AListChildMakesTheTreesOfChangedItemsOnly)
{
    // setListChild takes a child name, an item count, a writer of each item's bytes and a maker of
    // each item's tree; made records which makers ran.
    RecordingFileLess holder;
    auto& undo = FileLess::getUndoManager();
    undo.clearUndoHistory();

    juce::StringArray items;
    juce::Array<int> made;

    auto makeTree = [&] (int i)
    {
        made.add (i);
        juce::ValueTree look ("Look");
        look.setProperty ("name", items[i], nullptr);
        return look;
    };

    // Each store opens its own transaction, so the undo in a later step undoes exactly the store
    // before it.
    auto store = [&] (juce::StringArray newItems)
    {
        items = newItems;
        made.clear();
        undo.beginNewTransaction();
        holder.setListChild ("looks", items.size(),
                             [&] (int i, juce::OutputStream& out) { out.writeString (items[i]); },
                             makeTree);
    };

    auto list = [&] { return holder.document.getChildWithName ("looks"); };

    struct Step { const char* what; std::function<void()> act; juce::Array<int> made; };
    // Trace: the first store makes all three trees; an identical second store still makes all
    // three; the third makes none. Changing item 1 makes only 1, and undoing that and storing it
    // again makes 1 again. An edit to child 2 in the document makes 2, reordering children makes
    // all three, and a longer list makes all four.
    const Step steps[] {
        { "the first store, whole",             [&] { store ({ "a", "b", "c" }); },        { 0, 1, 2 } },
        { "compared once",                      [&] { store ({ "a", "b", "c" }); },        { 0, 1, 2 } },
        { "nothing changed",                    [&] { store ({ "a", "b", "c" }); },        {} },
        { "one item changed",                   [&] { store ({ "a", "B", "c" }); },        { 1 } },
        { "its change undone",                  [&] { undo.undo(); store ({ "a", "B", "c" }); },   { 1 } },
        { "a child changed in the document",    [&]
            {
                list().getChild (2).setProperty ("name", "elsewhere", &undo);
                store ({ "a", "B", "c" });
            },                                                                             { 2 } },
        { "the children reordered",             [&] { list().moveChild (0, 2, &undo); store ({ "a", "B", "c" }); }, { 0, 1, 2 } },
        { "an item more",                       [&] { store ({ "a", "B", "c", "d" }); },   { 0, 1, 2, 3 } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (made, step.made);

        juce::ValueTree whole ("looks");

        for (int i = 0; i < items.size(); ++i)
            whole.appendChild (juce::ValueTree ("Look").setProperty ("name", items[i], nullptr), nullptr);

        // Whatever was skipped, the stored list must serialise exactly like a list built from
        // scratch.
        EXPECT_EQ (list().toXmlString(), whole.toXmlString());
    }
}

// A document opened at a start is given the model's Looks outside the
// history: whatever it held, nothing can be undone afterwards, and the first
// commit finds each item's bits as that store left them.
TEST_F (FileLessTest, AListChildStoredOutsideTheHistoryRecordsNothingAndTheNextStoreFindsItsBits)
{
    // inDocument is the list planted in the document before the first store; an empty array means
    // no list at all.
    struct Case { const char* what; juce::StringArray inDocument; };

    const Case cases[] {
        { "no list in the document",                  {} },
        { "a list of as many items, one other",       { "a", "x", "c" } },
        { "a list of another length",                 { "a" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingFileLess holder;
        auto& undo = FileLess::getUndoManager();

        if (! c.inDocument.isEmpty())
        {
            juce::ValueTree list ("looks");

            for (auto& name : c.inDocument)
                list.appendChild (juce::ValueTree ("Look").setProperty ("name", name, nullptr), nullptr);

            // Appended without an undo manager, and the history is cleared right after, so only
            // the stores below could leave anything to undo.
            holder.document.appendChild (list, nullptr);
        }

        undo.clearUndoHistory();
        const juce::StringArray items { "a", "b", "c" };
        juce::Array<int> made;

        auto store = [&] (bool undoable)
        {
            made.clear();
            undo.beginNewTransaction();
            holder.setListChild ("looks", items.size(),
                                 [&] (int i, juce::OutputStream& out) { out.writeString (items[i]); },
                                 [&] (int i)
                                 {
                                     made.add (i);
                                     return juce::ValueTree ("Look").setProperty ("name", items[i], nullptr);
                                 },
                                 undoable);
        };

        // A store with undoable set to false must leave nothing to undo and still put the full
        // list in place.
        store (false);
        EXPECT_FALSE (undo.canUndo());
        juce::ValueTree whole ("looks");

        for (auto& name : items)
            whole.appendChild (juce::ValueTree ("Look").setProperty ("name", name, nullptr), nullptr);

        EXPECT_EQ (holder.document.getChildWithName ("looks").toXmlString(), whole.toXmlString());

        // The whole list just put in place is compared once more; items
        // compared or stored one by one are not made again.
        store (true);
        // Trace: with three planted items the next store makes no tree; with no list, or a
        // one-item list, it makes all three. In every case the recorded store changes nothing, so
        // nothing can be undone.
        const auto comparedOneByOne = c.inDocument.size() == items.size();
        EXPECT_EQ (made, comparedOneByOne ? juce::Array<int>() : juce::Array<int> ({ 0, 1, 2 }));
        EXPECT_FALSE (undo.canUndo());
    }
}

// The holder is destroyed while its countdown still runs. Its destructor must write the pending
// change, both the document with its "state" child and the mapping file for the "data" child.
TEST_F (FileLessTest, DestructionWritesAPendingChange)
{
    juce::File file;
    {
        RecordingFileLess holder;
        file = holder.getDocumentFile();
        holder.setChild (juce::ValueTree ("data").setProperty ("x", 3, nullptr));
        holder.setChild (juce::ValueTree ("state"));
        holder.markChanged();
        ASSERT_TRUE (holder.isTimerRunning()) << "still waiting for its autosave";
    }
    EXPECT_TRUE (file.loadFileAsString().contains ("<state/>"));
    EXPECT_TRUE (mappingFile().existsAsFile());
}

// A lowercase root is accepted. With a duplicate version the first value counts, so "1.0.9" first
// is too old; a missing version also counts as older. Another root or non-XML text gives the load
// error. Only a success runs the callback and switches the document file.
TEST_F (FileLessTest, LoadChecksRootAndVersion)
{
    RecordingFileLess holder;

    struct Case { const char* xml; const char* message; };
    for (auto c : { Case { "<korvantis version=\"1.2.0\"/>", "" },
                    Case { "<Korvantis version=\"1.0.9\" version=\"1.5.3\"/>", "Whoops! Older version eror..." },
                    Case { "<Korvantis version=\"1.1.0\"><looks/></Korvantis>", "" },
                    Case { "<Korvantis version=\"1.0.9\"/>", "Whoops! Older version eror..." },
                    Case { "<Korvantis/>", "Whoops! Older version eror..." },
                    Case { "<Other version=\"1.5.3\"/>", "Oh no! Load error..." },
                    Case { "garbage", "Oh no! Load error..." } })
    {
        holder.messages.clear();
        auto before = holder.getDocumentFile();
        auto file = writeDocument ("doc.xml", c.xml);
        int loaded = 0;

        auto ok = holder.loadDocument (file, [&] { ++loaded; });

        EXPECT_EQ (holder.messages.joinIntoString (""), c.message) << c.xml;
        EXPECT_EQ (ok, juce::String (c.message).isEmpty());
        EXPECT_EQ (loaded, ok ? 1 : 0);
        EXPECT_EQ (holder.getDocumentFile(), ok ? file : before);
    }

    // The last case that loaded was the "1.1.0" file, and the document keeps that version; no load
    // left anything to undo.
    EXPECT_EQ (holder.document["version"].toString(), "1.1.0");
    EXPECT_FALSE (FileLess::getUndoManager().canUndo());
}

namespace
{
    // Documents the parser alone reads in part, crashes on, or blocks on.
    struct BadDocument { const char* name; juce::String xml; bool fifo = false, device = false; };

    // Truncated text, a stray character, an unknown entity and deep nesting from HostileFiles are
    // written as text. The fifo and device flags ask for a special file instead.
    std::vector<BadDocument> badDocuments()
    {
        return { { "cut after the root's attributes", "<Korvantis version=\"1.5.3\"" },
                 { "cut inside the closing tag", "<Korvantis version=\"1.5.3\"><looks><look name=\"L\"/></looks></Korvan" },
                 { "cut inside an inner closing tag", "<Korvantis version=\"1.5.3\"><looks><look name=\"L\"/></lo" },
                 { "a stray character the parser stops at", "<Korvantis version=\"1.5.3\"><looks x=1/><state/></Korvantis>" },
                 { "an unknown entity", "<Korvantis version=\"1.5.3\"><looks name=\"&nbsp;\"/></Korvantis>" },
                 { "deeply nested", HostileFiles::deeplyNested ("<Korvantis version=\"1.5.3\">") },
                 { "deeply nested behind a stray quote", HostileFiles::nestedBehindAStrayQuote ("Korvantis version=\"1.5.3\"") },
                 { "a FIFO", {}, true },
                 { "a device", {}, false, true } };
    }

    // Makes fileName a FIFO or a link to a device through HostileFiles, or writes the text; a
    // failed helper call fails the test but still returns the file.
    juce::File place (const BadDocument& bad, const juce::String& fileName)
    {
        auto file = getDocumentsFolder().getChildFile (fileName);

        if (bad.fifo)
            EXPECT_TRUE (HostileFiles::makeFifo (file));
        else if (bad.device)
            EXPECT_TRUE (HostileFiles::linkToDevZero (file));
        else
            file.replaceWithText (bad.xml);

        return file;
    }

    // Special files are never read and yield an empty string, since reading a FIFO with no writer
    // blocks and a device need not end.
    juce::String contentOf (const BadDocument& bad, const juce::File& file)
    {
        return bad.fifo || bad.device ? juce::String() : file.loadFileAsString();
    }
}

// Each bad file must fail to load with only the load error title, and must not run the callback.
// The open document, its file, the last used entry and the "marker" content must all stay.
TEST_F (FileLessTest, DamagedHostileAndNonRegularFilesAreLoadErrorsAndAreNeverWritten)
{
    RecordingFileLess holder;
    holder.setChild (juce::ValueTree ("looks").setProperty ("marker", 7, nullptr));
    auto current = holder.getDocumentFile();

    for (const auto& bad : badDocuments())
    {
        auto file = place (bad, "bad.korv");
        holder.messages.clear();
        int loaded = 0;

        EXPECT_FALSE (holder.loadDocument (file, [&] { ++loaded; })) << bad.name;

        EXPECT_EQ (holder.messages.joinIntoString ("|"), FileLess::loadErrorTitle) << bad.name;
        EXPECT_EQ (loaded, 0) << bad.name;
        EXPECT_EQ (holder.getDocumentFile(), current) << bad.name;
        EXPECT_EQ (holder.getLastUsedFile(), current) << bad.name;
        EXPECT_EQ ((int) holder.document.getChildWithName ("looks")["marker"], 7) << bad.name;

        // The next autosave goes to the document that stayed open.
        auto before = contentOf (bad, file);
        holder.markChanged();
        ASSERT_TRUE (holder.waitForAutosave()) << bad.name;
        // The bad file's content, taken before the autosave, must be the same after it, proving
        // the save went only to the open document.
        EXPECT_EQ (contentOf (bad, file), before) << bad.name;
        EXPECT_TRUE (current.loadFileAsString().contains ("marker=\"7\"")) << bad.name;
        // Removed so the next case can place another kind of file under the same name.
        file.deleteFile();
    }
}

// The same files named as last used at startup fall back silently to an empty untitled document.
// The edit made then reaches the untitled file when the holder is destroyed, never the bad file.
TEST_F (FileLessTest, ADamagedOrHostileLastUsedFileStartsAnUntitledDocumentAndStaysUntouched)
{
    for (const auto& bad : badDocuments())
    {
        auto file = place (bad, "last.korv");
        auto before = contentOf (bad, file);
        PreferencesHandler().setLastUsedFile (file.getFullPathName());
        {
            RecordingFileLess holder;
            EXPECT_EQ (holder.getDocumentFile().getFileName(), untitled().getFileName()) << bad.name;
            EXPECT_EQ (holder.document.getNumChildren(), 0) << bad.name;
            EXPECT_TRUE (holder.messages.isEmpty()) << bad.name;

            holder.setChild (juce::ValueTree ("looks"));
            holder.markChanged();
        }
        EXPECT_EQ (contentOf (bad, file), before) << bad.name;
        EXPECT_TRUE (untitled().loadFileAsString().contains ("<looks/>")) << bad.name;
        file.deleteFile();
        untitled().deleteFile();
    }
}

// newDocument first writes the pending looks into the first file. It then starts an empty "1.5.3"
// document with no undo history under untitled(2), because untitled(1) now has content.
TEST_F (FileLessTest, LoadAndNewWriteAPendingChangeIntoThePreviousFileFirst)
{
    RecordingFileLess holder;
    auto first = holder.getDocumentFile();
    holder.setChild (juce::ValueTree ("looks"));
    holder.markChanged();

    holder.newDocument();
    EXPECT_TRUE (first.loadFileAsString().contains ("<looks/>"));
    EXPECT_EQ (holder.document.getNumChildren(), 0);
    EXPECT_FALSE (FileLess::getUndoManager().canUndo());
    EXPECT_EQ (holder.getDocumentFile(), untitled (2));
    EXPECT_EQ (holder.document["version"].toString(), "1.5.3");

    // Load of another file.
    auto second = holder.getDocumentFile();
    auto other = writeDocument ("other.korv", "<Korvantis version=\"1.5.3\"><state/></Korvantis>");
    holder.setChild (juce::ValueTree ("bgImage"));
    holder.markChanged();

    // loadDocument also writes the pending bgImage into the second file before reading other,
    // accepts an empty callback, and leaves no countdown running.
    ASSERT_TRUE (holder.loadDocument (other, {}));
    EXPECT_TRUE (second.loadFileAsString().contains ("<bgImage/>"));
    EXPECT_TRUE (holder.document.getChildWithName ("state").isValid());
    EXPECT_FALSE (holder.isTimerRunning());
}

// timerCallback is called directly to start a save without waiting, and waitForSaves lets it
// finish. The second edit is still pending when the same file is reopened, so it must be written
// before the read, which then finds n=2.
TEST_F (FileLessTest, ReopeningTheCurrentDocumentRightAfterAnEditKeepsTheEdit)
{
    RecordingFileLess holder;
    auto file = holder.getDocumentFile();
    holder.setChild (juce::ValueTree ("looks").setProperty ("n", 1, nullptr));
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();

    holder.setChild (juce::ValueTree ("looks").setProperty ("n", 2, nullptr));
    holder.markChanged();
    ASSERT_TRUE (holder.loadDocument (file, {}));

    EXPECT_EQ ((int) holder.document.getChildWithName ("looks")["n"], 2);
    EXPECT_TRUE (file.loadFileAsString().contains ("n=\"2\""));
    EXPECT_FALSE (holder.isTimerRunning());

    // Nothing stale is waiting to be written back later either.
    holder.waitForSaves();
    // After the saves and every posted message are handled, no countdown is running and no late
    // write has replaced n=2 with older content.
    ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
    EXPECT_FALSE (holder.isTimerRunning());
    EXPECT_TRUE (file.loadFileAsString().contains ("n=\"2\""));
}

// An empty target is refused without running the callback. A target in a missing folder is
// created, and the holder switches to it and records it as last used. The content arrives through
// the message loop, and the old untitled file stays empty.
TEST_F (FileLessTest, SaveAsMovesTheDocumentToTheChosenFile)
{
    RecordingFileLess holder;
    auto old = holder.getDocumentFile();
    auto target = getDocumentsFolder().getChildFile ("shows/new show.korv");

    int done = 0;
    EXPECT_FALSE (holder.onSaveAsChosen ({}, [&] { ++done; }));
    EXPECT_TRUE (holder.onSaveAsChosen (target, [&] { ++done; }));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (holder.getLastUsedFile(), target);

    EXPECT_TRUE (MessageLoop::pumpUntil ([&] { return target.loadFileAsString().startsWith ("<Korvantis"); }));
    EXPECT_EQ (old.getSize(), 0);
}

// The target's parent is a plain file, so no folder can be made. The holder shows one message and
// keeps its file and last used entry.
TEST_F (FileLessTest, SaveAsToAnUncreatableTargetKeepsTheCurrentFile)
{
    RecordingFileLess holder;
    auto current = holder.getDocumentFile();
    auto blocker = getDocumentsFolder().getChildFile ("blocker");
    blocker.replaceWithText ("a file, not a folder");

    EXPECT_FALSE (holder.onSaveAsChosen (blocker.getChildFile ("show.korv"), {}));
    EXPECT_EQ (holder.messages, juce::StringArray ("Something went wrong..."));
    EXPECT_EQ (holder.getDocumentFile(), current);
    EXPECT_EQ (holder.getLastUsedFile(), current);
}

// After one successful save, a ScopedFileSizeLimit of 1024 bytes leaves no room for the
// 5000-character values. The save reports false: "0100" reads change, save, change, failed save.
// Both files keep their earlier bytes, and once the limit's scope ends the next change is saved in
// full.
TEST_F (FileLessTest, FailedWriteKeepsTheOldDocumentAndMappingFileAndReportsIt)
{
    RecordingFileLess holder;
    holder.setChild (juce::ValueTree ("looks").setProperty ("n", 1, nullptr));
    holder.setChild (juce::ValueTree ("data").setProperty ("v", 1, nullptr));
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();
    ASSERT_TRUE (holder.saved);

    auto documentBefore = holder.getDocumentFile().loadFileAsString();
    auto mappingBefore = mappingFile().loadFileAsString();

    holder.setChild (juce::ValueTree ("looks").setProperty ("n", juce::String::repeatedString ("x", 5000), nullptr));
    holder.setChild (juce::ValueTree ("data").setProperty ("v", juce::String::repeatedString ("y", 5000), nullptr));
    holder.markChanged();
    {
        // The limit lasts only for this scope, so the save is forced and awaited inside it.
        ScopedFileSizeLimit fullDisk (1024);
        holder.timerCallback();
        holder.waitForSaves();
    }

    EXPECT_FALSE (holder.saved);
    EXPECT_EQ (holder.savedLog.joinIntoString (""), "0100");
    EXPECT_EQ (holder.getDocumentFile().loadFileAsString(), documentBefore);
    EXPECT_EQ (mappingFile().loadFileAsString(), mappingBefore);

    // The next change retries and succeeds once there is room again.
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();
    EXPECT_TRUE (holder.saved);
    EXPECT_TRUE (holder.getDocumentFile().loadFileAsString().contains ("xxxxx"));
}

// 2048 bytes leaves room for the small document but not for the 5000-character data. The document
// is written, the mapping file never appears, and saved is still false.
TEST_F (FileLessTest, AFailedMappingWriteIsReportedEvenWhenTheDocumentIsWritten)
{
    RecordingFileLess holder;
    holder.setChild (juce::ValueTree ("data").setProperty ("v", juce::String::repeatedString ("y", 5000), nullptr));
    holder.markChanged();
    {
        // Room for the small document, not for the mapping data.
        ScopedFileSizeLimit fullDisk (2048);
        holder.timerCallback();
        holder.waitForSaves();
    }

    EXPECT_FALSE (holder.saved);
    EXPECT_TRUE (holder.getDocumentFile().loadFileAsString().startsWith ("<Korvantis"));
    EXPECT_FALSE (mappingFile().existsAsFile());
}

// After the file is made 0444, saves fail. saved stays false, the text keeps n=1 and the mode
// stays 0444, so the file was neither rewritten nor replaced by another file.
TEST_F (FileLessTest, AReadOnlyDocumentOrMappingFileIsNeverReplacedAndTheDocumentStaysUnsaved)
{
    auto file = writeDocument ("read only.korv", "<Korvantis version=\"1.5.3\"><looks n=\"1\"/></Korvantis>");
    RecordingFileLess holder;
    ASSERT_TRUE (holder.loadDocument (file, {}));
    ASSERT_TRUE (setMode (file, 0444));

    // Opening commits at once; neither that nor any later edit touches the file.
    holder.setChild (juce::ValueTree ("looks").setProperty ("n", 2, nullptr));
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();

    EXPECT_FALSE (holder.saved);
    EXPECT_EQ (holder.savedLog.joinIntoString (""), "00");
    EXPECT_TRUE (file.loadFileAsString().contains ("n=\"1\""));
    EXPECT_EQ (modeOf (file), 0444u);

    // The same for the mapping file the plug-ins read.
    ASSERT_TRUE (setMode (file, 0644));
    mappingFile().getParentDirectory().createDirectory();
    mappingFile().replaceWithText ("previous");
    ASSERT_TRUE (setMode (mappingFile(), 0444));
    holder.setChild (juce::ValueTree ("data").setProperty ("v", 1, nullptr));
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();

    EXPECT_FALSE (holder.saved);
    EXPECT_EQ (mappingFile().loadFileAsString(), "previous");
}

// The document is opened through a symbolic link. Autosave must write the real file, keep the link
// a link, keep the modes 0600 and 0640, and still replace the mapping text.
TEST_F (FileLessTest, AutosaveKeepsPermissionsAndWritesThroughALinkedDocument)
{
    auto real = writeDocument ("shows/real.korv", "<Korvantis version=\"1.5.3\"/>");
    ASSERT_TRUE (setMode (real, 0600));
    auto link = getDocumentsFolder().getChildFile ("linked.korv");
    // The link's target is relative, so it resolves from the link's own folder.
    ASSERT_EQ (::symlink ("shows/real.korv", link.getFullPathName().toRawUTF8()), 0);

    RecordingFileLess holder;
    ASSERT_TRUE (holder.loadDocument (link, {}));
    mappingFile().getParentDirectory().createDirectory();
    mappingFile().replaceWithText ("previous");
    ASSERT_TRUE (setMode (mappingFile(), 0640));

    holder.setChild (juce::ValueTree ("looks"));
    holder.setChild (juce::ValueTree ("data").setProperty ("v", 1, nullptr));
    holder.markChanged();
    holder.timerCallback();
    holder.waitForSaves();

    EXPECT_TRUE (holder.saved);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().contains ("<looks/>"));
    EXPECT_EQ (modeOf (real), 0600u);
    EXPECT_EQ (modeOf (mappingFile()), 0640u);
    EXPECT_NE (mappingFile().loadFileAsString(), "previous");
}

// A cleanup tool or a sync client removes the program folder, or the
// preferences in it, while a show is open. The saves make the document and
// the mapping file again; the preferences must name the show again too, or
// the next start opens a new untitled document and writes its empty mapping
// over the show's.
TEST_F (FileLessTest, AShowWhosePreferencesWereRemovedWhileOpenIsOpenedAgainAtTheNextStart)
{
    // The program folder and preferences file this test removes, or removes from, during a
    // session.
    const auto programFolder = platform::getUserDocumentsFolder().getChildFile ("Korvantis");
    const auto preferences = programFolder.getChildFile ("preferences/preferences.xml");

    // expectTheShowNamed: the next start opens the show. expectEntriesKnownBefore: the plug-ins
    // version stored at setup is still known.
    struct Case
    {
        const char* what;
        const char* showPath;       // below the Documents folder
        bool quitBeforeTheAutosave;
        std::function<void()> removal;
        bool expectTheShowNamed;
        bool expectEntriesKnownBefore;  // the installed plug-ins' version
    };

    // An ASSERT inside a lambda returns only from the lambda, but its failure still marks the test
    // as failed.
    auto removeTheFolder = [&] { ASSERT_TRUE (programFolder.deleteRecursively()); };

    const Case cases[] {
        { "the folder removed, the edit autosaved", "Korvantis/Show.korv", false, removeTheFolder, true, true },
        { "the folder removed, quitting before the autosave", "Korvantis/Show.korv", true, removeTheFolder, true, true },
        { "the folder removed, the show kept elsewhere", "Shows/Show.korv", true, removeTheFolder, true, true },
        { "the preferences alone removed", "Shows/Show.korv", false, [&] { ASSERT_TRUE (preferences.deleteFile()); }, true, true },
        // Written anew by another handler: what it wrote stays.
        { "the folder removed, then a skipped update stored", "Shows/Show.korv", false,
          [&] { removeTheFolder(); PreferencesHandler().setSkippedVersion ("9.9.9"); }, true, false },
        { "the preferences naming another show meanwhile", "Shows/Show.korv", false,
          [&] { PreferencesHandler().setLastUsedFile (writeDocument ("Other.korv", "<Korvantis version=\"1.5.3\"/>")
                                                          .getFullPathName()); }, false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both places are cleared before each case, so the show starts fresh and the preferences
        // hold only what the setup below writes.
        platform::getUserDocumentsFolder().getChildFile ("Shows").deleteRecursively();
        programFolder.deleteRecursively();

        auto show = platform::getUserDocumentsFolder().getChildFile (c.showPath);
        ASSERT_TRUE (show.getParentDirectory().createDirectory());
        ASSERT_TRUE (show.replaceWithText ("<Korvantis version=\"1.5.3\"><looks/></Korvantis>"));
        PreferencesHandler().setLastUsedFile (show.getFullPathName());
        // Stored now so the next start can show whether this entry survived the removal.
        PreferencesHandler().setPluginsVersion();

        {
            RecordingFileLess holder;
            ASSERT_EQ (holder.getDocumentFile().getFullPathName(), show.getFullPathName());

            // The removal runs after the holder has opened the show, as if it happened during a
            // session.
            c.removal();
            holder.setChild (juce::ValueTree ("looks").setProperty ("edited", 1, nullptr));
            holder.setChild (juce::ValueTree ("data").setProperty ("v", 1, nullptr));
            holder.markChanged();

            // Quitting cases destroy the holder with the change still pending, so the destructor's
            // write must name the show again too.
            if (! c.quitBeforeTheAutosave)
            {
                ASSERT_TRUE (holder.waitForAutosave());
            }
        }

        EXPECT_TRUE (show.loadFileAsString().contains ("edited=\"1\""));
        EXPECT_TRUE (mappingFile().existsAsFile());

        RecordingFileLess nextStart;

        // In every case but the last, the saves must leave the preferences naming the show. In the
        // last, another handler named Other.korv meanwhile, and that entry must stay.
        if (c.expectTheShowNamed)
        {
            EXPECT_EQ (nextStart.getDocumentFile().getFullPathName(), show.getFullPathName());
            EXPECT_TRUE (nextStart.document.getChildWithName ("looks").hasProperty ("edited"));
        }
        else
        {
            EXPECT_EQ (nextStart.getDocumentFile().getFileName(), "Other.korv");
        }

        // Where the preferences were written anew by another handler after the removal, its
        // skipped version stays and the earlier plug-ins version is not expected back.
        if (c.expectEntriesKnownBefore)
        {
            EXPECT_FALSE (nextStart.arePluginsOutdated());
        }
        else
        {
            EXPECT_TRUE (nextStart.isSkippedVersion ("9.9.9"));
        }
    }
}
