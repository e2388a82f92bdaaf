#include <gtest/gtest.h>

#include "app/KorvController.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"
#include "resolume/MappingDataWriter.h"

#include <algorithm>

// The mapping file written straight from the model, against mapping files
// that the tree builder wrote for the same documents, and against the tree
// builder while the model is edited.
namespace
{
    juce::File mappingFixture (const juce::String& name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("mapping").getChildFile (name);
    }

    juce::MemoryBlock treeBytes (const MappingSnapshot& snapshot)
    {
        juce::MemoryOutputStream out;
        buildMappingData (snapshot).writeToStream (out);
        return out.getMemoryBlock();
    }

    // The controller with one of the fixture documents open. The documents
    // hold a 1920 x 1080 stage with every kind of slice (turned, ellipse,
    // two subpaths, every flip, output outlines of other points), a folded
    // screen and a hidden slice:
    // - "scaled": Looks scaled to each screen, one slice moved on the stage;
    // - "focals": Perspective and Duplicated focals, turned, with every
    //   flip, mirror and extend, complete and partial covers, exclusions,
    //   a hidden focal, twins, a Look scaled to no screen, an empty Look;
    // - "inputs": a Look on an input preset with focals on its slices, and
    //   a Look whose preset is missing.
    class MappingDocumentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            getDocumentsFolder().deleteRecursively();
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

            // The input preset the "inputs" document names.
            auto setup = platform::getUserDocumentsFolder().getChildFile ("roi-source.xml");
            mappingFixture ("roi-source.xml").copyFileTo (setup);
            ASSERT_TRUE (controller->savePreset (setup).wasOk());
            controller->reloadPresets();
        }

        void TearDown() override
        {
            controller.reset();
            getDocumentsFolder().deleteRecursively();
        }

        void open (const juce::String& name)
        {
            auto document = getDocumentsFolder().getChildFile (name + ".korv");
            mappingFixture (name + ".korv").copyFileTo (document);
            controller->openDocument (document);
            ASSERT_EQ (controller->getDocumentFile(), document);
        }

        MappingSnapshot snapshot() const   { return controller->takeMappingSnapshot(); }

        juce::MemoryBlock writtenMappingFile()
        {
            controller->commit();
            controller->flushPendingSave (false);

            juce::MemoryBlock bytes;
            getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (bytes);
            return bytes;
        }

        ArenaSlice* slice (juce::int64 id) const
        {
            for (auto* screen : controller->getScreens())
                for (auto* s : screen->slices)
                    if (s->getUid() == id)
                        return s;

            return nullptr;
        }

        std::unique_ptr<KorvController> controller;
    };
}

TEST_F (MappingDocumentTest, MappingFilesKeepTheBytesTheTreeBuilderWrote)
{
    for (auto* name : { "scaled", "focals", "inputs" })
    {
        SCOPED_TRACE (name);
        open (name);

        juce::MemoryBlock stored;
        ASSERT_TRUE (mappingFixture (juce::String (name) + ".dat").loadFileAsData (stored));

        MappingDataWriter writer;
        EXPECT_TRUE (*writer.write (snapshot()) == stored);
        EXPECT_TRUE (treeBytes (snapshot()) == stored);
        EXPECT_TRUE (writtenMappingFile() == stored);
    }
}

// Every edit is followed by a write of the same writer, which keeps the Looks
// nothing changed for: the bytes must be the tree builder's all the same.
TEST_F (MappingDocumentTest, KeptLooksAreBuiltAgainOnlyWhenTheyChanged)
{
    open ("focals");
    MappingDataWriter writer;
    auto looks = controller->getNumLooks();

    auto expectWrite = [&] (const char* what, int looksBuilt)
    {
        auto now = snapshot();
        EXPECT_TRUE (*writer.write (now) == treeBytes (now)) << what;
        EXPECT_EQ (writer.getLooksBuiltByLastWrite(), looksBuilt) << what;
    };

    auto* perspective = controller->getLook (0);
    auto* duplicated = controller->getLook (1);
    auto* wallFocal = perspective->getFocals()[0];

    expectWrite ("first write", looks);
    expectWrite ("nothing changed", 0);

    perspective->setName ("Renamed");
    expectWrite ("a Look renamed", 1);

    wallFocal->flip = 3;
    expectWrite ("a focal flipped", 1);

    wallFocal->excludedIds.add (wallFocal->coveredIds.getFirst());
    expectWrite ("a slice excluded", 1);

    auto placement = wallFocal->getTransform();
    placement.transform = placement.transform.translated (3.0f, 0.0f);
    wallFocal->setTransform (placement);
    expectWrite ("a focal moved", 1);

    // Slice 203 lies under focals of three Looks: "Perspective",
    // "Duplicated" and "Nowhere".
    auto* small = slice (203);
    auto moved = small->getTransform();
    moved.transform = moved.transform.translated (0.0f, 2.0f);
    small->setTransform (moved);
    expectWrite ("a covered slice moved", 3);

    controller->ItemStateController::setHidden (wallFocal->getUid(), true);
    expectWrite ("a focal hidden", 1);

    duplicated->setResolution (640, 360);
    expectWrite ("a Look's resolution", 1);

    controller->setStageSize (1920, 1200);
    expectWrite ("the stage size", looks);

    controller->moveLook (0, 2);
    expectWrite ("Looks reordered", 0);

    controller->removeLook (controller->getLook (0));
    expectWrite ("a Look removed", 0);
}

// A write's block is kept by the save thread (to compare the next one with)
// while the writer takes the Looks that did not change from it: later
// writes leave it as it is. Two Looks of a damaged document may share an
// id: each is written as its own, whatever the order.
TEST_F (MappingDocumentTest, AWrittenBlockStaysAsItIsAndLooksSharingAnIdAreEachTheirOwn)
{
    open ("focals");
    MappingDataWriter writer;

    auto first = writer.write (snapshot());
    const auto firstBytes = *first;
    controller->getLook (0)->setName ("Renamed");
    auto second = writer.write (snapshot());
    EXPECT_TRUE (*first == firstBytes);
    EXPECT_FALSE (*second == firstBytes);
    EXPECT_TRUE (*second == treeBytes (snapshot()));

    auto shared = snapshot();
    ASSERT_GE (shared.looks.size(), (size_t) 2);
    shared.looks[1].uid = shared.looks[0].uid;
    auto reversed = shared;
    std::reverse (reversed.looks.begin(), reversed.looks.end());

    for (auto* now : { &shared, &shared, &reversed, &shared })
        EXPECT_TRUE (*writer.write (*now) == treeBytes (*now));
}

TEST_F (MappingDocumentTest, ScaledLooksFollowTheirScreensSlices)
{
    open ("scaled");
    MappingDataWriter writer;
    writer.write (snapshot());

    auto expectWrite = [&] (const char* what, int looksBuilt)
    {
        auto now = snapshot();
        EXPECT_TRUE (*writer.write (now) == treeBytes (now)) << what;
        EXPECT_EQ (writer.getLooksBuiltByLastWrite(), looksBuilt) << what;
    };

    // Scaled Looks map Arena's input and output outlines: a stage move
    // changes nothing they show.
    auto* rect = slice (101);
    auto placement = rect->getTransform();
    placement.transform = placement.transform.translated (10.0f, 0.0f);
    rect->setTransform (placement);
    expectWrite ("a slice moved on the stage", 0);

    controller->ItemStateController::setHidden (101, true);
    expectWrite ("a slice of the first screen hidden", 1);

    controller->getLook (2)->setScaler (100);
    expectWrite ("a Look scaled to another screen", 1);

    controller->getLook (2)->setScaler (12345);
    expectWrite ("a Look scaled to no screen", 1);
}

// Saves run on their own thread while edits go on: whatever was saving or
// waiting when the program quits, both files end up whole and holding the
// last edit.
TEST_F (MappingDocumentTest, ABurstOfEditsRightBeforeQuittingLeavesTheLastEditInBothFiles)
{
    open ("focals");
    auto document = controller->getDocumentFile();
    auto* look = controller->getLook (0);
    auto* small = slice (203);

    for (int edit = 1; edit <= 12; ++edit)
    {
        look->setName ("Edit " + juce::String (edit));
        controller->lookNameChanged();

        auto placement = small->getTransform();
        placement.transform = placement.transform.translated (5.0f, 0.0f);
        small->setTransform (placement);
        controller->stageItemsMoving();
        controller->finishMoveStageItems();

        // Now and then the autosave fires in the middle of the burst; the
        // last edits still wait for it when the program quits.
        if (edit % 5 == 0)
            controller->timerCallback();
    }

    auto lastPlacement = small->getTransform().transform;
    auto expectedMapping = *MappingDataWriter().write (snapshot());
    controller.reset();

    juce::MemoryBlock mapping;
    ASSERT_TRUE (getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (mapping));
    EXPECT_TRUE (mapping == expectedMapping);

    auto text = document.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("</Korvantis>\r\n"));
    EXPECT_TRUE (text.contains ("name=\"Edit 12\""));
    EXPECT_FALSE (text.contains ("name=\"Edit 11\""));

    // The document reads back whole, with the last placement.
    controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
    ASSERT_EQ (controller->getDocumentFile(), document);
    EXPECT_EQ (controller->getLook (0)->getName(), "Edit 12");
    auto readBack = slice (203)->getTransform().transform;
    EXPECT_NEAR (readBack.getTranslationX(), lastPlacement.getTranslationX(), 0.01f);
}

// An undo or a redo keeps the model objects of what it did not change. Both
// files must be byte for byte what the same steps wrote when every undo read
// the whole document afresh: undone, what the document was when opened;
// redone, what the same document read afresh writes.
TEST_F (MappingDocumentTest, UndoAndRedoWriteTheBytesOfTheDocumentReadAfresh)
{
    open ("focals");

    struct Files
    {
        juce::String document;
        juce::MemoryBlock mapping;
        bool operator== (const Files& o) const  { return document == o.document && mapping == o.mapping; }
    };

    auto written = [this]
    {
        controller->markChanged();
        controller->flushPendingSave (false);
        Files files { controller->getDocumentFile().loadFileAsString(), {} };
        getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (files.mapping);
        return files;
    };

    auto move = [this] (KorvantisSlice& item, float dx, float dy)
    {
        auto placement = item.getTransform();
        placement.transform = placement.transform.translated (dx, dy);
        item.setTransform (placement);
        controller->stageItemsMoving();
        controller->finishMoveStageItems();
    };

    const auto opened = written();
    juce::MemoryBlock stored;
    ASSERT_TRUE (mappingFixture ("focals.dat").loadFileAsData (stored));
    ASSERT_TRUE (opened.mapping == stored);

    // Edits the document holds less exactly than the model: a covered slice
    // and a focal moved by fractions; a Look renamed, and one removed.
    ASSERT_GE (controller->getNumLooks(), 3);
    move (*slice (203), 0.123456f, 2.718282f);
    move (*controller->getLook (0)->getFocals()[0], 3.141593f, -1.414214f);
    controller->getLook (1)->setName ("Renamed");
    controller->lookNameChanged();
    controller->removeLook (controller->getLook (2));

    const auto edited = written();
    ASSERT_FALSE (edited.mapping == opened.mapping);

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (controller->undo()) << i;

    EXPECT_FALSE (controller->undo()) << "nothing before the document was opened";

    EXPECT_TRUE (written() == opened) << "every edit undone";

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (controller->redo()) << i;

    // Redone, the model is what the document reads as (the edits held more
    // digits than the document does).
    const auto redone = written();
    EXPECT_EQ (redone.document, edited.document) << "every edit redone";

    auto copy = getDocumentsFolder().getChildFile ("edited.korv");
    ASSERT_TRUE (controller->getDocumentFile().copyFileTo (copy));
    controller->openDocument (copy);
    ASSERT_EQ (controller->getDocumentFile(), copy);
    auto afresh = written();
    EXPECT_TRUE (afresh.mapping == redone.mapping);
    EXPECT_EQ (afresh.document, redone.document);
}
