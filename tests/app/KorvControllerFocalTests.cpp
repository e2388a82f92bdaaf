/*
 * Tests KorvController's focal operations on a five-slice stage read from a fixture Arena setup.
 * It covers adding focals from the stage selection, working out which slices each focal covers,
 * twins, renaming, removal, duplication and undo. The FocalTest fixture copies what the stage
 * canvas does: it makes one TransformableComponent per slice, shifted by canvasOffset, and hands
 * the controller a real TransformerManager, so addFocal reads the selection as it would in use. A
 * RecordingListener turns each notification into a token. Tests compare the joined log, which pins
 * both the events fired and their order. Modifier keys are global state, so the fixture resets
 * them when it is built and destroyed.
 */
#include <gtest/gtest.h>

#include "app/ItemId.h"
#include "app/KorvController.h"
#include "resolume/ArenaSetupReader.h"
#include "resolume/PathGeometry.h"
#include "ui/stage/TransformerManager.h"

#include "SliceTestHelpers.h"
#include "tests/support/ControllerTestSupport.h"

using namespace sliceTests;

namespace
{
    using Ids = juce::Array<juce::int64>;

    // Uids of the fixture's slices and screens. The folded-screen coverage cases show that V sits
    // on screen 20.
    constexpr juce::int64 sliceS = 11, sliceT = 12, sliceU = 13, sliceR = 14, sliceV = 21;
    constexpr juce::int64 screenWall = 10, screenSide = 20;

    juce::File fixture (const char* name)
    {
        return juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena").getChildFile (name);
    }

    // Turns each listener callback into one token. "focals+" marks a focals change with refresh,
    // props: and removed: carry the focal's name, and dirty or saved follow the flag.
    struct RecordingListener : KorvController::Listener
    {
        void selectionChanged() override                        { log.add ("selection"); }
        void focalsChanged (Look*, bool refresh) override       { log.add (refresh ? "focals+" : "focals"); }
        void focalPropertiesChanged (FocalSlice* f) override    { log.add ("props:" + f->getName()); }
        void focalRemoved (FocalSlice* f) override              { log.add ("removed:" + f->getName()); }
        void dirtyStateChanged (bool saved) override            { log.add (saved ? "saved" : "dirty"); }

        juce::StringArray log;
    };

    // A focal's stage item, which hears about its own focal directly.
    struct FocalItem : TransformableComponent, KorvController::Listener
    {
        void focalPropertiesChanged (FocalSlice* f) override    { told.add (f); }
        // Records every focal this item is told about, so a test can count the direct
        // notifications.
        juce::Array<FocalSlice*> told;
    };

    // The controller on the fixture stage, one Look current, and a stage item
    // per slice in a real transformer manager, as the stage canvas makes them.
    class FocalTest : public ::testing::Test
    {
    protected:
        // Stage size, screens and the Look are set up first. The transformer manager and the
        // listener are attached last and the log is cleared, so no setup notification reaches a
        // test's log.
        FocalTest()
        {
            juce::ModifierKeys::currentModifiers = {};

            auto setup = fixture ("focal-stage.xml");
            auto size = readCompositionSize (setup);
            controller.setStageSize (size.width, size.height);
            controller.setScreens (readArenaScreens (setup));

            ControllerTest::startWithOneEmptyLook (controller);
            look = controller.getCurrentLook();

            auto offset = canvasOffset();

            for (auto* screen : controller.getScreens())
            {
                for (auto* slice : screen->slices)
                {
                    // Each item gets its slice's outline and a transform shifted by canvasOffset.
                    // Its component ID is the slice uid as text, which itemFor reads back.
                    auto* item = items.add (new TransformableComponent());
                    auto placement = slice->getTransform();
                    placement.transform = placement.transform.translated (offset);
                    item->setOutline (slice->getShape(), placement);
                    item->setComponentID (itemIdToText (slice->getUid()));
                    item->setName (slice->getName());
                    canvas.addAndMakeVisible (item);
                }
            }

            controller.setTransformerManager (&manager);
            controller.addListener (&listener);
            listener.log.clear();
        }

        ~FocalTest() override
        {
            juce::ModifierKeys::currentModifiers = {};
        }

        // Shifts stage pixels so that the stage centre lands at (46340, 46340) on the canvas; a
        // 1920 x 1080 stage gives (45380, 45800). The halves use integer division, so a 1921-wide
        // stage also halves to 960 and keeps the same offset.
        juce::Point<float> canvasOffset() const
        {
            return { 46340.0f - (float) (controller.getStageWidth() / 2),
                     46340.0f - (float) (controller.getStageHeight() / 2) };
        }

        juce::Array<TransformableComponent*> allItems() const
        {
            juce::Array<TransformableComponent*> all;

            for (auto* item : items)
                all.add (item);

            return all;
        }

        TransformableComponent* itemFor (juce::int64 id) const
        {
            for (auto* item : items)
                if (itemIdFromText (item->getComponentID()) == id)
                    return item;

            return nullptr;
        }

        ArenaSlice* slice (juce::int64 id) const
        {
            for (auto* screen : controller.getScreens())
                for (auto* s : screen->slices)
                    if (s->getUid() == id)
                        return s;

            return nullptr;
        }

        // Selects stage items through the manager, as a click would; every id must have an item,
        // or a null is added.
        void selectOnStage (std::initializer_list<juce::int64> ids)
        {
            juce::Array<TransformableComponent*> selection;

            for (auto id : ids)
                selection.add (itemFor (id));

            manager.setSelection (allItems(), selection);
        }

        // A focal's outline in stage pixels, where the slices are.
        juce::Path stageOutline (const FocalSlice& focal) const
        {
            // Applies the focal's canvas transform and then removes canvasOffset, so the result
            // compares directly with sliceOutline. Slice transforms are already in stage pixels
            // and need no shift.
            auto path = focal.getShape();
            path.applyTransform (focal.getTransform().transform.translated (-canvasOffset()));
            return path;
        }

        juce::Path sliceOutline (juce::int64 id) const
        {
            auto* s = slice (id);
            auto path = s->getShape();
            path.applyTransform (s->getTransform().transform);
            return path;
        }

        // A focal of the Look's content shape around a stage rectangle (in
        // Arena pixels), rotated about its centre.
        FocalSlice* addFocalAround (Look& target, juce::Rectangle<float> stageArea, int cover = 0, float angle = 0.0f)
        {
            // The rectangle is given in stage pixels and moved onto the canvas before the focal is
            // built. The Look takes ownership and returns a pointer to the stored focal.
            auto focal = FocalSlice::fromLookSize (target.getWidth(), target.getHeight(),
                                                   stageArea + canvasOffset(), angle);
            focal->cover = cover;
            return target.addFocal (std::move (focal));
        }

        KorvController controller { KorvController::StartupJobs::skip };
        TransformerManager manager;
        juce::Component canvas;
        juce::OwnedArray<TransformableComponent> items;
        RecordingListener listener;
        Look* look = nullptr;
    };

    // Sorts a copy, for comparing lists whose order a test does not pin.
    Ids sorted (Ids ids)
    {
        ids.sort();
        return ids;
    }
}

//==============================================================================
TEST_F (FocalTest, FixtureStageHasTheSlicesWhereTheTestsExpectThem)
{
    ASSERT_NE (look, nullptr);
    ASSERT_EQ (controller.getSliceCount(), 5);
    // S spans x 200 to 600 and y 200 to 400 on the stage. R's own shape is 200 x 100, and its
    // transform turns it by 0.5.
    expectRectNear (sliceOutline (sliceS).getBounds(), { 200, 200, 400, 200 });
    expectRectNear (slice (sliceR)->getShape().getBounds(), { 0, 0, 200, 100 }, 0.01f);
    EXPECT_NEAR (slice (sliceR)->getTransform().rotation, 0.5f, 1e-6f);
}

TEST_F (FocalTest, OneSelectedSliceGivesAFocalNamedAfterItThatCoversItAndExcludesTheOthers)
{
    selectOnStage ({ sliceS });
    controller.addFocal();

    ASSERT_EQ (look->getFocals().size(), 1);
    auto* focal = look->getFocals().getFirst();
    EXPECT_EQ (focal->getName(), "Focal S");

    // The 16:9 content covers the 400 x 200 slice, overhanging above and below.
    expectRectNear (stageOutline (*focal).getBounds(), { 200, 187.5f, 400, 225 }, 0.01f);
    // A 16:9 focal 400 wide is 225 tall, which overhangs the 200-high slice by 12.5 on each side,
    // so it starts at y 187.5. T ends up covered even though it was not selected, and it is put in
    // the exclusions, so the focal keeps only S as its own.
    EXPECT_EQ (sorted (focal->coveredIds), Ids ({ sliceS, sliceT }));
    EXPECT_EQ (focal->excludedIds, Ids ({ sliceT }));

    EXPECT_EQ (controller.getSelectedIds(), Ids ({ focal->getUid() }));
    EXPECT_TRUE (controller.isFolded (focal->getUid()));
    EXPECT_FALSE (controller.isFolded (look->getUid()));
    EXPECT_EQ (controller.getUndoManager().getUndoDescription(), "Add Focal");

    // The new focal is shown, selected, reported once per exclusion, then committed.
    EXPECT_EQ (listener.log.joinIntoString (" "),
               "focals selection props:Focal S props:Focal S dirty");
}

TEST_F (FocalTest, AFocalAroundARotatedSliceTurnsWithIt)
{
    selectOnStage ({ sliceR });
    controller.addFocal();

    ASSERT_EQ (look->getFocals().size(), 1);
    auto* focal = look->getFocals().getFirst();
    EXPECT_EQ (focal->getName(), "Focal R");
    // The focal copies R's rotation, and its stage outline must contain R's whole rotated outline.
    EXPECT_NEAR (focal->getTransform().rotation, 0.5f, 1e-5f);
    EXPECT_TRUE (pathContainsPath (stageOutline (*focal), sliceOutline (sliceR)));
    EXPECT_EQ (focal->coveredIds, Ids ({ sliceR }));
    EXPECT_TRUE (focal->excludedIds.isEmpty());
}

TEST_F (FocalTest, AFocalAroundSeveralSlicesIsNumberedAndKeepsThemAll)
{
    // Two small focals away from every slice already exist. With two slices selected, the new
    // focal is numbered by its position, Focal 3, instead of being named after a slice.
    addFocalAround (*look, { 0, 900, 10, 10 });
    addFocalAround (*look, { 20, 900, 10, 10 });

    selectOnStage ({ sliceS, sliceU });
    controller.addFocal();

    ASSERT_EQ (look->getFocals().size(), 3);
    auto* focal = look->getFocals().getLast();
    EXPECT_EQ (focal->getName(), "Focal 3");
    EXPECT_EQ (sorted (focal->coveredIds), Ids ({ sliceS, sliceT, sliceU }));
    EXPECT_EQ (focal->excludedIds, Ids ({ sliceT }));
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ focal->getUid() }));
}

TEST_F (FocalTest, WithAltEachSelectedItemGetsItsOwnFocalThatExcludesTheOthers)
{
    selectOnStage ({ sliceS, sliceT });
    // Alt is read from the global modifier state at the moment addFocal runs; the fixture
    // destructor clears it again.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    controller.addFocal();

    ASSERT_EQ (look->getFocals().size(), 2);
    auto* forS = look->getFocals()[0];
    auto* forT = look->getFocals()[1];
    EXPECT_EQ (forS->getName(), "Focal S");
    EXPECT_EQ (forT->getName(), "Focal T");

    // S's focal also covers T, which was selected but is not its item.
    EXPECT_EQ (sorted (forS->coveredIds), Ids ({ sliceS, sliceT }));
    EXPECT_EQ (forS->excludedIds, Ids ({ sliceT }));
    EXPECT_EQ (forT->coveredIds, Ids ({ sliceT }));
    EXPECT_TRUE (forT->excludedIds.isEmpty());
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ forS->getUid(), forT->getUid() }));
}

TEST_F (FocalTest, NothingSelectedMakesNoFocalWithOrWithoutAlt)
{
    // With no selection, and even with no transformer manager at all, addFocal makes nothing and
    // sends no notification.
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::altModifier) })
    {
        juce::ModifierKeys::currentModifiers = mods;
        controller.addFocal();
        EXPECT_TRUE (look->getFocals().isEmpty());
    }

    controller.setTransformerManager (nullptr);
    controller.addFocal();
    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_TRUE (listener.log.isEmpty());
}

TEST_F (FocalTest, NothingSelectedOpensNoAddFocalStepAndAltEmptiesTheSelection)
{
    auto& undo = controller.getUndoManager();

    for (auto alt : { false, true })
    {
        SCOPED_TRACE (alt ? "with Alt" : "without Alt");
        // Each pass starts from a fresh history with one committed "Earlier Edit" step as the open
        // transaction to compare against.
        undo.clearUndoHistory();
        undo.beginNewTransaction ("Earlier Edit");
        controller.commit();

        // A Look picked in the list is selected, but nothing is on the stage.
        controller.setSelection ({ look->getUid() }, true, true);
        listener.log.clear();

        juce::ModifierKeys::currentModifiers = alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier)
                                                   : juce::ModifierKeys();
        controller.addFocal();
        juce::ModifierKeys::currentModifiers = {};

        EXPECT_TRUE (look->getFocals().isEmpty());
        // With Alt, the Look-only selection is emptied and reported. Without Alt, the selection
        // stays as it was and nothing is reported.
        EXPECT_EQ (controller.getSelectedIds(), alt ? Ids() : Ids ({ look->getUid() }));
        EXPECT_EQ (listener.log.contains ("selection"), alt);

        // An edit that names no step of its own joins the open one, which
        // must not be a focal that was never made.
        controller.ItemStateController::setLocked (sliceS, ! controller.isLocked (sliceS));
        controller.commit();
        EXPECT_EQ (undo.getUndoDescription(), "Earlier Edit");
        EXPECT_EQ (undo.getUndoDescriptions().size(), 1);
    }
}

TEST_F (FocalTest, AddingAFocalToALookScaledToAScreenKeepsItsFocalsAndDropsTheScreen)
{
    // A Look restored with its scaler set to screen 10's uid. Adding a focal clears the scaler to
    // 0 and keeps the focal the Look already had.
    Look scaled;
    scaled.addFocal (std::make_unique<FocalSlice>());
    auto tree = scaled.toValueTree();
    tree.setProperty ("scaler", screenWall, nullptr);
    juce::ValueTree looks ("looks");
    looks.appendChild (tree, nullptr);
    controller.restoreLooks (looks);
    look = controller.getCurrentLook();
    ASSERT_EQ (look->getScaler(), screenWall);

    selectOnStage ({ sliceU });
    controller.addFocal();

    EXPECT_EQ (look->getScaler(), 0);
    ASSERT_EQ (look->getFocals().size(), 2);
    EXPECT_EQ (look->getFocals()[1]->getName(), "Focal U");
}

TEST_F (FocalTest, ALookOnAnInputPresetShapesTheFocalLikeThePresetsFirstSlice)
{
    auto setup = fixture ("focal-stage.xml");
    // Saves an input preset from the same fixture and points the Look at it by name. The preset's
    // first slice becomes the template for the new focal's shape.
    ASSERT_TRUE (controller.savePreset (setup).wasOk());
    controller.reloadPresets();
    auto presetName = controller.getPresetFileFor (setup).getFileNameWithoutExtension();
    look->setRoiFile (presetName);

    auto names = controller.getPresetSliceNames (presetName);
    ASSERT_FALSE (names.isEmpty());
    auto first = ArenaSlice::fromValueTree (controller.getPresetSlice (presetName, names[0]));
    ASSERT_NE (first, nullptr);
    auto presetBounds = first->getShape().getBounds();

    selectOnStage ({ sliceU });
    controller.addFocal();

    ASSERT_EQ (look->getFocals().size(), 1);
    auto* focal = look->getFocals().getFirst();
    ASSERT_NE (focal->getInputSlice(), nullptr);
    EXPECT_EQ (focal->getInputSlice()->getName(), names[0]);

    // The preset slice's shape, scaled to cover U (200 x 200) and centred on it.
    auto onStage = stageOutline (*focal).getBounds();
    // U is centred at (800, 300) in stage pixels. The focal must keep the preset slice's aspect
    // ratio and have a shorter side of at least 200, so the 200 x 200 slice fits inside it.
    EXPECT_NEAR (onStage.getCentreX(), 800.0f, 0.01f);
    EXPECT_NEAR (onStage.getCentreY(), 300.0f, 0.01f);
    EXPECT_NEAR (onStage.getWidth() / onStage.getHeight(),
                 presetBounds.getWidth() / presetBounds.getHeight(), 1e-3f);
    EXPECT_GE (juce::jmin (onStage.getWidth(), onStage.getHeight()), 199.99f);
}

//==============================================================================
TEST_F (FocalTest, CoverageOfVisibleSlices)
{
    // Each case places a rectangular focal, sets the stage width, hides slices and folds items,
    // then checks coveredIds. The half-over-V rows show that cover 1 accepts overlaps that cover 0
    // rejects, though the thin band across S is not enough even for cover 1. Hiding V, or folding
    // V's screen, removes V; folding the other screen does not.
    struct Case
    {
        const char* what;
        juce::Rectangle<float> focal;   // stage pixels
        int cover;
        int stageWidth;
        Ids hidden, folded;
        Ids expected;
    };

    const Case cases[] {
        { "complete around V",                  { 990, 690, 220, 120 },    0, 1920, {},         {},             { sliceV } },
        { "complete over half of V",            { 1100, 650, 200, 200 },   0, 1920, {},         {},             {} },
        { "partial over half of V",             { 1100, 650, 200, 200 },   1, 1920, {},         {},             { sliceV } },
        { "partial inside V",                   { 1050, 720, 50, 50 },     1, 1920, {},         {},             { sliceV } },
        { "partial thin band across S",         { 150, 290, 500, 20 },     1, 1920, {},         {},             {} },
        { "hidden slice",                       { 990, 690, 220, 120 },    0, 1920, { sliceV }, {},             {} },
        { "folded screen",                      { 990, 690, 220, 120 },    0, 1920, {},         { screenSide }, {} },
        { "folded other screen",                { 990, 690, 220, 120 },    0, 1920, {},         { screenWall }, { sliceV } },
        // Only V's right corners lie inside; with a half pixel more they would not.
        { "partial edge, even width",           { 1199.6f, 650, 100, 200 }, 1, 1920, {},        {},             { sliceV } },
        { "partial edge, odd width truncated",  { 1199.6f, 650, 100, 200 }, 1, 1921, {},        {},             { sliceV } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts clean: focals and flags are cleared, and the stage goes back to 1920
        // wide, so the rectangle is placed with the even stage's offset.
        look->getFocals().clear();
        controller.clearStates();
        controller.setStageSize (1920, 1080);

        // The focal is placed for the even stage; the odd one keeps the same
        // integer half, so the result must not change.
        auto* focal = look->addFocal (std::make_unique<FocalSlice>());
        juce::Path rectangle;
        rectangle.addRectangle (c.focal + canvasOffset());
        focal->setShape (rectangle);
        focal->setTransform ({});
        focal->cover = c.cover;

        controller.setStageSize (c.stageWidth, 1080);

        // The qualified call reaches the base-class setter rather than any KorvController version
        // of it, so only the flag changes before updateFocalCoverage runs.
        for (auto id : c.hidden)
            controller.ItemStateController::setHidden (id, true);

        for (auto id : c.folded)
            controller.ItemStateController::setFolded (id, true);

        controller.updateFocalCoverage();
        EXPECT_EQ (focal->coveredIds, c.expected);
    }
}

TEST_F (FocalTest, CoverageCoversFocalsOfEveryLookAndKeepsExclusionsOfHiddenSlices)
{
    // The exclusion of V is set by hand before any coverage run.
    auto* current = addFocalAround (*look, { 990, 690, 220, 120 });
    current->excludedIds.add (sliceV);

    Look other;
    auto otherTree = other.toValueTree();
    juce::ValueTree looks ("looks");
    looks.appendChild (look->toValueTree(), nullptr);
    looks.appendChild (otherTree, nullptr);
    // restoreLooks builds the Looks from trees, so the test fetches the current focal again from
    // Look 0 rather than keeping the old pointer.
    controller.restoreLooks (looks);
    auto* second = controller.getLook (1);
    auto* elsewhere = addFocalAround (*second, { 190, 190, 420, 240 });
    current = controller.getLook (0)->getFocals().getFirst();

    controller.updateFocalCoverage();
    // One run covers the focals of both Looks, not only the current one.
    EXPECT_EQ (current->coveredIds, Ids ({ sliceV }));
    EXPECT_EQ (sorted (elsewhere->coveredIds), Ids ({ sliceS, sliceT }));

    controller.ItemStateController::setHidden (sliceV, true);
    controller.updateFocalCoverage();
    EXPECT_TRUE (current->coveredIds.isEmpty());
    // Once V is hidden it is no longer covered, but the exclusion list still holds V.
    EXPECT_EQ (current->excludedIds, Ids ({ sliceV }));
}

TEST_F (FocalTest, CoverageFollowsAFocalOfAnotherLookWhileTheCurrentLookHasNone)
{
    // Without any focal the slices are not even prepared; a focal in a Look
    // other than the current one still needs them.
    Look other;
    juce::ValueTree looks ("looks");
    looks.appendChild (look->toValueTree(), nullptr);
    looks.appendChild (other.toValueTree(), nullptr);
    controller.restoreLooks (looks);
    // The first coverage run happens while no Look has any focal. Only then is a focal added, and
    // only to the second Look.
    controller.updateFocalCoverage();

    auto* elsewhere = addFocalAround (*controller.getLook (1), { 190, 190, 420, 240 });
    ASSERT_TRUE (controller.getCurrentLook()->getFocals().isEmpty());

    controller.updateFocalCoverage();
    EXPECT_EQ (sorted (elsewhere->coveredIds), Ids ({ sliceS, sliceT }));
}

TEST_F (FocalTest, CoverageReportsChangedSelectedAndSelectionCoveringFocalsOnly)
{
    addFocalAround (*look, { 990, 690, 220, 120 })->setName ("A");
    addFocalAround (*look, { 0, 900, 10, 10 })->setName ("B");
    addFocalAround (*look, { 190, 190, 420, 240 })->setName ("C");

    // The first run reports only the focals whose coverage changed: A, now covering V, and C, now
    // covering S and T. B, over empty canvas, covers nothing and stays quiet. A second run with
    // nothing changed reports nothing.
    controller.updateFocalCoverage();
    EXPECT_EQ (listener.log.joinIntoString (" "), "props:A props:C");

    listener.log.clear();
    controller.updateFocalCoverage();
    EXPECT_TRUE (listener.log.isEmpty());

    // B is selected; C covers the selected slice T.
    controller.ItemStateController::setSelection ({ look->getFocals()[1]->getUid(), sliceT }, true, true);
    controller.updateFocalCoverage();
    EXPECT_EQ (listener.log.joinIntoString (" "), "props:B props:C");
}

// What a focal covers does not depend on the selection: a selection change
// tells the listeners of the selection only, and every focal keeps its
// coverage (on a show's stage, a report made the items of every focal that
// covers the clicked slice work out all their covered parts again).
TEST_F (FocalTest, ASelectionChangeReportsNoFocalAndLeavesTheCoverageAsItIs)
{
    auto* a = addFocalAround (*look, { 990, 690, 220, 120 });
    auto* c = addFocalAround (*look, { 190, 190, 420, 240 });
    controller.updateFocalCoverage();
    const auto coveredByA = a->coveredIds, coveredByC = c->coveredIds;
    ASSERT_EQ (coveredByA, Ids ({ sliceV }));
    ASSERT_EQ (sorted (coveredByC), Ids ({ sliceS, sliceT }));

    // Every step, whether it adds, removes, clears, or mixes a slice with a focal, must change the
    // selection, log exactly one selection token, and leave both coverage lists as they were.
    struct Case { const char* what; Ids ids; bool add, clearFirst; };
    const Case cases[] {
        { "a slice that C covers",          { sliceT },                 true,  true },
        { "a focal, added",                 { a->getUid() },            true,  false },
        { "the slice, taken out",           { sliceT },                 false, false },
        { "cleared",                        {},                         false, true },
        { "a slice and a focal",            { sliceS, c->getUid() },    true,  true },
    };

    for (auto& step : cases)
    {
        SCOPED_TRACE (step.what);
        listener.log.clear();
        ASSERT_TRUE (controller.setSelection (step.ids, step.add, step.clearFirst));
        EXPECT_EQ (listener.log.joinIntoString (" "), "selection");
        EXPECT_EQ (a->coveredIds, coveredByA);
        EXPECT_EQ (c->coveredIds, coveredByC);
    }
}

// Copies become the selection, which runs no coverage: the copying edits
// work out what the copies cover themselves.
TEST_F (FocalTest, CopiesOfAFocalCoverWhatTheOriginalCovers)
{
    auto* original = addFocalAround (*look, { 190, 190, 420, 240 });
    controller.updateFocalCoverage();
    ASSERT_EQ (sorted (original->coveredIds), Ids ({ sliceS, sliceT }));

    // The two copy paths are the Looks-list overload of duplicateFocals and the stage-item
    // overload. Each case finds its copy as the one focal not present before it ran.
    struct Case { const char* what; std::function<void()> copy; };
    const Case cases[] {
        { "dropped in the Looks list with Alt", [&]
            {
                juce::Array<FocalSlice*> list { original };
                controller.duplicateFocals (list, 0, 1);
            } },
        { "Alt-dragged on the stage, not moved", [&]
            {
                TransformableComponent item;
                item.setOutline (original->getShape(), original->getTransform());
                item.setComponentID (itemIdToText (original->getUid()));
                item.setVisible (true);
                controller.duplicateFocals ({ &item });
            } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Array<FocalSlice*> before;
        before.addArray (look->getFocals());
        c.copy();
        ASSERT_EQ (look->getFocals().size(), before.size() + 1);
        auto* copy = *std::find_if (look->getFocals().begin(), look->getFocals().end(),
                                    [&] (FocalSlice* f) { return ! before.contains (f); });
        EXPECT_EQ (controller.getSelectedIds(), Ids ({ copy->getUid() }));
        EXPECT_EQ (sorted (copy->coveredIds), Ids ({ sliceS, sliceT }));
    }
}

TEST_F (FocalTest, ChangingCoverageReportsTheFocalsAndCommitsOnlyWhenAsked)
{
    auto* a = addFocalAround (*look, { 0, 900, 10, 10 });
    auto* b = addFocalAround (*look, { 20, 900, 10, 10 });

    // changeFocalCoverage reports each given focal in order. Only with the second argument true
    // does it also commit, which shows as the dirty token.
    controller.changeFocalCoverage ({ a, b }, false);
    EXPECT_EQ (listener.log.joinIntoString (" "), "props:Focal 1 props:Focal 2");

    listener.log.clear();
    controller.changeFocalCoverage ({ b }, true);
    EXPECT_EQ (listener.log.joinIntoString (" "), "props:Focal 2 dirty");
}

//==============================================================================
TEST (FocalTwins, MirrorPlacementAboutTheStageCentreLine)
{
    struct Case { int orientation; float rotation, expectedRotation; };
    // Orientation 1 flips the sign of the rotation and orientation 0 keeps it; a rotation of zero
    // stays zero either way.
    const Case cases[] { { 1, 0.3f, -0.3f }, { 0, 0.3f, 0.3f }, { 1, 0.0f, 0.0f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.orientation);
        auto source = FocalSlice::fromLookSize (1920, 1080, { 39000.0f, 45000.0f, 2000.0f, 1000.0f }, c.rotation);
        source->twinOrientation = c.orientation;
        FocalSlice twin;
        twin.setShape (source->getShape());

        KorvController::placeAsTwin (twin, *source);

        auto centreOf = [] (const FocalSlice& f)
        {
            auto path = f.getShape();
            path.applyTransform (f.getTransform().transform);
            return path.getBounds().getCentre();
        };

        // The source centre (40000, 45500) is mirrored about x = 46340: 2 × 46340 − 40000 = 52680,
        // with y unchanged.
        expectPointNear (centreOf (*source), { 40000.0f, 45500.0f }, 0.01f);
        expectPointNear (centreOf (twin), { 52680.0f, 45500.0f }, 0.01f);
        EXPECT_FLOAT_EQ (twin.getTransform().rotation, c.expectedRotation);
    }
}

TEST (FocalTwins, TwinNames)
{
    // makeTwinName appends " Twin", or bumps a trailing Twin number, starting at 2. A trailing
    // "Twin 0" or "Twin Copy" also becomes Twin 2, and an empty name still gets the suffix.
    const std::pair<const char*, const char*> cases[] {
        { "Focal 1",            "Focal 1 Twin" },
        { "Focal 1 Twin",       "Focal 1 Twin 2" },
        { "Focal 1 Twin 2",     "Focal 1 Twin 3" },
        { "Focal 1 Twin 0",     "Focal 1 Twin 2" },
        { "Focal S Twin Copy",  "Focal S Twin 2" },
        { "",                   " Twin" },
    };

    for (auto& [name, expected] : cases)
        EXPECT_EQ (KorvController::makeTwinName (name), expected) << name;
}

TEST_F (FocalTest, TurningTwinOnMakesAMirroredFoldedPartnerAfterTheLooksFocals)
{
    // The first focal is turned by 0.3 and has twin orientation 1. Turning twin on appends a
    // mirrored partner after all existing focals, links the pair both ways by pointer and by id,
    // folds the twin, and records one undo step.
    auto* first = addFocalAround (*look, { -6340, 0, 200, 100 }, 0, 0.3f);
    auto* second = addFocalAround (*look, { 0, 900, 10, 10 });
    first->twin = 1;
    first->twinOrientation = 1;

    controller.changeFocalOptions();

    ASSERT_EQ (look->getFocals().size(), 3);
    EXPECT_EQ (look->getFocals()[1], second);
    auto* twin = look->getFocals()[2];
    EXPECT_EQ (twin->getName(), "Focal 1 Twin");
    EXPECT_EQ (first->getTwinFocal(), twin);
    EXPECT_EQ (twin->getTwinFocal(), first);
    EXPECT_EQ (first->getTwinId(), twin->getUid());
    EXPECT_EQ (twin->getTwinId(), first->getUid());
    EXPECT_EQ (twin->twin, 1);
    EXPECT_TRUE (controller.isFolded (twin->getUid()));
    EXPECT_NEAR (twin->getTransform().rotation, -0.3f, 1e-6f);
    EXPECT_EQ (controller.getUndoManager().getUndoDescription(), "Change Focal Options");
    // Log order: the selection changes, the focal list refreshes, then the edit is committed.
    EXPECT_EQ (listener.log.joinIntoString (" "), "selection focals+ dirty");

    // Turning twin on for the twin's own twin (after unlinking) counts on.
    first->twin = 0;
    twin->twin = 0;
    controller.changeFocalOptions();
    // The first change unlinks both focals. Turning twin on for the former twin then gives its new
    // partner the name Twin 2 rather than a second "Twin".
    twin->twin = 1;
    controller.changeFocalOptions();
    EXPECT_EQ (look->getFocals().getLast()->getName(), "Focal 1 Twin 2");
}

TEST_F (FocalTest, MovingATwinnedFocalMovesItsTwinAndTellsOnlyTheTwinsItem)
{
    auto* focal = addFocalAround (*look, { -6340, 0, 200, 100 });
    focal->twin = 1;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    ASSERT_NE (twin, nullptr);

    // The same rectangle drawn the other way round: a replaced outline would show.
    juce::Path ownOutline;
    ownOutline.startNewSubPath (1920.0f, 1080.0f);
    ownOutline.lineTo (0.0f, 1080.0f);
    ownOutline.lineTo (0.0f, 0.0f);
    ownOutline.lineTo (1920.0f, 0.0f);
    ownOutline.closeSubPath();
    twin->setShape (ownOutline);
    auto twinShape = twin->getShape();

    // A stage item attached to the twin stands in for its canvas item and collects the direct
    // notifications.
    FocalItem twinItem;
    twin->setStageItem (&twinItem);
    listener.log.clear();

    auto moved = focal->getTransform();
    moved.transform = moved.transform.translated (-100.0f, 20.0f);
    focal->setTransform (moved);
    focal->flip = 2;
    controller.changeFocalOptions();

    // The twin's centre must mirror the moved focal's centre about x = 46340, while its own shape,
    // drawn in reverse, stays unchanged. Only the twin's item hears about it, exactly once, with
    // the new transform applied; the general listeners get no props token for the twin.
    auto centre = [] (const FocalSlice& f) { return f.getShape().getBounds().transformedBy (f.getTransform().transform).getCentre(); };
    EXPECT_NEAR (centre (*twin).x, 2.0f * 46340.0f - centre (*focal).x, 0.02f);
    EXPECT_NEAR (centre (*twin).y, centre (*focal).y, 0.02f);
    expectPathNear (twin->getShape(), twinShape);

    ASSERT_EQ (twinItem.told.size(), 1);
    EXPECT_EQ (twinItem.told.getFirst(), twin);
    expectTransformNear (twinItem.getTransform(), twin->getTransform().transform);
    EXPECT_FALSE (listener.log.contains ("props:" + twin->getName()));
    EXPECT_EQ (look->getFocals().size(), 2);
}

TEST_F (FocalTest, TurningTwinOffLeavesTwoOrdinaryFocals)
{
    auto* focal = addFocalAround (*look, { -6340, 0, 200, 100 });
    focal->twin = 1;
    focal->twinOrientation = 0;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    ASSERT_NE (twin, nullptr);

    struct Case { const char* what; bool bothOff; };
    // Each case starts from a linked pair and relinks it if the previous case left it unlinked.
    // Turning off either end must unlink both, keep both focals, reset twin to 0 and
    // twinOrientation to 1, and drop twinId from each stored tree.
    for (auto c : { Case { "both ends switched off", true }, Case { "one end switched off", false } })
    {
        SCOPED_TRACE (c.what);

        if (twin->getTwinFocal() == nullptr)
        {
            focal->twin = 1;
            controller.changeFocalOptions();
            twin = focal->getTwinFocal();
        }

        focal->twin = 0;
        if (c.bothOff)
            twin->twin = 0;

        auto countBefore = look->getFocals().size();
        controller.changeFocalOptions();

        EXPECT_EQ (look->getFocals().size(), countBefore);
        for (auto* f : { focal, twin })
        {
            EXPECT_EQ (f->getTwinFocal(), nullptr);
            EXPECT_EQ (f->getTwinId(), 0);
            EXPECT_EQ (f->twin, 0);
            EXPECT_EQ (f->twinOrientation, 1);
            EXPECT_FALSE (f->toValueTree().getChildWithName ("focal").hasProperty ("twinId"));
        }
    }
}

//==============================================================================
TEST_F (FocalTest, RenamingAFocalReportsItAndCommits)
{
    auto* focal = addFocalAround (*look, { 0, 900, 10, 10 });
    focal->setName ("Front");
    // A rename is reported under the new name and committed.
    controller.focalNameChanged (focal);
    EXPECT_EQ (listener.log.joinIntoString (" "), "props:Front dirty");
}

TEST_F (FocalTest, RemovingOneFocalOfATwinPairLeavesItsPartnerOrdinary)
{
    auto* focal = addFocalAround (*look, { -6340, 0, 200, 100 });
    focal->twin = 1;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    auto focalId = focal->getUid();
    controller.setSelection ({ focalId, twin->getUid() }, true, true);
    listener.log.clear();

    // The focal is passed twice, but only one focal is removed. The twin stays, becomes ordinary,
    // and is the only id left selected.
    controller.removeFocals ({ focal, focal });

    ASSERT_EQ (look->getFocals().size(), 1);
    EXPECT_EQ (look->getFocals().getFirst(), twin);
    EXPECT_EQ (twin->getTwinFocal(), nullptr);
    EXPECT_EQ (twin->twin, 0);
    EXPECT_EQ (twin->twinOrientation, 1);
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ twin->getUid() }));
    EXPECT_EQ (controller.getUndoManager().getUndoDescription(), "Remove Focal(s)");
    // The coverage run after the deselection reports the selected twin.
    EXPECT_EQ (listener.log.joinIntoString (" "),
               "removed:Focal 1 focals selection props:Focal 1 Twin selection dirty");
}

TEST_F (FocalTest, DeletingTheSelectedFocalsOfEveryLook)
{
    addFocalAround (*look, { 0, 900, 10, 10 });
    auto* kept = addFocalAround (*look, { 20, 900, 10, 10 });
    auto* removed = addFocalAround (*look, { 40, 900, 10, 10 });
    controller.setSelection ({ removed->getUid(), sliceS }, true, true);
    listener.log.clear();

    // Only the selected focal is removed; the selected slice S stays selected.
    controller.removeSelectedFocals();
    EXPECT_EQ (look->getFocals().size(), 2);
    EXPECT_TRUE (look->getFocals().contains (kept));
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ sliceS }));

    // With no focal selected, Delete still commits.
    listener.log.clear();
    controller.removeSelectedFocals();
    EXPECT_EQ (look->getFocals().size(), 2);
    EXPECT_EQ (listener.log.joinIntoString (" "), "selection dirty");
}

TEST_F (FocalTest, AltDragCopiesStayBehindAreSelectedAndTheDraggedFocalsMove)
{
    auto* a = addFocalAround (*look, { 0, 900, 10, 10 });
    auto* b = addFocalAround (*look, { 20, 900, 10, 10 });
    auto startA = a->getTransform().transform;

    juce::OwnedArray<TransformableComponent> dragged;
    juce::Array<TransformableComponent*> draggedItems;

    // Each item sits 300 px to the right of its focal, as after an Alt-drag. duplicateFocals must
    // leave the copies at the focals' old places, move the originals to where the items are,
    // select the copies and fold them.
    for (auto* focal : { a, b })
    {
        auto* item = dragged.add (new TransformableComponent());
        auto placement = focal->getTransform();
        placement.transform = placement.transform.translated (300.0f, 0.0f);
        item->setOutline (focal->getShape(), placement);
        item->setComponentID (itemIdToText (focal->getUid()));
        item->setVisible (true);
        draggedItems.add (item);
    }

    controller.duplicateFocals (draggedItems);

    ASSERT_EQ (look->getFocals().size(), 4);
    auto* copyA = look->getFocals()[2];
    auto* copyB = look->getFocals()[3];
    EXPECT_EQ (copyA->getName(), "Focal 1 Copy");
    expectTransformNear (copyA->getTransform().transform, startA);
    expectTransformNear (a->getTransform().transform, startA.translated (300.0f, 0.0f));
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ copyA->getUid(), copyB->getUid() }));
    EXPECT_TRUE (controller.isFolded (copyB->getUid()));
    EXPECT_EQ (controller.getUndoManager().getUndoDescription(), "Duplicate Focal(s)");
    EXPECT_EQ (listener.log.joinIntoString (" "),
               "focals selection props:Focal 1 Copy props:Focal 2 Copy dirty");
}

//==============================================================================
TEST_F (FocalTest, EveryFocalOperationIsOneUndoStepThatRestoresTheDocument)
{
    // The stage goes into the document too, so the reload after an undo finds it.
    controller.setSetupFile (fixture ("focal-stage.xml"));
    addFocalAround (*look, { -6340, 0, 200, 100 });
    controller.getUndoManager().beginNewTransaction ("Baseline");
    // The Baseline step and storeStage fix the document text that every edit must change and every
    // undo must bring back.
    controller.storeStage();

    auto documentText = [this]
    {
        return controller.document.getChildWithName ("looks").toXmlString()
             + controller.document.getChildWithName ("state").toXmlString();
    };

    auto firstFocal = [this] { return controller.getCurrentLook()->getFocals().getFirst(); };
    auto before = documentText();

    struct Case { const char* name; std::function<void()> edit; };
    const Case cases[] {
        { "Add Focal",            [&] { selectOnStage ({ sliceS }); controller.addFocal(); } },
        { "Change Focal Options", [&] { firstFocal()->twin = 1; controller.changeFocalOptions(); } },
        { "Focal Name Changed",   [&] { firstFocal()->setName ("Front"); controller.focalNameChanged (firstFocal()); } },
        { "Remove Focal(s)",      [&] { controller.removeFocals ({ firstFocal() }); } },
        { "Duplicate Focal(s)",   [&]
            {
                TransformableComponent item;
                item.setOutline (firstFocal()->getShape(), firstFocal()->getTransform());
                item.setComponentID (itemIdToText (firstFocal()->getUid()));
                item.setVisible (true);
                controller.duplicateFocals ({ &item });
            } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.edit();
        EXPECT_EQ (controller.getUndoManager().getUndoDescription(), c.name);
        EXPECT_NE (documentText(), before);

        // firstFocal looks the focal up again each time, so no pointer is held across an undo.
        ASSERT_TRUE (controller.undo());
        EXPECT_EQ (controller.getUndoManager().getUndoDescription(), "Baseline");
        EXPECT_EQ (documentText(), before);
        ASSERT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
        EXPECT_EQ (firstFocal()->getName(), "Focal 1");
        EXPECT_EQ (firstFocal()->getTwinFocal(), nullptr);
    }
}
