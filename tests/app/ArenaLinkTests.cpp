#include <gtest/gtest.h>

#include <map>

#include "app/KorvController.h"
#include "app/FocalCoverage.h"
#include "app/Identifiers.h"
#include "app/ProgramFolder.h"
#include "platform/SystemFolders.h"
#include "ui/toolkit/DialogManager.h"
#include "SliceTestHelpers.h"
#include "tests/support/MessageLoop.h"

using namespace sliceTests;

namespace
{
    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    juce::File arenaFolder()        { return platform::getUserDocumentsFolder().getChildFile ("Resolume Arena"); }
    juce::File advancedOutput()     { return arenaFolder().getChildFile ("Preferences/AdvancedOutput.xml"); }
    juce::File preset (const juce::String& name)
    {
        return arenaFolder().getChildFile ("Presets/Advanced Output/" + name + ".xml");
    }

    juce::StringArray describeScreens (KorvController& korv)
    {
        juce::StringArray lines;

        for (auto* screen : korv.getScreens())
            for (auto* slice : screen->slices)
                lines.add (screen->screen.name + " " + slice->getName() + " " + juce::String (slice->getUid()) + " "
                           + slice->getShape().toString() + " " + slice->getInputPath().toString() + " "
                           + slice->getOutputPath().toString());

        return lines;
    }

    // A slice that knows where it is stored is the only one written again
    // after it moves.
    void expectAMoveRewritesOnlyTheMovedSlice (KorvController& korv)
    {
        auto screensTree = korv.document.getChildWithName (Ids::arenaScreens);
        auto untouched = screensTree.getChild (0).getChild (1).createCopy();
        auto* moved = korv.getScreens()[0]->slices[0];
        auto placement = moved->getTransform();
        placement.transform = placement.transform.translated (5.0f, 0.0f);
        moved->setTransform (placement);
        korv.storeScreensInto (screensTree, nullptr);
        EXPECT_TRUE (screensTree.getChild (0).getChild (1).isEquivalentTo (untouched));
        EXPECT_TRUE (moved->isStoredIn (screensTree.getChild (0).getChild (0)));
    }

    struct Recorder : KorvController::Listener
    {
        void selectionChanged() override         { log.add ("selection"); }
        void stageItemsChanged() override        { log.add ("stageItems"); }
        void previewSettingsChanged() override   { log.add ("preview"); }
        void modelChanged() override             { log.add ("model"); }
        void documentReloaded() override         { log.add ("reloaded"); }

        juce::StringArray log;
    };

    class ArenaLinkTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            platform::getUserDocumentsFolder().deleteRecursively();
            platform::getUserDocumentsFolder().createDirectory();
            writeFile (advancedOutput(), fixture ("merge-before.xml").loadFileAsString());
            startController();
        }

        void TearDown() override
        {
            if (auto* manager = DialogManager::getInstanceWithoutCreating())
                manager->close();

            controller.reset();
            platform::getUserDocumentsFolder().deleteRecursively();
        }

        void startController()
        {
            // One controller at a time: they share the program's undo manager.
            controller.reset();
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            controller->addListener (&recorder);
            recorder.log.clear();
        }

        // Every write is stamped later than the one before, as Arena's saves
        // are, so the watcher sees each as newer.
        void writeFile (const juce::File& file, const juce::String& text)
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text));
            file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10.0 * ++writes));
        }

        void pointArenaAtPreset (const juce::String& name)
        {
            writeFile (advancedOutput(), "<XmlState presetFile=\"" + name + "\"/>");
        }

        void fireWatcher()      { controller->getSetupWatcher().timerCallback(); }

        ArenaSlice* slice (juce::int64 id) const
        {
            for (auto* screen : controller->getScreens())
                for (auto* s : screen->slices)
                    if (s->getUid() == id)
                        return s;

            return nullptr;
        }

        // Moves every slice away from Arena's place and stores the stage, as
        // a user who arranged the stage would have.
        void arrangeStage()
        {
            for (auto* screen : controller->getScreens())
                for (auto* s : screen->slices)
                {
                    auto t = s->getTransform();
                    t.transform = t.transform.translated (500.0f + (float) s->getUid(), 300.0f);
                    s->setTransform (t);
                }

            controller->storeStage();
            recorder.log.clear();
        }

        juce::String documentChild (const juce::Identifier& type) const
        {
            return controller->document.getChildWithName (type).toXmlString();
        }

        juce::Rectangle<float> placedBounds (juce::int64 id) const
        {
            auto* s = slice (id);
            return s == nullptr ? juce::Rectangle<float>()
                                : s->getShape().getBounds().transformedBy (s->getTransform().transform);
        }

        std::unique_ptr<KorvController> controller;
        Recorder recorder;
        int writes = 0;
    };
}

TEST_F (ArenaLinkTest, ChangedSetupIsMergedKeepingPlacesShiftedByHalfTheSizeChange)
{
    ASSERT_EQ (controller->getSliceCount(), 7);
    ASSERT_EQ (controller->getStageWidth(), 1000);
    arrangeStage();
    auto leftBefore = placedBounds (11);
    auto centreBefore = placedBounds (13);

    writeFile (advancedOutput(), fixture ("merge-after.xml").loadFileAsString());
    fireWatcher();

    EXPECT_EQ (controller->getStageWidth(), 1100);
    EXPECT_EQ (controller->getStageHeight(), 550);
    EXPECT_EQ (controller->getSliceCount(), 9);
    expectRectNear (placedBounds (11), leftBefore + juce::Point<float> (50, 25));
    expectRectNear (placedBounds (23), centreBefore + juce::Point<float> (50, 25));
    EXPECT_EQ (slice (28)->getTransform().transform, slice (28)->getArenaTransform().transform);

    // The merged stage is in the document, and the listeners were told.
    auto assFile = controller->document.getChildWithName (Ids::assFile);
    EXPECT_EQ ((int) assFile["x"], 1100);
    EXPECT_EQ ((int) assFile["y"], 550);
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());
    EXPECT_TRUE (recorder.log.contains ("model"));
    EXPECT_TRUE (controller->getSetupWatcher().getWatchedFiles().contains (advancedOutput()));
    EXPECT_FALSE (controller->saved);

    // Read once more, every slice keeps its place by id and nothing moves.
    auto strip = placedBounds (24);
    EXPECT_EQ (controller->onSetupFileChanged(), 9);
    expectRectNear (placedBounds (24), strip);
}

TEST_F (ArenaLinkTest, SetupOfAnotherShowOnlyUpdatesThePreview)
{
    arrangeStage();
    auto screensBefore = documentChild (Ids::arenaScreens);
    auto leftBefore = placedBounds (11);
    controller->saved = true;

    // Arena switched to a preset whose screens share no id with the stage.
    writeFile (preset ("Other Show"), fixture ("screens.xml").loadFileAsString());
    pointArenaAtPreset ("Other Show");
    fireWatcher();

    EXPECT_EQ (recorder.log, juce::StringArray ("preview"));
    EXPECT_EQ (controller->getSetupFile(), advancedOutput());
    EXPECT_EQ (controller->getSliceCount(), 7);
    EXPECT_EQ (controller->getStageWidth(), 1000);
    expectRectNear (placedBounds (11), leftBefore);
    EXPECT_EQ (documentChild (Ids::arenaScreens), screensBefore);
    EXPECT_EQ (controller->document.getChildWithName (Ids::assFile)["name"].toString(),
               advancedOutput().getFullPathName());
    EXPECT_TRUE (controller->saved);

    // The stage keeps naming its own setup through later stage edits, so the
    // other show's next save is never taken for this stage's setup.
    arrangeStage();
    EXPECT_EQ (controller->document.getChildWithName (Ids::assFile)["name"].toString(),
               advancedOutput().getFullPathName());

    writeFile (preset ("Other Show"), fixture ("screens.xml").loadFileAsString());
    pointArenaAtPreset ("Other Show");
    fireWatcher();
    EXPECT_EQ (controller->getSliceCount(), 7);
    EXPECT_EQ (recorder.log, juce::StringArray ("preview"));

    // Relinking is how the stage moves to another show.
    controller->relink();
    EXPECT_EQ (controller->getSetupFile(), preset ("Other Show"));
    EXPECT_EQ (controller->document.getChildWithName (Ids::assFile)["name"].toString(),
               preset ("Other Show").getFullPathName());
}

TEST_F (ArenaLinkTest, PresetOfTheSameShowIsMergedAndBecomesTheSetupFile)
{
    arrangeStage();
    auto rightBefore = placedBounds (12);

    writeFile (preset ("Same Show"), fixture ("merge-after.xml").loadFileAsString());
    pointArenaAtPreset ("Same Show");
    fireWatcher();

    EXPECT_EQ (controller->getSliceCount(), 9);
    expectRectNear (placedBounds (12), rightBefore + juce::Point<float> (50, 25));
    EXPECT_EQ (controller->document.getChildWithName (Ids::assFile)["name"].toString(),
               preset ("Same Show").getFullPathName());
    EXPECT_TRUE (controller->getSetupWatcher().getWatchedFiles().contains (preset ("Same Show")));
}

TEST_F (ArenaLinkTest, SetupPathsCompareByThisPlatformsRules)
{
    // Start on the preset "show"; Arena then names "Show", which on this
    // system is another file, holding another show.
    writeFile (preset ("show"), fixture ("merge-before.xml").loadFileAsString());
    pointArenaAtPreset ("show");
    startController();
    controller->relink();
    ASSERT_EQ (controller->getSetupFile(), preset ("show"));
    recorder.log.clear();

    writeFile (preset ("Show"), fixture ("screens.xml").loadFileAsString());
    pointArenaAtPreset ("Show");
    fireWatcher();

    auto sameFile = preset ("show") == preset ("Show");
    EXPECT_EQ (controller->getSliceCount(), sameFile ? 4 : 7);
    EXPECT_EQ (recorder.log, sameFile ? juce::StringArray ("model") : juce::StringArray ("preview"));
}

TEST_F (ArenaLinkTest, ParsedSetupWithoutScreensMakesANewUntitledDocument)
{
    arrangeStage();
    auto oldDocument = controller->getDocumentFile();

    writeFile (advancedOutput(), fixture ("no-screen-setup.xml").loadFileAsString());
    fireWatcher();

    EXPECT_NE (controller->getDocumentFile(), oldDocument);
    EXPECT_TRUE (controller->getDocumentFile().getFileName().startsWith ("Untitled"));
    EXPECT_EQ (controller->getScreens().size(), 0);
    EXPECT_EQ (controller->getStageWidth(), 1920);
    // Neither the import nor the Look the empty document receives can be undone.
    EXPECT_FALSE (controller->getUndoManager().canUndo());
    EXPECT_EQ (controller->getNumLooks(), 1);
    EXPECT_TRUE (recorder.log.contains ("model"));
    EXPECT_TRUE (recorder.log.contains ("reloaded")) << "the views learn of the new document";

    // The arranged document itself was written out before it was left.
    EXPECT_TRUE (oldDocument.loadFileAsString().contains ("Left"));

    // The new document and its mapping data are saved like after any edit,
    // so the plug-ins stop mapping the old show.
    EXPECT_FALSE (controller->saved);
    ASSERT_TRUE (controller->isTimerRunning());
    controller->timerCallback();
    controller->waitForSaves();
    EXPECT_TRUE (controller->saved);

    auto newText = controller->getDocumentFile().loadFileAsString();
    EXPECT_TRUE (newText.contains ("<looks>"));
    EXPECT_TRUE (newText.contains ("<assFile"));

    juce::FileInputStream in (getDocumentsFolder().getChildFile ("preferences/verts.dat"));
    ASSERT_TRUE (in.openedOk());
    auto mapping = juce::ValueTree::readFromStream (in);
    EXPECT_EQ (mapping["resolution"].toString(), "1920, 1080");
    EXPECT_EQ (mapping.getNumChildren(), 1);
    EXPECT_FALSE (controller->getUndoManager().canUndo());
}

TEST_F (ArenaLinkTest, SetupCaughtHalfWrittenLeavesTheDocumentAlone)
{
    arrangeStage();
    controller->getUndoManager().beginNewTransaction();
    auto oldDocument = controller->getDocumentFile();
    auto screensBefore = documentChild (Ids::arenaScreens);
    auto leftBefore = placedBounds (11);
    auto after = fixture ("merge-after.xml").loadFileAsString();

    for (auto text : { after.substring (0, after.length() / 2), juce::String(),
                       fixture ("malformed.xml").loadFileAsString() })
    {
        writeFile (advancedOutput(), text);
        fireWatcher();

        EXPECT_EQ (controller->getDocumentFile(), oldDocument);
        EXPECT_EQ (controller->getSliceCount(), 7);
        EXPECT_EQ (controller->getSetupFile(), advancedOutput());
        EXPECT_EQ (documentChild (Ids::arenaScreens), screensBefore);
        expectRectNear (placedBounds (11), leftBefore);
        EXPECT_TRUE (recorder.log.isEmpty());
        EXPECT_TRUE (controller->getUndoManager().canUndo());
    }

    // Once Arena has finished writing, the change comes through.
    writeFile (advancedOutput(), after);
    fireWatcher();
    EXPECT_EQ (controller->getSliceCount(), 9);
    expectRectNear (placedBounds (11), leftBefore + juce::Point<float> (50, 25));
}

TEST_F (ArenaLinkTest, RelinkReportsTheMatchesAndIsOneUndoStep)
{
    arrangeStage();
    controller->getUndoManager().beginNewTransaction();
    auto stageBefore = documentChild (Ids::arenaScreens);
    auto leftBefore = placedBounds (11);

    writeFile (advancedOutput(), fixture ("merge-after.xml").loadFileAsString());
    controller->relink();

    auto* dialog = DialogManager::getInstance()->getCurrentDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitleText(), "Stage relinked...");
    EXPECT_EQ (dialog->getMessageText(), "Relinked 7 out of 7 slices. 2 new slices created.");
    ASSERT_EQ (dialog->getNumButtons(), 1);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "OK");

    EXPECT_EQ (controller->getSliceCount(), 9);
    expectRectNear (placedBounds (11), leftBefore + juce::Point<float> (50, 25));
    EXPECT_EQ (controller->getUndoManager().getUndoDescription(), "Relink");
    EXPECT_EQ ((int) controller->document.getChildWithName (Ids::assFile)["x"], 1100);
    EXPECT_EQ (recorder.log, juce::StringArray ({ "model" }));   // the preview waits for its next update
    EXPECT_FALSE (controller->saved);

    ASSERT_TRUE (controller->undo());
    EXPECT_EQ (controller->getSliceCount(), 7);
    EXPECT_EQ (controller->getStageWidth(), 1000);
    EXPECT_EQ (documentChild (Ids::arenaScreens), stageBefore);
    expectRectNear (placedBounds (11), leftBefore);
}

TEST_F (ArenaLinkTest, RelinkWithoutArenasSetupStoresTheEmptyStageAsTheModelHasIt)
{
    arrangeStage();
    arenaFolder().deleteRecursively();

    controller->relink();

    EXPECT_EQ (DialogManager::getInstance()->getCurrentDialog()->getMessageText(), "Relinked 0 out of 7 slices.");
    EXPECT_EQ (controller->getSliceCount(), 0);
    auto assFile = controller->document.getChildWithName (Ids::assFile);
    EXPECT_EQ (assFile["name"].toString(), "");
    EXPECT_EQ ((int) assFile["x"], controller->getStageWidth());
    EXPECT_EQ ((int) assFile["y"], controller->getStageHeight());

    ASSERT_TRUE (controller->undo());
    EXPECT_EQ (controller->getSliceCount(), 7);
    EXPECT_EQ (controller->getStageWidth(), 1000);
    EXPECT_EQ (controller->getSetupFile(), advancedOutput());

    ASSERT_TRUE (controller->redo());
    EXPECT_EQ (controller->getSliceCount(), 0);
    EXPECT_EQ (controller->getSetupFile(), juce::File());
}

TEST_F (ArenaLinkTest, RelinkMessageNamesNewSlicesOnlyWhenThereAreAny)
{
    EXPECT_EQ (KorvController::relinkMessage (3, 4, 5), "Relinked 3 out of 4 slices. 2 new slices created.");
    EXPECT_EQ (KorvController::relinkMessage (4, 4, 4), "Relinked 4 out of 4 slices.");
    EXPECT_EQ (KorvController::relinkMessage (0, 4, 0), "Relinked 0 out of 4 slices.");
    EXPECT_EQ (KorvController::relinkMessage (0, 0, 12), "Relinked 0 out of 0 slices. 12 new slices created.");
}

TEST_F (ArenaLinkTest, ResetSlicesPutsSelectedSlicesBackWhereArenaHasThem)
{
    arrangeStage();
    auto rightPlaced = slice (12)->getTransform().transform;

    controller->setSelection ({ 11, 4242 }, true, true);
    recorder.log.clear();
    controller->resetSlices();

    EXPECT_EQ (slice (11)->getTransform().transform, slice (11)->getArenaTransform().transform);
    EXPECT_EQ (slice (12)->getTransform().transform, rightPlaced);
    EXPECT_EQ (controller->getUndoManager().getUndoDescription(), "Reset Slices");
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());
    EXPECT_TRUE (recorder.log.contains ("selection"));

    // Only ids that are no slices selected: nothing moves, yet the stage is stored.
    auto screensBefore = documentChild (Ids::arenaScreens);
    controller->getUndoManager().beginNewTransaction ("Something else");
    controller->setSelection ({ 4242 }, true, true);
    controller->resetSlices();
    EXPECT_EQ (controller->getUndoManager().getUndoDescription(), "Reset Slices");
    EXPECT_EQ (documentChild (Ids::arenaScreens), screensBefore);
}

TEST_F (ArenaLinkTest, MoveGestureIsStoredOnceAtItsEndAndAClickStoresNothing)
{
    arrangeStage();
    controller->getUndoManager().clearUndoHistory();
    controller->saved = true;

    controller->finishMoveStageItems();
    EXPECT_TRUE (recorder.log.isEmpty());
    EXPECT_FALSE (controller->getUndoManager().canUndo());
    EXPECT_TRUE (controller->saved);

    auto t = slice (15)->getTransform();
    t.transform = t.transform.translated (7, 0);
    slice (15)->setTransform (t);
    controller->stageItemsMoving();
    controller->stageItemsMoving();
    EXPECT_TRUE (controller->itemsMoved);
    EXPECT_FALSE (controller->getUndoManager().canUndo());

    controller->finishMoveStageItems();
    EXPECT_FALSE (controller->itemsMoved);
    EXPECT_EQ (recorder.log, juce::StringArray ({ "stageItems", "stageItems", "stageItems", "preview" }));
    EXPECT_EQ (controller->getUndoManager().getUndoDescription(), "Move Stage Items");
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());
    EXPECT_FALSE (controller->saved);

    // The end of the next gesture without steps stores nothing more.
    recorder.log.clear();
    controller->finishMoveStageItems();
    EXPECT_TRUE (recorder.log.isEmpty());
}

namespace
{
    // The slices (by id) whose trees changed under a document child.
    struct SliceChangeRecorder : juce::ValueTree::Listener
    {
        void note (juce::ValueTree tree)
        {
            while (tree.isValid() && ! tree.hasType ("slice"))
                tree = tree.getParent();

            changed.addIfNotAlreadyThere (tree.isValid() ? tree["uid"].toString() : "outside any slice");
        }

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override   { note (tree); }
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override            { note (parent); }
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override     { note (parent); }
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override             { note (parent); }

        juce::StringArray changed;
    };
}

TEST_F (ArenaLinkTest, AMoveWritesOnlyTheSlicesThatMoved)
{
    arrangeStage();

    auto move = [this] (juce::int64 id, float dx)
    {
        auto t = slice (id)->getTransform();
        t.transform = t.transform.translated (dx, 0);
        slice (id)->setTransform (t);
        controller->stageItemsMoving();
        controller->finishMoveStageItems();
    };

    auto screens = controller->document.getChildWithName (Ids::arenaScreens);
    SliceChangeRecorder recorder;
    screens.addListener (&recorder);

    auto before = documentChild (Ids::arenaScreens);
    move (15, 7);
    EXPECT_EQ (recorder.changed, juce::StringArray ("15"));
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());

    // Undo puts the slice's tree back and the reload reads it; the next move
    // of another slice writes that one alone.
    ASSERT_TRUE (controller->undo());
    EXPECT_EQ (documentChild (Ids::arenaScreens), before);
    recorder.changed.clear();
    move (12, -4);
    EXPECT_EQ (recorder.changed, juce::StringArray ("12"));
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());
    screens.removeListener (&recorder);

    // Slices read from a saved document are not written again either.
    controller->flushPendingSave (false);
    startController();
    screens = controller->document.getChildWithName (Ids::arenaScreens);
    screens.addListener (&recorder);
    recorder.changed.clear();
    move (11, 3);
    EXPECT_EQ (recorder.changed, juce::StringArray ("11"));
    EXPECT_EQ (documentChild (Ids::arenaScreens), controller->storeScreens().toXmlString());
    screens.removeListener (&recorder);
}

TEST_F (ArenaLinkTest, ScreensReadAheadOfTheLastUsedDocumentAreTakenAsTheyWouldBeRestored)
{
    // The first controller imported Arena's setup; its document is written.
    auto expected = describeScreens (*controller);
    ASSERT_FALSE (expected.isEmpty());
    auto document = controller->getDocumentFile();
    controller->markChanged();
    controller->flushPendingSave (false);
    controller.reset();

    // Read ahead from the document the controller opens: its screens are taken.
    {
        auto ahead = KorvController::readAhead (document);
        ASSERT_EQ (ahead.screens.size(), ahead.screensTree.getNumChildren());
        auto* firstScreen = ahead.screens.getFirst();

        KorvController korv (KorvController::StartupJobs::skip, std::move (ahead));
        EXPECT_EQ (korv.getScreens().getFirst(), firstScreen);
        EXPECT_EQ (describeScreens (korv), expected);

        // The slices know they are stored in the document as read.
        expectAMoveRewritesOnlyTheMovedSlice (korv);
    }

    // Read ahead from another file: the controller reads its own document
    // and restores the screens from it.
    {
        auto copy = document.getSiblingFile ("copy.korv");
        ASSERT_TRUE (document.copyFileTo (copy));
        auto ahead = KorvController::readAhead (copy);
        auto* firstScreen = ahead.screens.getFirst();

        KorvController korv (KorvController::StartupJobs::skip, std::move (ahead));
        EXPECT_EQ (korv.getDocumentFile(), document);
        EXPECT_NE (korv.getScreens().getFirst(), firstScreen);
        EXPECT_EQ (describeScreens (korv), expected);
    }
}

namespace
{
    // What every focal of every Look covers, by focal id.
    std::map<juce::int64, juce::Array<juce::int64>> coverageOf (const KorvController& korv)
    {
        std::map<juce::int64, juce::Array<juce::int64>> covered;

        for (auto* look : korv.getLooks())
            for (auto* focal : look->getFocals())
                covered[focal->getUid()] = focal->coveredIds;

        return covered;
    }
}

// With focals in the document, the worker that reads it ahead also works out
// what they cover. The controller's first run keeps those answers when the
// slices and focals are the ones they were worked out from, and works out
// again what changed when they are not.
TEST_F (ArenaLinkTest, TheCoverageWorkedOutAheadIsKeptOnlyWhereItStillHolds)
{
    auto screens = controller->getScreens();
    ASSERT_GE (screens.size(), 2);
    ASSERT_GE (screens.getFirst()->slices.size(), 2);
    auto* first = screens.getFirst()->slices[0];
    auto* second = screens.getFirst()->slices[1];
    const auto firstId = first->getUid(), secondId = second->getUid();

    // A focal around each of the two slices, one in each of two Looks, and
    // one over the whole stage; the second slice hidden, the last screen
    // folded: neither is covered.
    const juce::Point<float> toCanvas (46340.0f - (float) (controller->getStageWidth() / 2),
                                       46340.0f - (float) (controller->getStageHeight() / 2));
    auto around = [&] (const ArenaSlice& s, float margin)
    {
        return s.getShape().getBounds().transformedBy (s.getTransform().transform).expanded (margin) + toCanvas;
    };
    auto stage = juce::Rectangle<float> ((float) controller->getStageWidth(), (float) controller->getStageHeight()) + toCanvas;

    controller->getLook (0)->addFocal (FocalSlice::fromLookSize (1920, 1080, around (*first, 4.0f), 0.0f));
    controller->getLook (0)->addFocal (FocalSlice::fromLookSize (1920, 1080, stage.expanded (10.0f), 0.0f));
    controller->addLook();
    controller->getLook (1)->addFocal (FocalSlice::fromLookSize (1920, 1080, around (*second, 4.0f), 0.0f));
    controller->ItemStateController::setHidden (secondId, true);
    controller->ItemStateController::setFolded (screens.getLast()->getId(), true);
    controller->updateFocalCoverage();
    controller->commit();
    controller->flushPendingSave (false);

    const auto expected = coverageOf (*controller);
    const auto wholeStage = controller->getLook (0)->getFocals()[1]->coveredIds;
    EXPECT_TRUE (controller->getLook (0)->getFocals()[0]->coveredIds.contains (firstId));
    EXPECT_FALSE (wholeStage.contains (secondId));
    EXPECT_FALSE (wholeStage.contains (screens.getLast()->slices.getFirst()->getUid()));
    EXPECT_TRUE (controller->getLook (1)->getFocals()[0]->coveredIds.isEmpty());

    auto document = controller->getDocumentFile();
    auto copy = document.getSiblingFile ("copy.korv");
    ASSERT_TRUE (document.copyFileTo (copy));

    // Opened with what was read ahead: every answer is kept, and they are
    // those the controller had.
    {
        controller.reset();
        auto ahead = KorvController::readAhead (document);
        ASSERT_NE (ahead.coverage, nullptr);
        auto* made = ahead.coverage.get();
        const auto workedOut = made->countAnswersWorkedOut();
        EXPECT_EQ (workedOut, 3);

        KorvController korv (KorvController::StartupJobs::skip, std::move (ahead));
        ASSERT_EQ (&korv.getFocalCoverage(), made);
        EXPECT_EQ (made->countAnswersWorkedOut(), workedOut);
        EXPECT_EQ (coverageOf (korv), expected);
    }

    // The first slice moved away from its focal and saved; then opened with
    // what was read ahead from the copy, from before the move.
    startController();
    auto t = slice (firstId)->getTransform();
    t.transform = t.transform.translated (0.0f, 5000.0f);
    slice (firstId)->setTransform (t);
    controller->stageItemsMoving();
    controller->finishMoveStageItems();
    controller->flushPendingSave (false);
    const auto afterTheMove = coverageOf (*controller);
    ASSERT_NE (afterTheMove, expected);
    controller.reset();

    KorvController korv (KorvController::StartupJobs::skip, KorvController::readAhead (copy));
    EXPECT_EQ (korv.getDocumentFile(), document);
    EXPECT_EQ (coverageOf (korv), afterTheMove);
    EXPECT_FALSE (korv.getLook (0)->getFocals()[0]->coveredIds.contains (firstId));
}

TEST_F (ArenaLinkTest, OpeningADocumentAndChangingNothingWritesNeitherItNorTheMappingFile)
{
    // A saved document with Looks and a focal, so the mapping data is not empty.
    auto* slice = controller->getScreens().getFirst()->slices.getFirst();
    juce::Point<float> toCanvas (46340.0f - (float) (controller->getStageWidth() / 2),
                                 46340.0f - (float) (controller->getStageHeight() / 2));
    auto area = slice->getShape().getBounds().transformedBy (slice->getTransform().transform) + toCanvas;
    controller->getLook (0)->addFocal (FocalSlice::fromLookSize (1920, 1080, area.expanded (8.0f), 0.0f));
    controller->addLook();
    controller->updateFocalCoverage();
    controller->commit();
    controller->flushPendingSave (false);

    // Opened again once, as the program opens it: the files hold a document
    // as a start writes it.
    startController();
    controller->selectFirstLook();
    controller->flushPendingSave (false);

    auto document = controller->getDocumentFile();
    auto mapping = getDocumentsFolder().getChildFile ("preferences/verts.dat");
    ASSERT_GT (mapping.getSize(), 0);
    controller.reset();

    // Dated an hour back, so that any write shows.
    auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0);
    ASSERT_TRUE (document.setLastModificationTime (past));
    ASSERT_TRUE (mapping.setLastModificationTime (past));
    auto documentDate = document.getLastModificationTime(), mappingDate = mapping.getLastModificationTime();

    // Opened as the window opens it: the first Look is made current, which
    // commits; the autosave follows.
    struct DirtyLog : KorvController::Listener
    {
        void dirtyStateChanged (bool saved) override    { log.add (saved ? "1" : "0"); }
        juce::StringArray log;
    } dirty;

    startController();
    controller->addListener (&dirty);
    controller->selectFirstLook();
    auto saved = [&dirty] { return dirty.log.joinIntoString ("").endsWith ("01"); };
    ASSERT_TRUE (MessageLoop::pumpUntil (saved));

    EXPECT_TRUE (controller->saved);
    EXPECT_EQ (document.getLastModificationTime(), documentDate);
    EXPECT_EQ (mapping.getLastModificationTime(), mappingDate);

    // A change is written as ever.
    dirty.log.clear();
    controller->addLook();
    ASSERT_TRUE (MessageLoop::pumpUntil (saved));
    EXPECT_GT (document.getLastModificationTime(), documentDate);
    EXPECT_GT (mapping.getLastModificationTime(), mappingDate);
    EXPECT_EQ (controller->getLooks().size(), 3);
    controller->removeListener (&dirty);
}

// What the window showed is what was saved: reopened, every slice and focal
// stands exactly where it was left, to the bit, also a turned slice whose
// outline has no short decimals, and Arena's setup read again unchanged
// moves nothing and changes nothing in the document.
TEST_F (ArenaLinkTest, AReopenedShowStandsExactlyWhereItWasLeftAndAnUnchangedSetupMovesNothing)
{
    writeFile (advancedOutput(), fixture ("shapes.xml").loadFileAsString()
                                     .replace ("<screens>", "<CurrentCompositionTextureSize width=\"1000\" height=\"500\"/><screens>"));
    startController();
    ASSERT_EQ (controller->getStageWidth(), 1000);
    ASSERT_NE (slice (1), nullptr) << "the turned Diamond";

    // Slices moved by amounts six digits cannot hold, a focal placed as the
    // panel places one typed at TopLeft 10.25, -20.75 (and 13/18 of its size).
    for (auto* screen : controller->getScreens())
        for (auto* s : screen->slices)
        {
            auto t = s->getTransform();
            t.transform = t.transform.translated (0.123456f * (float) s->getUid(), 10.987654f);
            s->setTransform (t);
        }

    auto* focal = controller->getCurrentLook()->addFocal (FocalSlice::fromLookSize (1920, 1080, { 45500.3f, 45900.7f, 400.1f, 225.3f }, 0.1f));
    focal->setTransform ({ juce::AffineTransform::scale (13.0f / 18.0f).translated (46350.25f, 46319.25f), 0.0f });
    controller->storeStage();
    controller->flushPendingSave (false);

    struct Placed { juce::Path shape, input, output; Transform placement, arena; };
    auto placedNow = [this]
    {
        std::map<juce::int64, Placed> placed;

        for (auto* screen : controller->getScreens())
            for (auto* s : screen->slices)
                placed[s->getUid()] = { s->getShape(), s->getInputPath(), s->getOutputPath(), s->getTransform(), s->getArenaTransform() };

        for (auto* look : controller->getLooks())
            for (auto* f : look->getFocals())
                placed[f->getUid()] = { f->getShape(), {}, {}, f->getTransform(), {} };

        return placed;
    };

    auto expectPlacedAsBefore = [&placedNow] (const std::map<juce::int64, Placed>& before, const char* after)
    {
        auto now = placedNow();
        ASSERT_EQ (now.size(), before.size()) << after;

        for (auto& [id, was] : before)
        {
            auto& is = now[id];
            EXPECT_TRUE (is.placement.isExactly (was.placement)) << after << ", item " << id;
            EXPECT_TRUE (is.arena.isExactly (was.arena)) << after << ", item " << id;
            EXPECT_TRUE (is.shape == was.shape) << after << ", item " << id << ": " << is.shape.toString() << " was " << was.shape.toString();
            EXPECT_TRUE (is.input == was.input) << after << ", item " << id;
            EXPECT_TRUE (is.output == was.output) << after << ", item " << id;
        }
    };

    const auto left = placedNow();
    startController();
    expectPlacedAsBefore (left, "reopened");

    auto screens = documentChild (Ids::arenaScreens);
    controller->onSetupFileChanged();
    expectPlacedAsBefore (left, "the unchanged setup read again");
    EXPECT_EQ (documentChild (Ids::arenaScreens), screens);
}

TEST_F (ArenaLinkTest, AFirstStartTakesTheImportMadeAheadAsItWouldImport)
{
    // The fixture's controller imported the setup itself, on a first start.
    auto expected = describeScreens (*controller);
    ASSERT_FALSE (expected.isEmpty());
    auto expectedTree = controller->document.getChildWithName (Ids::arenaScreens).createCopy();
    auto expectedReference = controller->document.getChildWithName (Ids::assFile).createCopy();
    controller.reset();
    getDocumentsFolder().deleteRecursively();

    // Another first start, with the import made ahead: no last used document.
    auto ahead = KorvController::readAhead (juce::File());
    ASSERT_TRUE (ahead.setupInUse.has_value());
    ASSERT_EQ (ahead.screens.size(), ahead.screensTree.getNumChildren());
    auto* firstScreen = ahead.screens.getFirst();

    KorvController korv (KorvController::StartupJobs::skip, std::move (ahead));
    EXPECT_EQ (korv.getScreens().getFirst(), firstScreen);
    EXPECT_EQ (describeScreens (korv), expected);

    auto screensTree = korv.document.getChildWithName (Ids::arenaScreens);
    EXPECT_TRUE (screensTree.isEquivalentTo (expectedTree));
    EXPECT_TRUE (korv.document.getChildWithName (Ids::assFile).isEquivalentTo (expectedReference));
    EXPECT_EQ (korv.getSetupFile(), advancedOutput());
    EXPECT_FALSE (korv.getUndoManager().canUndo());

    // The slices know where they are stored.
    expectAMoveRewritesOnlyTheMovedSlice (korv);
}

TEST_F (ArenaLinkTest, AnImportMadeAheadIsLeftWhenTheLastUsedDocumentOpens)
{
    auto expected = describeScreens (*controller);
    auto document = controller->getDocumentFile();
    controller->markChanged();
    controller->flushPendingSave (false);
    controller.reset();

    // Arena's setup changed since; the document keeps its own screens.
    writeFile (advancedOutput(), fixture ("merge-after.xml").loadFileAsString());
    auto ahead = KorvController::readAhead (juce::File());
    ASSERT_TRUE (ahead.setupInUse.has_value());
    auto* importedScreen = ahead.screens.getFirst();

    KorvController korv (KorvController::StartupJobs::skip, std::move (ahead));
    EXPECT_EQ (korv.getDocumentFile(), document);
    EXPECT_NE (korv.getScreens().getFirst(), importedScreen);
    EXPECT_EQ (describeScreens (korv), expected);
}
