/*
 * Checks that DocumentTextWriter, fed snapshots that DocumentChangeTracker takes of a ValueTree,
 * produces byte for byte the XML that writing the whole tree at once produces, minus the root's
 * first "data" child. TrackedDocument listens to its tree and forwards property, order, add and
 * remove changes to the tracker. A writer that received the earlier snapshots can rebuild the
 * whole text from kept and fresh parts. The tests cover hand-written documents, stored fixture
 * files, a long random run of edits with undo and redo, and a writer that missed a snapshot.
 */
#include <gtest/gtest.h>

#include "app/DocumentChangeTracker.h"
#include "app/DocumentTextWriter.h"

// The document's text put together from the texts of its parts, against the
// text of the whole tree written at once, while the tree changes as edits,
// undo and redo change it.
namespace
{
    juce::File mappingFixture (const juce::String& name)
    {
        // Fixtures are read from the "mapping" folder under the directory named by
        // KORV_TEST_FIXTURES_DIR.
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("mapping").getChildFile (name);
    }

    // The document file's text as the tree written whole gives it: without
    // the root's first "data" child.
    std::string wholeText (const juce::ValueTree& document)
    {
        auto xml = document.createXml();

        // Only the first "data" child is removed and deleted; a second one stays in the text, as
        // the fourth sample document checks.
        if (auto* data = xml->getChildByName ("data"))
            xml->removeChildElement (data, true);

        juce::MemoryOutputStream out;
        // Using the writer's own format means any difference comes from how the text is put
        // together, not from formatting options.
        xml->writeTo (out, DocumentTextWriter::documentFormat());
        // Built from the pointer and size, since the stream's data has no terminating null.
        return { static_cast<const char*> (out.getData()), out.getDataSize() };
    }

    std::string asText (const juce::MemoryBlock& block)
    {
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    // A document whose changes reach the tracker, as the document holder's do.
    struct TrackedDocument : juce::ValueTree::Listener
    {
        // JUCE also calls these listener methods for changes below the listened tree, so edits at
        // any depth reach the tracker.
        explicit TrackedDocument (juce::ValueTree tree) : document (tree)    { document.addListener (this); }
        ~TrackedDocument() override                                          { document.removeListener (this); }

        std::string snapshotText()
        {
            // The "data" name tells the tracker which root child to leave out, matching what
            // wholeText() removes.
            return asText (writer.write (tracker.takeSnapshot (document, "data")));
        }

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override  { tracker.treeChanged (document, tree); }
        void valueTreeChildOrderChanged (juce::ValueTree& tree, int, int) override              { tracker.treeChanged (document, tree); }
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override     { tracker.childAdded (document, parent, child); }
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override
        {
            tracker.childRemoved (document, parent, child);
        }

        juce::ValueTree document;
        DocumentChangeTracker tracker;
        DocumentTextWriter writer;
    };

    juce::ValueTree fromText (const juce::String& xml)
    {
        return juce::ValueTree::fromXml (xml);
    }
}

TEST (DocumentTextWriter, WritesWhatTheWholeTreeWrites)
{
    // Ten characters repeated nine times give a 90-character value.
    const juce::String longValue = juce::String::repeatedString ("0123456789", 9);
    // The samples are: a bare root, empty and attributed children, a "data" child first, and a
    // "data" child after others. The last adds escaped characters, a tab, line breaks and
    // non-ASCII bytes in nested attributes.
    const char* documents[] = {
        "<Korvantis version=\"1.5.3\"/>",
        "<Korvantis version=\"1.5.3\"><looks/><state a=\"1\"/></Korvantis>",
        "<Korvantis version=\"1.5.3\"><data x=\"1\"><v/></data><looks><Look name=\"A\"/></looks></Korvantis>",
        "<Korvantis version=\"1.5.3\"><looks><Look name=\"A\"/></looks><data x=\"1\"/><data y=\"2\"><v/></data></Korvantis>",
        "<Korvantis version=\"1.5.3\" other=\"&lt;&amp;&quot;&#10;&#13;\xc3\xa9\">"
            "<arenaScreens n=\"a&#9;b\"><screen name=\"S &amp; T\"><slice><shape path=\"m 0 0 l 1 1\"><transform t=\"1,0,0\"/></shape></slice></screen>"
            "<screen/></arenaScreens><bgImage/></Korvantis>",
    };

    for (auto* text : documents)
    {
        auto document = fromText (text);
        TrackedDocument tracked (document);
        EXPECT_EQ (tracked.snapshotText(), wholeText (document)) << text;
    }

    // Attributes long enough to be wrapped onto further lines, at every depth.
    auto document = fromText ("<Korvantis version=\"1.5.3\"><looks/></Korvantis>");
    auto looks = document.getChildWithName ("looks");

    // The same four long attributes go on the root and on looks, so wrapping is tried at two
    // depths here and two more below.
    for (auto* tree : { &document, &looks })
        for (int i = 0; i < 4; ++i)
            tree->setProperty ("attribute" + juce::String (i), longValue, nullptr);

    juce::ValueTree look ("Look"), focal ("focal");

    for (int i = 0; i < 6; ++i)
    {
        // substring (i * 7) gives Look values of 90 down to 55 characters, and i * 11 gives focal
        // values of 90, 79, 68, 57, 46 and 35.
        look.setProperty ("p" + juce::String (i), longValue.substring (i * 7), nullptr);
        focal.setProperty ("q" + juce::String (i), longValue.substring (i * 11), nullptr);
    }

    look.appendChild (focal, nullptr);
    looks.appendChild (look, nullptr);

    TrackedDocument tracked (document);
    EXPECT_EQ (tracked.snapshotText(), wholeText (document));
}

TEST (DocumentTextWriter, WritesTheFixtureDocumentsAsTheyAreStored)
{
    for (auto* name : { "scaled.korv", "focals.korv", "inputs.korv" })
    {
        auto stored = mappingFixture (name);
        // The tree is parsed from the same file whose raw bytes are compared below, so the writer
        // must reproduce the stored text exactly.
        auto document = juce::ValueTree::fromXml (*juce::parseXML (stored));
        TrackedDocument tracked (document);

        juce::MemoryBlock bytes;
        stored.loadFileAsData (bytes);
        EXPECT_EQ (tracked.snapshotText(), asText (bytes)) << name;
        // Nothing changed since the first snapshot, so this text comes only from parts the writer
        // kept.
        EXPECT_EQ (tracked.snapshotText(), asText (bytes)) << name << ", again from the kept parts";
    }
}

// Whatever changes between two snapshots, at whatever depth, the text put
// together from kept and fresh parts is the whole tree's text.
TEST (DocumentTextWriter, FollowsEveryKindOfChangeAcrossSnapshots)
{
    auto document = juce::ValueTree::fromXml (*juce::parseXML (mappingFixture ("focals.korv")));
    // Appending a "data" child lets random edits also reach a tree named like the part the
    // snapshot is told to skip.
    document.appendChild (juce::ValueTree ("data"), nullptr);
    TrackedDocument tracked (document);
    juce::UndoManager undo;
    // A fixed seed makes the 400 steps the same on every run, so a failing step number can be
    // replayed.
    juce::Random random (13);

    auto anyTree = [&] (int maxDepth)
    {
        auto tree = document;

        // Each level picks a child first and only then stops with chance one in four, so a tree
        // with children returns itself a quarter of the time.
        for (int depth = 0; depth < maxDepth && tree.getNumChildren() > 0; ++depth)
        {
            auto next = tree.getChild (random.nextInt (tree.getNumChildren()));

            if (random.nextInt (4) == 0)
                break;

            tree = next;
        }

        return tree;
    };

    const char* kinds[] = { "property", "remove property", "add child", "remove child", "move child",
                            "replace content", "undo", "redo", "several" };

    for (int step = 0; step < 400; ++step)
    {
        // nextInt (8) picks cases 0 to 7; "several" in kinds is reached only through the branch
        // below.
        auto kind = random.nextInt (8);
        undo.beginNewTransaction();

        auto change = [&] (int k)
        {
            auto tree = anyTree (4);

            switch (k)
            {
                case 0: tree.setProperty ("p" + juce::String (random.nextInt (3)), random.nextInt (1000), &undo); break;
                case 1: if (tree.getNumProperties() > 0) tree.removeProperty (tree.getPropertyName (0), &undo); break;
                // The index may equal the child count, so new children are also appended at the
                // end.
                case 2: tree.addChild (juce::ValueTree ("added").setProperty ("n", step, nullptr),
                                       random.nextInt (tree.getNumChildren() + 1), &undo); break;
                case 3: if (tree.getNumChildren() > 0) tree.removeChild (random.nextInt (tree.getNumChildren()), &undo); break;
                case 4: if (tree.getNumChildren() > 1) tree.moveChild (0, tree.getNumChildren() - 1, &undo); break;
                // Skipped for the root. The source is a deep copy, so it can even be an ancestor
                // of the tree it replaces.
                case 5: if (tree.getParent().isValid())
                            tree.copyPropertiesAndChildrenFrom (anyTree (3).createCopy(), &undo);
                        break;
                // Undo and redo change the tree through the same listener calls, so the tracker
                // sees them as ordinary edits.
                case 6: undo.undo(); break;
                case 7: undo.redo(); break;
                default: break;
            }
        };

        // About one step in five makes four changes before the next snapshot, so changes must add
        // up between saves.
        if (random.nextInt (5) == 0)
        {
            // Several changes between two saves.
            for (int i = 0; i < 4; ++i)
                change (random.nextInt (8));

            kind = 8;
        }
        else
        {
            change (kind);
        }

        // A snapshot follows every step, so each step's text relies on parts kept from all earlier
        // ones.
        ASSERT_EQ (tracked.snapshotText(), wholeText (document)) << "step " << step << ": " << kinds[kind];
    }
}

TEST (DocumentTextWriter, ASnapshotNamingAPartNeverReceivedGivesNoText)
{
    auto document = fromText ("<Korvantis version=\"1.5.3\"><looks><Look name=\"A\"/></looks></Korvantis>");
    TrackedDocument tracked (document);
    // Only tracked's own writer receives this first snapshot.
    tracked.snapshotText();

    // A writer that missed the first snapshot cannot know the Look.
    DocumentTextWriter other;
    // other never received the Look, so it returns an empty block rather than partial text.
    EXPECT_EQ (other.write (tracked.tracker.takeSnapshot (document, "data")).getSize(), 0u);

    // Forgetting everything makes the next snapshot whole again.
    tracked.tracker.forgetEverything();
    // After forgetEverything() the snapshot carries every part, so even the writer that missed the
    // first one rebuilds the full text.
    EXPECT_EQ (asText (other.write (tracked.tracker.takeSnapshot (document, "data"))), wholeText (document));
}
