/*
 * These tests cover the KorvController document model: how it loads the document tree, commits
 * edits as named undo steps, undoes and redoes them, and saves. SetUp places a copy of a fixture's
 * screens.xml where AdvancedOutput.xml is read, then constructs the controller, which imports its
 * screens from there. The controller is constructed with StartupJobs::skip. The Recorder listener
 * is attached after construction and its log is cleared, so only notifications caused by a test
 * are counted. Each test acts through the controller and then checks the document ValueTree, the
 * step names of the FileLess undo manager, the listener log, or the files written when
 * timerCallback is followed by waitForSaves.
 */
#include <gtest/gtest.h>

#include "app/KorvController.h"
#include "app/Identifiers.h"
#include "app/ProgramFolder.h"
#include "resolume/MappingDataBuilder.h"
#include "platform/SystemFolders.h"
#include "ui/toolkit/DialogManager.h"

// Loading the model from the document, committing edits and undoing them,
// with the controller's selection, item-state and Look operations.
namespace
{
    juce::File fixture (const char* name)
    {
        // The fixtures are read from the arena subfolder of KORV_TEST_FIXTURES_DIR, whose path is
        // fixed when the test build is configured.
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    juce::File advancedOutput()
    {
        // The AdvancedOutput.xml file under the user documents folder, where SetUp and restartWith
        // write the Arena setup before a controller is constructed.
        return platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    }

    struct Recorder : KorvController::Listener
    {
        // One log entry is made per notification. focalsChanged logs "focals+" when refresh is
        // true and "focals" otherwise, so both kinds can be counted apart.
        void selectionChanged() override                  { log.add ("selection"); }
        void currentLookChanged() override                { log.add ("look"); }
        void focalsChanged (Look*, bool refresh) override { log.add (refresh ? "focals+" : "focals"); }
        void modelChanged() override                      { log.add ("model"); }
        void documentReloaded() override                  { log.add ("reloaded"); }

        int count (const juce::String& entry) const
        {
            // Counts the entries that match exactly, which lets a test check that a notification
            // fired once and not more.
            int n = 0;
            for (auto& e : log)
                n += e == entry ? 1 : 0;
            return n;
        }

        juce::StringArray log;
    };

    class DocumentModelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The documents folder is wiped first, so no document, setup or mapping file from an
            // earlier test reaches this controller.
            platform::getUserDocumentsFolder().deleteRecursively();
            advancedOutput().getParentDirectory().createDirectory();
            // The setup must be on disk before the controller is constructed. The first test finds
            // screens and a 2560 wide stage right after SetUp, which shows that construction
            // imports it.
            advancedOutput().replaceWithText (fixture ("screens.xml").loadFileAsString());
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            controller->addListener (&recorder);
            // Cleared so that notifications sent while the listener was being attached are not
            // counted by any test.
            recorder.log.clear();
        }

        void TearDown() override
        {
            // The manager is closed only if one exists, so TearDown never creates one.
            if (auto* manager = DialogManager::getInstanceWithoutCreating())
                manager->close();

            controller.reset();
            platform::getUserDocumentsFolder().deleteRecursively();
        }

        // Starts the controller again on a machine where Arena's setup is
        // as given: its own file, none at all, or a preset that is missing.
        enum class ArenaSetup { present, absent, missingPreset };

        void restartWith (ArenaSetup setup)
        {
            controller.reset();
            // Two levels up from AdvancedOutput.xml, the whole folder above Preferences is
            // removed, so the absent case leaves no trace of the setup.
            auto arena = advancedOutput().getParentDirectory().getParentDirectory();
            arena.deleteRecursively();
            getDocumentsFolder().deleteRecursively();

            // The present case writes the fixture again. The missing preset case writes an
            // XmlState that names a preset file "Gone", which is never written.
            if (setup != ArenaSetup::absent)
            {
                advancedOutput().getParentDirectory().createDirectory();
                advancedOutput().replaceWithText (setup == ArenaSetup::present ? fixture ("screens.xml").loadFileAsString()
                                                                              : "<XmlState presetFile=\"Gone\"/>");
            }

            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            controller->addListener (&recorder);
            recorder.log.clear();
        }

        static const char* describe (ArenaSetup setup)
        {
            // Readable labels for SCOPED_TRACE, so a failure inside a loop names the setup it ran
            // under.
            return setup == ArenaSetup::present ? "Arena's setup" : setup == ArenaSetup::absent ? "no Arena" : "a missing preset";
        }

        juce::StringArray childTypes() const
        {
            juce::StringArray types;
            // Iterating the document yields its children in order, so tests can check both which
            // child types are present and their sequence.
            for (auto child : controller->document)
                types.add (child.getType().toString());
            return types;
        }

        juce::UndoManager& undoManager()   { return FileLess::getUndoManager(); }

        // This only works when the setup imported at least one screen with a slice, which is the
        // present setup from SetUp.
        juce::int64 firstSliceId() const   { return controller->getScreens()[0]->slices[0]->getUid(); }

        std::unique_ptr<KorvController> controller;
        Recorder recorder;
    };
}

TEST_F (DocumentModelTest, NewDocumentGetsEveryChildOneLookAndArenasScreensAndTheImportCannotBeUndone)
{
    // A new document has these six children in this order.
    EXPECT_EQ (childTypes(), juce::StringArray ({ "assFile", "arenaScreens", "looks", "state", "data", "bgImage" }));
    EXPECT_EQ (controller->getNumLooks(), 1);
    EXPECT_GT (controller->getScreens().size(), 0);
    EXPECT_EQ (controller->getStageWidth(), 2560);

    // Only the new Look can be undone, never the import.
    while (controller->undo()) {}
    // After every step is undone, the imported screens are still in the document and in the model,
    // and one Look remains.
    EXPECT_GT (controller->document.getChildWithName (Ids::arenaScreens).getNumChildren(), 0);
    EXPECT_GT (controller->getScreens().size(), 0);
    EXPECT_EQ (controller->getNumLooks(), 1);
}

TEST_F (DocumentModelTest, StageSizeDecidesBetweenTheDocumentsScreensAndAFreshImport)
{
    // A deep copy of the imported screens, so they can be put back after being emptied.
    auto stageTree = controller->document.getChildWithName (Ids::arenaScreens).createCopy();
    auto screensFromArena = controller->getScreens().size();

    // Width 1 and height 0 is a stage: the document's (now empty) screens are used.
    controller->document.getChildWithName (Ids::assFile).setProperty ("x", 1, nullptr).setProperty ("y", 0, nullptr);
    controller->document.getChildWithName (Ids::arenaScreens).removeAllChildren (nullptr);
    // The size is 1 by 0, so the now empty stored screens are used and nothing is imported.
    controller->loadFromDocument();
    EXPECT_EQ (controller->getScreens().size(), 0);

    // 0 x 0 is no stage yet: Arena's setup is imported again.
    controller->document.getChildWithName (Ids::assFile).setProperty ("x", 0, nullptr);
    // The copy's children are restored before the reload, and the size is set to 0 by 0. That
    // triggers the import, which gives back the original screen count and the 2560 width.
    controller->document.getChildWithName (Ids::arenaScreens).copyPropertiesAndChildrenFrom (stageTree, nullptr);
    controller->loadFromDocument();
    EXPECT_EQ (controller->getScreens().size(), screensFromArena);
    EXPECT_EQ (controller->getStageWidth(), 2560);
}

TEST_F (DocumentModelTest, ReloadingNeverAddsUndoSteps)
{
    // Each setup runs from a fresh controller, so none depends on the state the one before left
    // behind.
    for (auto setup : { ArenaSetup::present, ArenaSetup::absent, ArenaSetup::missingPreset })
    {
        SCOPED_TRACE (describe (setup));
        restartWith (setup);
        undoManager().clearUndoHistory();
        controller->addLook();

        // A reload neither adds a step nor takes the existing one away.
        undoManager().beginNewTransaction ("Reload");
        // Two reloads run inside an open transaction named "Reload". The only step afterwards is
        // still "Added New Look", so loading writes nothing that undo could record.
        controller->loadFromDocument();
        controller->loadFromDocument();

        EXPECT_EQ (undoManager().getUndoDescriptions(), juce::StringArray ("Added New Look"));
        ASSERT_TRUE (controller->undo());
        EXPECT_EQ (controller->getNumLooks(), 1);
        // One undo empties the undo side and moves the step to redo, which shows the reloads did
        // not remove or replace it.
        EXPECT_FALSE (undoManager().canUndo());
        EXPECT_TRUE (undoManager().canRedo());
    }
}

TEST_F (DocumentModelTest, WithoutArenasSetupTheStageIsStillStoredSoUndoAndRedoKeepTheHistory)
{
    for (auto setup : { ArenaSetup::absent, ArenaSetup::missingPreset })
    {
        SCOPED_TRACE (describe (setup));
        restartWith (setup);

        // Without a readable setup the stage is still stored: an empty name, 1920 by 1080, and an
        // arenaScreens child with no screens.
        auto assFile = controller->document.getChildWithName (Ids::assFile);
        EXPECT_EQ (assFile["name"].toString(), "");
        EXPECT_EQ ((int) assFile["x"], 1920);
        EXPECT_EQ ((int) assFile["y"], 1080);
        EXPECT_TRUE (controller->document.getChildWithName (Ids::arenaScreens).isValid());
        EXPECT_EQ (controller->getScreens().size(), 0);

        // Worked through, the two adds give 3 Looks. The first undo gives 2, with both undo and
        // redo still possible. The next undo gives 1, and two redos give 3 again with the stage
        // still 1920.
        controller->addLook();
        controller->addLook();
        ASSERT_TRUE (controller->undo());
        EXPECT_EQ (controller->getNumLooks(), 2);
        EXPECT_TRUE (undoManager().canUndo());
        EXPECT_TRUE (undoManager().canRedo());

        ASSERT_TRUE (controller->undo());
        EXPECT_EQ (controller->getNumLooks(), 1);
        ASSERT_TRUE (controller->redo());
        ASSERT_TRUE (controller->redo());
        EXPECT_EQ (controller->getNumLooks(), 3);
        EXPECT_EQ (controller->getStageWidth(), 1920);
    }
}

TEST_F (DocumentModelTest, UndoAfterRemovingTheGuideIsNeverStuck)
{
    // The picture is written inside its own block, so the FileOutputStream is destroyed, and the
    // file flushed and closed, before setGuideImage reads it.
    auto picture = platform::getUserDocumentsFolder().getChildFile ("stage.png");
    {
        juce::Image image (juce::Image::RGB, 40, 20, true);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }

    controller->setGuideImage (picture);
    ASSERT_TRUE (controller->hasGuide());
    controller->removeGuide();
    EXPECT_EQ (undoManager().getUndoDescription(), "Background Guide Removed");

    // Each undo must succeed and move one step back: first to the added guide, then to no guide.
    // The two redos then walk forward the same way.
    ASSERT_TRUE (controller->undo());
    EXPECT_TRUE (controller->hasGuide());
    EXPECT_EQ (undoManager().getUndoDescription(), "Background Guide Added");
    ASSERT_TRUE (controller->undo());
    EXPECT_FALSE (controller->hasGuide());

    ASSERT_TRUE (controller->redo());
    EXPECT_TRUE (controller->hasGuide());
    ASSERT_TRUE (controller->redo());
    EXPECT_FALSE (controller->hasGuide());
}

// Whatever removes an item, its id leaves the stored selection and the
// stored locked, hidden and folded lists with it, and undo and redo read
// back lists that name only what exists at that step.
TEST_F (DocumentModelTest, TheStoredItemStatesNameOnlyItemsThatExist)
{
    // Reads the ids stored under state/<list> in the document, not the model's view of them.
    auto storedIds = [this] (const char* list)
    {
        juce::Array<juce::int64> ids;

        for (auto item : controller->document.getChildWithName (Ids::state).getChildWithName (list))
            ids.add ((juce::int64) item.getProperty ("id"));

        return ids;
    };

    // An id exists if it is a Look, a focal of any Look, a screen, a slice of any screen, or the
    // current guide.
    auto exists = [this] (juce::int64 id)
    {
        for (auto* look : controller->getLooks())
            if (look->getUid() == id || look->findFocal (id) != nullptr)
                return true;

        for (auto* screen : controller->getScreens())
        {
            if (screen->getId() == id)
                return true;

            for (auto* slice : screen->slices)
                if (slice->getUid() == id)
                    return true;
        }

        return controller->getGuide() != nullptr && controller->getGuide()->getUid() == id;
    };

    // Every id in the four stored lists (selected, locked, hidden, folded) must name something
    // that exists.
    auto expectOnlyExistingIds = [&] (const juce::String& after)
    {
        for (auto* list : { "selected", "locked", "hidden", "folded" })
            for (auto id : storedIds (list))
                EXPECT_TRUE (exists (id)) << list << " holds " << id << " after " << after;
    };

    // Written in its own block so the stream is closed before setGuideImage reads the picture.
    auto picture = platform::getUserDocumentsFolder().getChildFile ("stage.png");
    {
        juce::Image image (juce::Image::RGB, 40, 20, true);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }

    // The guide, selected as it comes, locked and removed from its row.
    controller->setGuideImage (picture);
    ASSERT_TRUE (controller->hasGuide());
    const auto guideId = controller->getGuide()->getUid();
    controller->setLocked (guideId, true);
    // The guide is selected as it is added, and the single-id setLocked overload stores the lock.
    EXPECT_TRUE (storedIds ("selected").contains (guideId));
    EXPECT_TRUE (storedIds ("locked").contains (guideId));
    controller->removeGuide();
    expectOnlyExistingIds ("the guide removed");

    ASSERT_TRUE (controller->undo());
    // Undoing the removal brings the guide back along with its stored lock.
    EXPECT_TRUE (storedIds ("locked").contains (guideId)) << "the guide is back with its lock";
    ASSERT_TRUE (controller->redo());
    expectOnlyExistingIds ("the guide's removal redone");

    // Focals folded, locked, hidden and selected, then deleted.
    auto* look = controller->getCurrentLook();
    // Both focals are committed before their states are set, so the states refer to focals the
    // document already holds.
    auto* first = look->addFocal (FocalSlice::fromLookSize (1920, 1080, { 45500.0f, 45900.0f, 400.0f, 225.0f }, 0.0f));
    auto* second = look->addFocal (FocalSlice::fromLookSize (1920, 1080, { 46500.0f, 45900.0f, 400.0f, 225.0f }, 0.0f));
    const juce::Array<juce::int64> focalIds { first->getUid(), second->getUid() };
    controller->commit();
    controller->setFolded (focalIds, true);
    controller->setLocked ({ first->getUid() }, true);
    controller->setHidden ({ second->getUid() }, true);
    // This selects only the first focal. The states are then committed before both focals are
    // removed together.
    controller->setSelection ({ first->getUid() }, true, true);
    controller->commit();
    controller->removeFocals ({ first, second });
    expectOnlyExistingIds ("the focals removed");

    ASSERT_TRUE (controller->undo());
    // The undo restores the stored fold state and visibility with the focals. The redo must then
    // clear them again.
    EXPECT_TRUE (storedIds ("folded").contains (focalIds[0])) << "the focals are back, folded";
    EXPECT_TRUE (storedIds ("hidden").contains (focalIds[1]));
    ASSERT_TRUE (controller->redo());
    expectOnlyExistingIds ("the focals' removal redone");

    // A Look folded when another was added, then removed.
    controller->addLook();
    // After addLook, the earlier Look 0 is stored as folded, which is the state this removal must
    // take away.
    auto* folded = controller->getLook (0);
    ASSERT_TRUE (storedIds ("folded").contains (folded->getUid()));
    controller->removeLook (folded);
    expectOnlyExistingIds ("a Look removed");
}

TEST_F (DocumentModelTest, UndoWithNothingToUndoSendsNothing)
{
    // With the history cleared, undo and redo both return false and send no notification at all.
    undoManager().clearUndoHistory();
    EXPECT_FALSE (controller->undo());
    EXPECT_FALSE (controller->redo());
    EXPECT_TRUE (recorder.log.isEmpty());
}

TEST_F (DocumentModelTest, TwoCommitsWithoutANewNameAreOneUndoStep)
{
    undoManager().clearUndoHistory();
    auto id = firstSliceId();

    // setLocked opens the step named "Update Lock State". The commit that follows opens no new
    // transaction, so it joins that step and one undo leaves nothing to undo.
    controller->setLocked (juce::Array<juce::int64> { id }, true);
    controller->commit();
    EXPECT_EQ (undoManager().getUndoDescription(), "Update Lock State");

    ASSERT_TRUE (controller->undo());
    EXPECT_FALSE (controller->isLocked (id));
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (DocumentModelTest, ACommitThatChangesNothingAddsNoStepAndKeepsWhatCanBeRedone)
{
    auto* look = controller->getCurrentLook();
    ASSERT_NE (look, nullptr);
    const auto lookId = look->getUid();
    const auto oldName = look->getName();

    // What the panels do when the user changes nothing: Delete with nothing
    // selected, a click on the current Look's row, a click on empty stage.
    struct Case { const char* what; std::function<void()> edit; };
    // The four cases are the edits the panels make when nothing changes. Each is run against a
    // redoable rename, because any new undo step would throw that redo away.
    const Case cases[] = {
        { "Delete with nothing selected",     [&] { controller->removeSelectedFocals(); } },
        { "the current Look clicked",         [&] { controller->setCurrentLook (lookId); } },
        { "empty stage clicked",              [&] { controller->setSelection ({}, true, true); controller->commit(); } },
        { "a named step that changes nothing", [&] { undoManager().beginNewTransaction ("Move Stage Items");
                                                     controller->storeStage(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        undoManager().clearUndoHistory();
        // The rename makes a step, and the undo makes it redoable. That gives each case a redo
        // that a stray step would erase.
        controller->getCurrentLook()->setName ("Chorus");
        controller->lookNameChanged();
        ASSERT_TRUE (controller->undo());
        ASSERT_EQ (controller->getCurrentLook()->getName(), oldName);
        const auto steps = undoManager().getUndoDescriptions();

        c.edit();

        // The undo list is unchanged, and the redo that follows still restores "Chorus", so the
        // case neither added a step nor cleared redo.
        EXPECT_EQ (undoManager().getUndoDescriptions(), steps);
        ASSERT_TRUE (controller->redo());
        EXPECT_EQ (controller->getCurrentLook()->getName(), "Chorus");
        // The rename is undone again so the next case starts from the old name.
        ASSERT_TRUE (controller->undo());
    }
}

TEST_F (DocumentModelTest, ItemStateEditsAreNamedCommittedAndUndone)
{
    auto id = firstSliceId();

    // Written the way the panels write them: a braced id list, or one id.
    struct Case { std::function<void()> edit; const char* name; std::function<bool()> applied; };
    // The five cases cover the three state setters written with a braced id list, and the lock and
    // hide setters written with a single id.
    const Case cases[] = {
        { [&] { controller->setLocked ({ id }, true); }, "Update Lock State", [&] { return controller->isLocked (id); } },
        { [&] { controller->setFolded ({ id }, true); }, "Update Fold State", [&] { return controller->isFolded (id); } },
        { [&] { controller->setHidden ({ id }, true); }, "Update Visibility", [&] { return controller->isHidden (id); } },
        { [&] { controller->setLocked (id, true); },     "Update Lock State", [&] { return controller->isLocked (id); } },
        { [&] { controller->setHidden (id, true); },     "Update Visibility", [&] { return controller->isHidden (id); } },
    };

    for (auto& c : cases)
    {
        undoManager().clearUndoHistory();
        // saved is set to true and the log cleared before each edit, so the edit must itself clear
        // saved and send exactly one selection notification.
        controller->saved = true;
        recorder.log.clear();

        c.edit();
        EXPECT_TRUE (c.applied()) << c.name;
        EXPECT_EQ (undoManager().getUndoDescription(), c.name);
        EXPECT_FALSE (controller->saved) << c.name;
        EXPECT_EQ (recorder.count ("selection"), 1) << c.name;

        // Each edit is exactly one undo step, and undoing it removes the state again.
        ASSERT_TRUE (controller->undo()) << c.name;
        EXPECT_FALSE (c.applied()) << c.name;
    }
}

TEST_F (DocumentModelTest, HidingASelectedSliceDeselectsItAndShowingDoesNotReselect)
{
    auto id = firstSliceId();
    // setSelection returns true when the selection changed. Setting the same single id again
    // returns false.
    EXPECT_TRUE (controller->setSelection ({ id }, true, true));
    EXPECT_FALSE (controller->setSelection ({ id }, true, false));

    // Hiding a selected slice deselects it. Showing it again leaves it unselected.
    controller->setHidden (juce::Array<juce::int64> { id }, true);
    EXPECT_FALSE (controller->isSelected (id));
    controller->setHidden (juce::Array<juce::int64> { id }, false);
    EXPECT_FALSE (controller->isSelected (id));
    EXPECT_FALSE (controller->isHidden (id));
}

TEST_F (DocumentModelTest, LookOperationsAreNamedAndTheSixteenthIsTheLast)
{
    controller->addLook();
    EXPECT_EQ (undoManager().getUndoDescription(), "Added New Look");
    EXPECT_EQ (controller->getNumLooks(), 2);
    ASSERT_TRUE (controller->undo());
    EXPECT_EQ (controller->getNumLooks(), 1);

    // Looks are added until the count reaches LookController::maxLooks.
    while (controller->getNumLooks() < LookController::maxLooks)
        controller->addLook();

    // Refused: it still commits, but changes nothing, so nothing is to undo.
    undoManager().clearUndoHistory();
    controller->saved = true;
    // The add is refused: the count stays at the maximum and no undo step exists. saved is still
    // cleared, because the commit runs anyway.
    controller->addLook();
    EXPECT_EQ (controller->getNumLooks(), LookController::maxLooks);
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_FALSE (controller->saved);

    // Each operation names its step. With 16 Looks, moving 0 to 3, duplicating and removing index
    // 2 leaves the count unchanged.
    controller->moveLook (0, 3);
    EXPECT_EQ (undoManager().getUndoDescription(), "Changed Look Order");
    controller->duplicateLook (controller->getLook (0), 1);
    controller->removeLook (controller->getLook (2));
    EXPECT_EQ (undoManager().getUndoDescription(), "Removed Look");

    controller->getCurrentLook()->setName ("Chorus");
    controller->lookNameChanged();
    EXPECT_EQ (undoManager().getUndoDescription(), "Changed Look Name");
    // getItemName returns the Look's new name as soon as lookNameChanged has been called.
    EXPECT_EQ (controller->getItemName (controller->getCurrentLook()->getUid()), "Chorus");
}

TEST_F (DocumentModelTest, SelectFirstLookUnfoldsOnlyTheFirst)
{
    controller->addLook();
    controller->addLook();
    recorder.log.clear();

    // Two extra Looks exist. Selecting the first unfolds only it, sends one current-Look
    // notification, and the last notification is "model".
    controller->selectFirstLook();

    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (0));
    EXPECT_FALSE (controller->isFolded (controller->getLook (0)->getUid()));
    EXPECT_TRUE (controller->isFolded (controller->getLook (1)->getUid()));
    EXPECT_TRUE (controller->isFolded (controller->getLook (2)->getUid()));
    EXPECT_EQ (recorder.count ("look"), 1);
    EXPECT_EQ (recorder.log[recorder.log.size() - 1], "model");
}

TEST_F (DocumentModelTest, CurrentLookIsKeptByIdAcrossUndo)
{
    controller->addLook();
    controller->addLook();
    auto secondId = controller->getLook (1)->getUid();
    controller->setCurrentLook (secondId);

    // The rename is of Look 2, not of the current Look, so the undo changes a Look other than the
    // one being tracked.
    controller->getLook (2)->setName ("Outro");
    controller->lookNameChanged();
    ASSERT_TRUE (controller->undo());

    ASSERT_NE (controller->getCurrentLook(), nullptr);
    // The current Look is compared by uid rather than by pointer.
    EXPECT_EQ (controller->getCurrentLook()->getUid(), secondId);
}

// An undo keeps the model objects of what it did not change. What it keeps
// must be exactly what reading the document gives: the document holds six
// significant digits, an edit in the model holds more, so an edited object
// kept as it was would map differently from the same document read afresh.
TEST_F (DocumentModelTest, AfterAnUndoTheModelIsExactlyWhatTheDocumentReadsAs)
{
    auto readsAsTheDocument = [this]
    {
        // The screens and Looks are read afresh from the document and compared in count, order and
        // values with the model's objects, using hasSameValuesAs.
        auto screens = StageController::readScreens (controller->document.getChildWithName (Ids::arenaScreens));
        auto modelScreens = controller->getScreens();

        if (screens.size() != modelScreens.size())
            return false;

        for (int i = 0; i < screens.size(); ++i)
        {
            if (screens[i]->slices.size() != modelScreens[i]->slices.size())
                return false;

            for (int j = 0; j < screens[i]->slices.size(); ++j)
                if (! screens[i]->slices[j]->hasSameValuesAs (*modelScreens[i]->slices[j]))
                    return false;
        }

        auto looks = controller->document.getChildWithName (Ids::looks);

        if (looks.getNumChildren() != controller->getNumLooks())
            return false;

        for (int i = 0; i < looks.getNumChildren(); ++i)
            if (! Look::fromValueTree (looks.getChild (i))->hasSameValuesAs (*controller->getLook (i)))
                return false;

        return true;
    };

    // The focal's fractional bounds and 0.1 rotation give values that six digits cannot hold
    // exactly.
    auto* focal = controller->getCurrentLook()->addFocal (FocalSlice::fromLookSize (1920, 1080, { 45500.3f, 45900.7f, 400.1f, 225.3f }, 0.1f));
    controller->commit();
    auto firstSlice = controller->getScreens()[0]->slices[0];

    // Moves by amounts the document cannot hold exactly, each its own step,
    // then a step that touches neither.
    auto placement = firstSlice->getTransform();
    // Each move is committed by stageItemsMoving followed by finishMoveStageItems, which makes it
    // one step of its own.
    placement.transform = placement.transform.translated (0.123456f, 10.987654f);
    firstSlice->setTransform (placement);
    controller->stageItemsMoving();
    controller->finishMoveStageItems();

    auto focalPlacement = focal->getTransform();
    focalPlacement.transform = focalPlacement.transform.translated (3.141593f, 2.718282f);
    focal->setTransform (focalPlacement);
    controller->stageItemsMoving();
    controller->finishMoveStageItems();

    // Adding a Look is a step that touches neither the moved slice nor the moved focal.
    controller->addLook();

    // The five steps undo the added Look, undo the focal move, redo it, undo it again, then undo
    // the slice move. The model must read as the document after each one.
    for (auto step : { "undo", "undo", "redo", "undo", "undo" })
    {
        ASSERT_TRUE (juce::String (step) == "undo" ? controller->undo() : controller->redo()) << step;
        EXPECT_TRUE (readsAsTheDocument()) << step;
    }
}

// A commit writes out only the Looks whose values changed since it stored
// them, and still leaves the document's Looks as writing them all would,
// through selections, undo and redo, edits made again after an undo, a
// zero's sign, and the document changed under the model.
TEST_F (DocumentModelTest, ACommitLeavesTheLooksAsWritingThemAllWould)
{
    controller->addLook();
    controller->addLook();

    // Each Look gets two focals 500 apart in x, all committed together.
    for (auto* look : controller->getLooks())
        for (int i = 0; i < 2; ++i)
            look->addFocal (FocalSlice::fromLookSize (1920, 1080, { 45500.0f + 500.0f * (float) i, 45900.0f, 384.0f, 216.0f }, 0.0f));

    controller->commit();

    // The focal is fetched afresh on every call rather than held, since steps in between undo and
    // redo.
    auto focalOfSecondLook = [this] { return controller->getLook (1)->getFocals().getFirst(); };
    // The move is a named transaction whose commit is checked through the document.
    auto move = [&] (float dx)
    {
        undoManager().beginNewTransaction ("Move");
        auto placement = focalOfSecondLook()->getTransform();
        placement.transform = placement.transform.translated (dx, 0.0f);
        focalOfSecondLook()->setTransform (placement);
        controller->commit();
    };

    // A commit happens only when the selection actually changed.
    auto select = [this] (juce::int64 id)
    {
        if (controller->setSelection ({ id }, true, true))
            controller->commit();
    };

    struct Step { const char* what; std::function<void()> act; };
    const Step steps[] {
        { "a focal of the second Look moved",   [&] { move (16.0f); } },
        { "a slice selected",                   [&] { select (firstSliceId()); } },
        { "the move undone",                    [&] { ASSERT_TRUE (controller->undo()); } },
        { "the same move made again",           [&] { move (16.0f); } },
        { "undone and redone",                  [&] { ASSERT_TRUE (controller->undo()); ASSERT_TRUE (controller->redo()); } },
        { "the focal selected",                 [&] { select (focalOfSecondLook()->getUid()); } },
        { "a zero of its placement turned negative", [&]
            {
                auto placement = focalOfSecondLook()->getTransform();
                // Negating mat01 turns a zero into -0 when the focal is unrotated, which is the
                // "zero's sign" case described above the test.
                placement.transform.mat01 = -placement.transform.mat01;
                focalOfSecondLook()->setTransform (placement);
                controller->commit();
            } },
        { "the third Look renamed in the document", [&]
            {
                // The rename is made straight in the document with the undo manager, bypassing the
                // model. The commit must keep it, not overwrite it.
                controller->document.getChildWithName (Ids::looks).getChild (2).setProperty ("name", "Elsewhere", &undoManager());
                controller->commit();
            } },
        { "a Look added",                       [&] { controller->addLook(); } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        // After every step the stored Looks must match, in XML, what storeLooks gives when it
        // writes every Look.
        EXPECT_EQ (controller->document.getChildWithName (Ids::looks).toXmlString(), controller->storeLooks().toXmlString());
    }
}

TEST_F (DocumentModelTest, ItemNamesComeFromLooksSlicesAndTheGuideButNotScreens)
{
    auto* screen = controller->getScreens()[0];
    // Slice names come through, while a screen's id and an unknown id both give "".
    EXPECT_EQ (controller->getItemName (screen->slices[0]->getUid()), screen->slices[0]->getName());
    EXPECT_EQ (controller->getItemName (screen->getId()), "");
    EXPECT_EQ (controller->getItemName (12345), "");
}

TEST_F (DocumentModelTest, StatesStoredWithoutLooksSurviveTheFirstLook)
{
    auto id = firstSliceId();
    // The Looks are removed and the state is replaced by a single lock, so loading must create a
    // Look without dropping the lock stored for the slice.
    controller->document.getChildWithName (Ids::looks).removeAllChildren (nullptr);
    auto locked = juce::ValueTree ("locked");
    locked.appendChild (juce::ValueTree ("item").setProperty ("id", id, nullptr), nullptr);
    auto state = controller->document.getChildWithName (Ids::state);
    state.removeAllChildren (nullptr);
    state.appendChild (locked, nullptr);

    controller->loadFromDocument();

    EXPECT_EQ (controller->getNumLooks(), 1);
    EXPECT_TRUE (controller->isLocked (id));
    // The lock stays in the stored state, not only in the model.
    EXPECT_TRUE (controller->document.getChildWithName (Ids::state).toXmlString().contains (juce::String (id)));
}

TEST_F (DocumentModelTest, LoadedDocumentReplacesTheModelAndTellsListeners)
{
    ASSERT_GT (controller->getScreens().size(), 0);
    controller->addLook();

    auto file = platform::getUserDocumentsFolder().getChildFile ("show.korv");
    // The document has an 800 by 600 stage, a setup path, no screens and two Looks. Only 77 is
    // stored as locked.
    file.replaceWithText ("<Korvantis version=\"1.5.3\"><assFile name=\"/nowhere/setup.xml\" x=\"800\" y=\"600\"/>"
                          "<arenaScreens/><looks><Look name=\"Intro\" uid=\"77\" x=\"1280\" y=\"720\"/>"
                          "<Look name=\"Outro\" uid=\"78\" x=\"1024\" y=\"768\"/></looks>"
                          "<state><locked><item id=\"77\"/></locked></state></Korvantis>");

    controller->openDocument (file);

    EXPECT_EQ (controller->getStageWidth(), 800);
    EXPECT_EQ (controller->getStageHeight(), 600);
    EXPECT_EQ (controller->getSetupFile(), juce::File ("/nowhere/setup.xml"));
    EXPECT_EQ (controller->getScreens().size(), 0);
    ASSERT_EQ (controller->getNumLooks(), 2);
    EXPECT_EQ (controller->getCurrentLook()->getName(), "Intro");
    EXPECT_EQ (controller->getLook (0)->getWidth(), 1280);
    EXPECT_EQ (controller->getLook (0)->getHeight(), 720);
    EXPECT_EQ (controller->getLook (1)->getWidth(), 1024);
    EXPECT_EQ (controller->getLook (1)->getHeight(), 768);
    // Outro was not stored as folded but comes out folded. The lock on 77 is read in.
    EXPECT_TRUE (controller->isFolded (78));
    EXPECT_TRUE (controller->isLocked (77));
    // The reload ends with "reloaded", and two files are watched afterwards.
    EXPECT_EQ (recorder.log[recorder.log.size() - 1], "reloaded");
    EXPECT_EQ (controller->getSetupWatcher().getWatchedFiles().size(), 2);
}

TEST_F (DocumentModelTest, ADocumentOpenedAndWrittenAgainKeepsItsBytes)
{
    // Three Looks, the later two folded, focals in the first two, and states
    // in an order no sort would give.
    auto focals = [] (std::initializer_list<juce::int64> ids)
    {
        juce::String text ("<focals>");

        for (auto id : ids)
        {
            // Each focal is written as one headerless XML line, with its uid replaced by the given
            // id.
            auto tree = FocalSlice::fromLookSize (800, 600, { 46000.0f, 46000.0f, 80.0f, 60.0f }, 0.0f)->toValueTree();
            tree.setProperty ("uid", id, nullptr);
            text << tree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }

        return text + "</focals>";
    };

    auto file = platform::getUserDocumentsFolder().getChildFile ("show.korv");
    file.replaceWithText ("<Korvantis version=\"1.5.3\"><assFile name=\"/nowhere/setup.xml\" x=\"800\" y=\"600\"/>"
                          "<arenaScreens/><looks><Look name=\"A\" uid=\"77\">" + focals ({ 5, 6, 7, 11, 12 }) + "</Look>"
                          "<Look name=\"B\" uid=\"78\">" + focals ({ 20, 31 }) + "</Look>"
                          "<Look name=\"C\" uid=\"79\"/></looks>"
                          "<state><folded><item id=\"79\"/><item id=\"20\"/><item id=\"78\"/></folded>"
                          "<hidden><item id=\"12\"/><item id=\"31\"/><item id=\"11\"/></hidden>"
                          "<locked><item id=\"6\"/><item id=\"5\"/><item id=\"7\"/></locked><selected/></state>"
                          "</Korvantis>");

    auto openAndWrite = [this, &file]
    {
        controller->openDocument (file);
        // timerCallback starts the save, and waitForSaves blocks until the file is on disk, so the
        // read sees what was written.
        controller->timerCallback();
        controller->waitForSaves();
        return file.loadFileAsString();
    };

    auto first = openAndWrite();
    // The stored states keep their written order: 79, 20, 78, not sorted. They are written with
    // CRLF line ends and six spaces of indent.
    EXPECT_TRUE (first.contains ("<folded>\r\n      <item id=\"79\"/>\r\n      <item id=\"20\"/>\r\n      <item id=\"78\"/>"))
        << first;
    EXPECT_TRUE (first.contains ("<item id=\"12\"/>\r\n      <item id=\"31\"/>\r\n      <item id=\"11\"/>")) << first;
    EXPECT_TRUE (first.contains ("<item id=\"6\"/>\r\n      <item id=\"5\"/>\r\n      <item id=\"7\"/>")) << first;

    // Opening the written file and writing it again twice more must give the same bytes each time.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (openAndWrite(), first) << "opened again, " << i + 1;
}

TEST_F (DocumentModelTest, CommitsWriteFreshMappingDataThatUndoRebuildsAndTheAutosaveStores)
{
    auto writtenMapping = []
    {
        // verts.dat is read as a binary ValueTree stream.
        juce::FileInputStream in (getDocumentsFolder().getChildFile ("preferences/verts.dat"));
        return juce::ValueTree::readFromStream (in);
    };

    auto save = [this]
    {
        controller->timerCallback();
        controller->waitForSaves();
    };

    auto screenId = controller->getScreens()[0]->getId();
    // Making the first screen the Look's scaler gives a step named "Changed Look To Scaler".
    controller->getCurrentLook()->setScaler (screenId);
    controller->lookScalerChanged();
    EXPECT_EQ (undoManager().getUndoDescription(), "Changed Look To Scaler");

    // The save makes the mapping data from the model as it is.
    save();
    auto written = writtenMapping();
    // The resolution is written as the text "2560, 1440", and the first child holds vertex
    // children.
    EXPECT_EQ (written["resolution"].toString(), "2560, 1440");
    EXPECT_GT (written.getChild (0).getNumChildren(), 0);
    EXPECT_TRUE (written.getChild (0).getChild (0).hasType ("vertex"));
    // The file must equal what buildMappingData makes from a fresh snapshot of the model.
    EXPECT_TRUE (written.isEquivalentTo (buildMappingData (controller->takeMappingSnapshot())));

    // Undo reloads the model; the next save maps the Look without its screen.
    ASSERT_TRUE (controller->undo());
    save();
    // After the undo, the next save's first child has no vertices.
    EXPECT_EQ (writtenMapping().getChild (0).getNumChildren(), 0);

    // The "data" child is never built only to be left out of the document file.
    EXPECT_EQ (controller->document.getChildWithName ("data").getNumChildren(), 0);
    EXPECT_EQ (controller->document.getChildWithName ("data").getNumProperties(), 0);
    // Neither the "data" child nor the saved document holds anything for it.
    EXPECT_FALSE (controller->getDocumentFile().loadFileAsString().contains ("<data"));
}

// Undo reads the model back from the document: the placements it reads are
// the ones written, so every focal, a twin placed from its partner among
// them, stands exactly where it stood before the edit, and the mapping file
// made from them is the one made before the edit, byte for byte; redo
// gives back the edit's own.
TEST_F (DocumentModelTest, UndoingAnEditGivesBackTheSamePlacementsAndMappingFile)
{
    // The save is run first, then verts.dat is read as raw bytes for exact comparison.
    auto mappingBytes = [this]
    {
        controller->timerCallback();
        controller->waitForSaves();
        juce::MemoryBlock bytes;
        EXPECT_TRUE (getDocumentsFolder().getChildFile ("preferences/verts.dat").loadFileAsData (bytes));
        return bytes;
    };

    auto placements = [this]
    {
        // Each focal's uid and transform, in Look order then focal order, so before and after can
        // be compared pair by pair.
        std::vector<std::pair<juce::int64, Transform>> placed;

        for (auto* look : controller->getLooks())
            for (auto* focal : look->getFocals())
                placed.emplace_back (focal->getUid(), focal->getTransform());

        return placed;
    };

    auto expectPlacedAsBefore = [&placements] (const std::vector<std::pair<juce::int64, Transform>>& before, const juce::String& when)
    {
        auto now = placements();
        ASSERT_EQ (now.size(), before.size()) << when;

        for (size_t i = 0; i < now.size(); ++i)
        {
            EXPECT_EQ (now[i].first, before[i].first) << when;
            // isExactly is used, not a tolerance, so any rounding through the document fails the
            // test.
            EXPECT_TRUE (now[i].second.isExactly (before[i].second)) << when << ", focal " << now[i].first;
        }
    };

    // A turned focal over the slice "Left", placed at fractions six digits
    // cannot hold, and its twin, placed from it at full precision.
    auto* slice = controller->findSlice (101);
    ASSERT_NE (slice, nullptr);
    // The offset is 46340 minus half the stage size. With a 2560 wide stage the x is 46340 - 1280
    // = 45060.
    const juce::Point<float> toCanvas (46340.0f - (float) (controller->getStageWidth() / 2),
                                       46340.0f - (float) (controller->getStageHeight() / 2));
    auto area = slice->getShape().getBounds().transformedBy (slice->getTransform().transform) + toCanvas;
    // The slice's bounds are expanded by 8.37 and 3.11, then the focal is rotated by 0.1.
    auto* focal = controller->getCurrentLook()->addFocal (FocalSlice::fromLookSize (1920, 1080, area.expanded (8.37f, 3.11f), 0.1f));
    const auto focalId = focal->getUid();
    controller->updateFocalCoverage();
    controller->commit();
    // Setting twin to 1 and applying the options gives the focal a twin, which is why there are
    // two placements.
    focal->twin = 1;
    controller->changeFocalOptions();
    ASSERT_NE (focal->getTwinFocal(), nullptr);
    ASSERT_EQ (placements().size(), 2u);

    const auto before = mappingBytes();
    const auto placedBefore = placements();
    const auto documentBefore = controller->document.getChildWithName (Ids::looks).toXmlString();

    struct Edit { const char* name; std::function<void()> make; bool changesTheMapping; };
    // Renaming must leave the mapping bytes as they were, while a Content Size change must alter
    // them.
    const Edit edits[] = {
        { "a focal renamed", [this, focalId]
            {
                auto* renamed = controller->getCurrentLook()->findFocal (focalId);
                renamed->setName ("Renamed");
                controller->focalNameChanged (renamed);
            }, false },
        { "a Content Size change", [this]
            {
                controller->getCurrentLook()->setResolution (1000, 700);
                controller->lookResolutionChanged();
            }, true },
    };

    for (auto& edit : edits)
    {
        edit.make();
        const auto changed = mappingBytes();
        // The bytes are equal exactly when the edit is not expected to change the mapping.
        ASSERT_EQ (changed == before, ! edit.changesTheMapping) << edit.name;

        ASSERT_TRUE (controller->undo()) << edit.name;
        // After the undo, the stored Looks, every placement and the mapping bytes must all match
        // what was there before the edit.
        EXPECT_EQ (controller->document.getChildWithName (Ids::looks).toXmlString(), documentBefore) << edit.name;
        expectPlacedAsBefore (placedBefore, juce::String (edit.name) + " undone");
        EXPECT_TRUE (mappingBytes() == before) << edit.name << " undone";

        ASSERT_TRUE (controller->redo()) << edit.name;
        // Redo must give back the edit's own mapping bytes.
        EXPECT_TRUE (mappingBytes() == changed) << edit.name << " redone";

        ASSERT_TRUE (controller->undo()) << edit.name;
        expectPlacedAsBefore (placedBefore, juce::String (edit.name) + " undone again");
    }
}

// The plug-ins read the mapping file, megabytes on a show's stage: an edit
// that leaves the mapping data as it was (a selection) writes the document
// and leaves the mapping file alone; one that changes it writes it.
TEST_F (DocumentModelTest, TheMappingFileIsWrittenOnlyWhenItsBytesChange)
{
    auto save = [this]
    {
        controller->timerCallback();
        controller->waitForSaves();
    };

    auto mapping = getDocumentsFolder().getChildFile ("preferences/verts.dat");
    // A fixed old timestamp is stamped on the file, so any rewrite shows up as a changed
    // modification time.
    const juce::Time longAgo (2001, 0, 1, 0, 0);

    controller->commit();
    save();
    ASSERT_TRUE (mapping.existsAsFile());
    ASSERT_TRUE (mapping.setLastModificationTime (longAgo));
    juce::MemoryBlock before;
    ASSERT_TRUE (mapping.loadFileAsData (before));

    auto sliceId = controller->getScreens()[0]->slices[0]->getUid();
    ASSERT_TRUE (controller->setSelection ({ sliceId }, true, true));
    // A selection alone leaves the mapping file's time untouched. The document is still written
    // with the selected id, and saved becomes true.
    controller->commit();
    save();
    EXPECT_EQ (mapping.getLastModificationTime(), longAgo);
    auto written = juce::parseXML (controller->getDocumentFile());
    ASSERT_NE (written, nullptr);
    auto* selected = written->getChildByName ("state") != nullptr ? written->getChildByName ("state")->getChildByName ("selected") : nullptr;
    ASSERT_NE (selected, nullptr);
    ASSERT_NE (selected->getFirstChildElement(), nullptr);
    EXPECT_EQ (selected->getFirstChildElement()->getStringAttribute ("id"), juce::String (sliceId));
    EXPECT_TRUE (controller->saved);

    // Gone from outside, it is written again though nothing changed.
    ASSERT_TRUE (mapping.deleteFile());
    // The selection is cleared and the file rewritten. The bytes must equal the earlier ones
    // exactly.
    ASSERT_TRUE (controller->setSelection ({}, false, true));
    controller->commit();
    save();
    juce::MemoryBlock again;
    ASSERT_TRUE (mapping.loadFileAsData (again));
    EXPECT_TRUE (again == before);

    // An edit of the mapping data writes it.
    ASSERT_TRUE (mapping.setLastModificationTime (longAgo));
    // The scaler edit changes the mapping data, so the file's time moves and its bytes differ.
    controller->getCurrentLook()->setScaler (controller->getScreens()[0]->getId());
    controller->lookScalerChanged();
    save();
    EXPECT_NE (mapping.getLastModificationTime(), longAgo);
    juce::MemoryBlock after;
    ASSERT_TRUE (mapping.loadFileAsData (after));
    EXPECT_FALSE (after == before);
}

TEST_F (DocumentModelTest, QuittingRightAfterAnEditWritesFreshMappingData)
{
    controller->getCurrentLook()->setScaler (controller->getScreens()[0]->getId());
    controller->lookScalerChanged();
    // The controller is destroyed with no timerCallback and no waitForSaves. The file must still
    // exist afterwards and hold vertices from the edit.
    controller.reset();

    juce::FileInputStream in (getDocumentsFolder().getChildFile ("preferences/verts.dat"));
    ASSERT_TRUE (in.openedOk());
    auto written = juce::ValueTree::readFromStream (in);
    EXPECT_GT (written.getChild (0).getNumChildren(), 0);
}
