#include "ui/stage/StageComponent.h"

#include "app/ItemId.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/stage/ScreenWatch.h"
#include "tests/ui/stage/StageTestSupport.h"
#include "tests/ui/stage/WiredStageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace
{
    using Point = juce::Point<float>;
    using Ids = juce::Array<juce::int64>;
    using ControllerTest::countUndoSteps;

    constexpr juce::int64 sliceA = 1, sliceB = 2, sliceC = 3, sliceD = 4;
    constexpr juce::int64 wallScreen = 100, floorScreen = 200;

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto middle = StageTest::Mouse::middle;

    // Stage pixels of a 1920 x 1080 stage to canvas units.
    Point stageToCanvas (Point p)
    {
        return p + Point (45380.0f, 45800.0f);
    }

    Point placedCentre (const KorvantisSlice& slice)
    {
        return slice.getShape().getBounds().transformedBy (slice.getTransform().transform).getCentre();
    }

    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // The test process's own home, so parallel runs never share a file.
    juce::File privateFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    juce::File writePicture (const juce::File& file, int width, int height)
    {
        juce::Image picture (juce::Image::RGB, width, height, true);
        juce::Graphics (picture).fillAll (juce::Colours::orange);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (picture, stream);
        return file;
    }
}

//==============================================================================
// The stage canvas in a viewport in a window, on a real controller with a
// 1920 x 1080 stage: a wall screen with slices A (960 x 540 at the stage's
// top-left), B (small) and C (wide, low), a floor screen with slice D. The
// viewport shows the canvas at a zoom of 0.5, so one pixel is two canvas units.
class StageCanvasTest : public WiredStageFixture
{
protected:
    void SetUp() override
    {
        WiredStageFixture::SetUp();

        using namespace StageTest;
        controller.setScreens ({
            screenRecord (wallScreen, "Wall", { sliceRecord (sliceA, "A", { 0, 0, 960, 540 }),
                                                sliceRecord (sliceB, "B", { 1100, 100, 200, 100 }),
                                                sliceRecord (sliceC, "C", { 1000, 700, 800, 300 }) }),
            screenRecord (floorScreen, "Floor", { sliceRecord (sliceD, "D", { 100, 700, 300, 200 }) })
        });
    }

    // Shows the window and registers the canvas, as the main window does.
    void open()
    {
        showWired();
        window.zoomport.setZoom (0.5f);
        FileLess::getUndoManager().clearUndoHistory();
        pump();
    }

    void rebuild()
    {
        controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    }

    StageComponent& canvas()                 { return *window.canvas; }
    TransformerManager& manager()            { return canvas().getTransformerManager(); }

    TransformableComponent& item (juce::int64 id)
    {
        auto* found = canvas().findItem (id);
        EXPECT_NE (found, nullptr) << "no item for " << id;
        return found != nullptr ? *found : *canvas().getOriginMarker();
    }

    ArenaSlice& slice (juce::int64 id)
    {
        for (auto* screen : controller.getScreens())
            for (auto* s : screen->slices)
                if (s->getUid() == id)
                    return *s;

        ADD_FAILURE() << "no slice " << id;
        return *controller.getScreens().getFirst()->slices.getFirst();
    }

    Point centreOf (juce::int64 id)
    {
        return item (id).getTransformedOutline().getBounds().getCentre();
    }

    Ids selection() const                    { return controller.getSelectedIds(); }

    // Held keys change the stage's snapping and proportions as they go down or up.
    void setKeysHeld (juce::ModifierKeys keys)
    {
        mouse.holdKeys (keys);
        canvas().modifierKeysChanged (keys);
    }

    //==============================================================================
    // A focal of a 1920 x 1080 content, w wide, centred at a canvas point.
    FocalSlice* addFocal (Point centre, float width)
    {
        auto height = width * 1080.0f / 1920.0f;
        return StageTest::addFocal (controller, { centre.x - width / 2.0f, centre.y - height / 2.0f, width, height });
    }

    FocalSlice* focalWithId (juce::int64 id) const
    {
        return controller.getCurrentLook()->findFocal (id);
    }

    FocalStageItem& focalItem (const FocalSlice& focal)
    {
        return dynamic_cast<FocalStageItem&> (item (focal.getUid()));
    }

    // Compares the covered parts of a focal's item on the canvas with those
    // an item of the same focal works out alone, part by part; returns how
    // many parts it compared.
    int expectPartsAsMadeAlone (FocalSlice& focal)
    {
        auto& made = focalItem (focal);
        FocalStageItem alone;
        alone.setComponentID (itemIdToText (focal.getUid()));
        alone.setOutline (focal.getShape(), focal.getTransform());
        controller.addListener (&alone);
        alone.focalPropertiesChanged (&focal);
        controller.removeListener (&alone);

        EXPECT_EQ (made.getCoveredButtons().size(), alone.getCoveredButtons().size()) << "focal " << focal.getUid();
        int parts = 0;

        for (auto* expected : alone.getCoveredButtons())
        {
            auto* button = made.findCoveredButton (itemIdFromText (expected->getComponentID()));

            if (button == nullptr)
            {
                ADD_FAILURE() << "no part of slice " << expected->getComponentID().toStdString();
                continue;
            }

            EXPECT_EQ (button->getBounds(), expected->getBounds());
            EXPECT_TRUE (button->getPath() == expected->getPath()) << "slice " << expected->getComponentID().toStdString();
            ++parts;
        }

        return parts;
    }

    // Opens the stage with a focal over B's left part, away from every other
    // slice, so that it covers B alone; onFocalPartOfB lies on that part.
    // Null when the focal does not cover B as it should.
    FocalSlice* openWithFocalOverB()
    {
        auto* focal = addFocal (stageToCanvas ({ 1100, 150 }), 240.0f);
        focal->cover = 1;
        open();
        controller.updateFocalCoverage();

        EXPECT_EQ (focal->coveredIds, Ids ({ sliceB }));
        return focal->coveredIds == Ids ({ sliceB }) ? focal : nullptr;
    }

    const Point onFocalPartOfB = stageToCanvas ({ 1150, 150 });

    //==============================================================================
    // Counts its paints: a paint of the canvas's area under it paints it too.
    struct PaintProbe : juce::Component
    {
        PaintProbe()                                { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override       { ++paints; }
        int paints = 0;
    };

    // Two spots at the stage's bottom edge, far from B, its frame and the
    // focals the tests place: the marker tells that a paint was made, the
    // other whether it took in more than was asked for (the framework paints
    // the bounds of all it was asked to repaint at once).
    //
    // The window is exposed first: the server's expose of a newly mapped
    // window repaints all of it, and on a busy machine it can come as late
    // as the step a test watches.
    void placePaintProbes()
    {
        {
            StageTest::ScreenWatch watch (window);
            ASSERT_TRUE (watch.waitUntilExposed());
        }

        for (auto [probe, where] : { std::pair (&marker, Point (600, 1050)), std::pair (&farAway, Point (1870, 1050)) })
        {
            canvas().addAndMakeVisible (*probe);
            probe->setBounds (juce::Rectangle<int> (20, 20).withPosition (stageToCanvas (where).toInt()));
        }
    }

    // Paints whatever was asked for so far, then counts anew. The work the
    // last step posted runs first, so that its repaints are taken in here
    // however late a busy machine would otherwise get to them; and the
    // counts start at nought, so that paints made before cannot pass for
    // this one.
    void paintAndForget()
    {
        ASSERT_TRUE (MessageLoop::handleMessagesPostedSoFar());
        marker.paints = farAway.paints = 0;
        canvas().repaint();
        ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return marker.paints > 0 && farAway.paints > 0; }));
        marker.paints = farAway.paints = 0;
    }

    // Whether what was asked for since paintAndForget took in the far spot:
    // the work the step posted runs first, and the marker, asked for then,
    // is painted with it or after it.
    bool repaintReachedFarAway()
    {
        EXPECT_TRUE (MessageLoop::handleMessagesPostedSoFar());
        canvas().repaint (marker.getBounds());
        EXPECT_TRUE (MessageLoop::pumpUntil ([&] { return marker.paints > 0; }));
        return farAway.paints > 0;
    }

    StageTest::Mouse mouse { *window.canvas };
    PaintProbe marker, farAway;
};

//==============================================================================
TEST_F (StageCanvasTest, ItemsStandForTheModelWhereTheStageSizePutsThem)
{
    auto* focal = addFocal ({ 47000.0f, 46200.0f }, 400.0f);
    open();

    auto& items = canvas().getItems();
    ASSERT_EQ (items.size(), 6);
    EXPECT_EQ (items[0], canvas().getOriginMarker());
    EXPECT_TRUE (items[0]->isLocked());
    EXPECT_TRUE (items[0]->getComponentID().isEmpty());

    const juce::String order[] { "1", "2", "3", "4", itemIdToText (focal->getUid()) };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (items[i + 1]->getComponentID(), order[i]);

    EXPECT_EQ (items[1]->getName(), "A");
    EXPECT_EQ (focal->getStageItem(), items[5]);

    // An identity slice of a 1920 x 1080 stage sits at (45380, 45800).
    EXPECT_EQ (item (sliceA).getTransformedOutline().getBounds(), juce::Rectangle<float> (45380, 45800, 960, 540));

    // Half of an odd width is taken as an integer.
    controller.setStageSize (1921, 1080);
    rebuild();
    EXPECT_EQ (item (sliceA).getTransformedOutline().getBounds().getTopLeft(), Point (45380, 45800));
    controller.setStageSize (1920, 1080);
    rebuild();

    // A move of the item on the canvas is a move of the slice on the stage.
    controller.setSelection ({ sliceA }, true, true);
    manager().move ({ 10.0f, 0.0f }, true);
    manager().commitGesture();
    EXPECT_EQ (slice (sliceA).getTransform().transform, juce::AffineTransform::translation (10.0f, 0.0f));
}

TEST_F (StageCanvasTest, FoldedScreensAndHiddenItemsAreNotShown)
{
    auto* focal = addFocal ({ 47000.0f, 46200.0f }, 400.0f);
    open();

    controller.ItemStateController::setFolded (floorScreen, true);
    controller.ItemStateController::setHidden (sliceB, true);
    controller.ItemStateController::setFolded (controller.getCurrentLook()->getUid(), true);
    controller.notifySelectionChanged();

    EXPECT_FALSE (item (sliceD).isVisible());
    EXPECT_FALSE (item (sliceB).isVisible());
    EXPECT_FALSE (item (focal->getUid()).isVisible());
    EXPECT_TRUE (item (sliceA).isVisible());

    controller.ItemStateController::setFolded (floorScreen, false);
    controller.ItemStateController::setHidden (sliceB, false);
    controller.ItemStateController::setFolded (controller.getCurrentLook()->getUid(), false);
    controller.notifySelectionChanged();

    EXPECT_TRUE (item (sliceD).isVisible());
    EXPECT_TRUE (item (sliceB).isVisible());
    EXPECT_TRUE (item (focal->getUid()).isVisible());
}

// A click changes the selection of one or two items: only those are looked
// at, not every item of the stage (thousands on a show's stage); a change of
// the locked, hidden or folded states, or of the items, still looks at all.
TEST_F (StageCanvasTest, ASelectionChangeRefreshesOnlyTheItemsWhoseSelectionChanged)
{
    auto* focal = addFocal (stageToCanvas ({ 1500, 300 }), 200.0f);
    open();
    const auto allItems = canvas().getItems().size();
    ASSERT_GE (allItems, 6) << "four slices, the focal and the origin marker";

    struct Step { Ids selected; int refreshed; };
    const Step steps[] = {
        { { sliceA }, 1 },                      // from nothing
        { { sliceB }, 2 },                      // A leaves, B joins
        { { sliceB, sliceC }, 2 },              // C joins, B stays
        { { focal->getUid() }, 3 },             // B and C leave, the focal joins
        { {}, 1 },
        { { sliceD }, 1 },
    };

    // The first selection after opening looks at all items once.
    controller.setSelection ({ sliceA }, true, true);
    controller.setSelection ({}, true, true);

    for (auto& step : steps)
    {
        controller.setSelection (step.selected, true, true);
        const auto what = "selecting " + juce::String (step.selected.size()) + " from " + juce::String (step.refreshed);

        EXPECT_EQ (canvas().getNumItemsLastRefreshed(), step.refreshed) << what;

        juce::Array<TransformableComponent*> framed;

        for (auto* each : canvas().getItems())
        {
            auto id = itemIdFromText (each->getComponentID());
            EXPECT_EQ (each->isSelected(), step.selected.contains (id)) << what << ", item " << id;

            if (step.selected.contains (id))
                framed.add (each);
        }

        EXPECT_EQ (manager().getSelectedItems(), framed) << what;
    }

    controller.setLocked ({ sliceA }, true);
    EXPECT_EQ (canvas().getNumItemsLastRefreshed(), canvas().getItems().size());
    EXPECT_TRUE (item (sliceA).isLocked());

    controller.setSelection ({ sliceA }, true, true);
    EXPECT_EQ (canvas().getNumItemsLastRefreshed(), 2) << "D leaves, A joins";
    EXPECT_TRUE (item (sliceA).isSelected());
    EXPECT_FALSE (item (sliceD).isSelected());
}

// The slices are found through the controller's kept index of them: it must
// follow slices added, removed and changed since the last selection.
TEST_F (StageCanvasTest, TheItemStatesFollowAddedRemovedAndChangedSlices)
{
    constexpr juce::int64 sliceE = 5;
    open();
    controller.setSelection ({ sliceB }, true, true);
    const auto originalB = centreOf (sliceB);

    // A reload without A, with E new on the wall and B elsewhere.
    using namespace StageTest;
    controller.setScreens ({
        screenRecord (wallScreen, "Wall", { sliceRecord (sliceB, "B", { 1300, 500, 200, 100 }),
                                            sliceRecord (sliceC, "C", { 1000, 700, 800, 300 }),
                                            sliceRecord (sliceE, "E", { 200, 200, 300, 150 }) }),
        screenRecord (floorScreen, "Floor", { sliceRecord (sliceD, "D", { 100, 700, 300, 200 }) })
    });
    rebuild();
    ASSERT_EQ (canvas().findItem (sliceA), nullptr);
    ASSERT_NE (canvas().findItem (sliceE), nullptr);

    controller.setSelection ({ sliceE }, true, true);
    EXPECT_TRUE (item (sliceE).isSelected());
    EXPECT_FALSE (item (sliceB).isSelected());
    EXPECT_EQ (manager().getSelectedItems(), juce::Array<TransformableComponent*> ({ &item (sliceE) }));

    // Folding the wall hides its new slice, not the floor's.
    controller.setFolded ({ wallScreen }, true);
    EXPECT_FALSE (item (sliceE).isVisible());
    EXPECT_FALSE (item (sliceB).isVisible());
    EXPECT_TRUE (item (sliceD).isVisible());
    controller.setFolded ({ wallScreen }, false);
    EXPECT_TRUE (item (sliceE).isVisible());

    // A selected slice dragged and then put back where Arena has it is
    // placed there on the stage, though its selection did not change.
    controller.setSelection ({ sliceB }, true, true);
    const auto arenaB = centreOf (sliceB);
    ASSERT_NE (arenaB, originalB);
    mouse.drag (arenaB, arenaB + Point (40.0f, 0.0f));
    ASSERT_NE (centreOf (sliceB), arenaB);
    ASSERT_EQ (selection(), Ids ({ sliceB }));

    controller.resetSlices();
    EXPECT_EQ (centreOf (sliceB), arenaB);
}

TEST_F (StageCanvasTest, AClickSelectsAndCommitsWithoutAMove)
{
    open();
    auto placement = slice (sliceB).getTransform().transform;
    auto commitsBefore = main.commits;

    mouse.click (centreOf (sliceB));

    EXPECT_EQ (selection(), Ids ({ sliceB }));
    EXPECT_TRUE (item (sliceB).isSelected());
    EXPECT_GT (main.commits, commitsBefore);
    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 0);
    EXPECT_EQ (slice (sliceB).getTransform().transform, placement);
    EXPECT_TRUE (canvas().getGhostItems().isEmpty());
}

TEST_F (StageCanvasTest, ADragMovesTheSliceInOneUndoStep)
{
    open();
    auto start = centreOf (sliceB);

    mouse.press (start);
    mouse.dragTo (start + Point (8.0f, 0.0f));
    EXPECT_FALSE (canvas().getRubberBand().isVisible());
    mouse.dragTo (start + Point (20.0f, 0.0f));
    mouse.dragTo (start + Point (40.0f, 0.0f));
    mouse.release (start + Point (40.0f, 0.0f));

    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 1);
    EXPECT_EQ (slice (sliceB).getTransform().transform, juce::AffineTransform::translation (1140.0f, 100.0f));
    EXPECT_EQ (selection(), Ids ({ sliceB }));
}

TEST_F (StageCanvasTest, TheMiddleButtonPansWithoutCommitting)
{
    open();
    auto onScreenBefore = canvas().localPointToGlobal (centreOf (sliceA));
    auto commitsBefore = main.commits;

    // Pressed on a slice: the canvas passes it on to the viewport. The mouse
    // moves over the window; the canvas moves under it.
    StageTest::Mouse inWindow { window };
    auto from = window.getLocalPoint (&canvas(), centreOf (sliceA));
    inWindow.press (from, {}, middle);

    for (auto step : { 0.3f, 0.6f, 1.0f })
        inWindow.dragTo (from + Point (50.0f, 30.0f) * step);

    EXPECT_TRUE (controller.isPanMode());
    inWindow.release (from + Point (50.0f, 30.0f));

    auto onScreenAfter = canvas().localPointToGlobal (centreOf (sliceA));
    EXPECT_NEAR (onScreenAfter.x - onScreenBefore.x, 50.0f, 1.0f);
    EXPECT_NEAR (onScreenAfter.y - onScreenBefore.y, 30.0f, 1.0f);
    EXPECT_EQ (main.commits, commitsBefore);
    EXPECT_FALSE (controller.isPanMode());
    EXPECT_FALSE (window.zoomport.isPanMode());
    EXPECT_TRUE (selection().isEmpty());
}

TEST_F (StageCanvasTest, APressEndsAsItBeganWhateverTheSpaceBarDoesMeanwhile)
{
    bool spaceHeld = false;
    window.zoomport.isSpaceBarDown = [&] { return spaceHeld; };

    auto space = [&] (bool down)
    {
        spaceHeld = down;
        window.zoomport.keyStateChanged (down, &window.zoomport);
    };

    open();
    auto& undo = FileLess::getUndoManager();

    struct Case { const char* what; bool spaceLetGoFirst; };
    const Case cases[] = { { "the mouse let go first", false }, { "the space bar let go first", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controller.setSelection ({}, true, true);
        undo.clearUndoHistory();

        // A move before, which the undo of the next must leave alone.
        mouse.drag (centreOf (sliceD), centreOf (sliceD) + Point (0.0f, 20.0f));
        const auto movedD = slice (sliceD).getTransform().transform;
        const auto startB = slice (sliceB).getTransform().transform;
        const auto onScreen = canvas().localPointToGlobal (centreOf (sliceA));

        // A move of an unselected slice, the space bar pressed half way.
        const auto from = centreOf (sliceB);
        mouse.press (from);
        mouse.dragTo (from + Point (10.0f, 0.0f));
        space (true);
        mouse.dragTo (from + Point (30.0f, 0.0f));
        mouse.dragTo (from + Point (40.0f, 0.0f));

        if (c.spaceLetGoFirst)
            space (false);

        mouse.release (from + Point (40.0f, 0.0f));

        if (! c.spaceLetGoFirst)
        {
            EXPECT_TRUE (window.zoomport.isPanMode()) << "the next press pans";
            space (false);
        }

        EXPECT_EQ (canvas().localPointToGlobal (centreOf (sliceA)), onScreen) << "the stage did not jump";
        EXPECT_EQ (slice (sliceB).getTransform().transform, startB.translated (40.0f, 0.0f));
        EXPECT_FALSE (manager().widget.isDraggingNow());
        EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Move Stage Items", "Move Stage Items" }));
        EXPECT_FALSE (controller.isPanMode());
        EXPECT_FALSE (window.zoomport.isPanMode());

        // A band drawn the same way.
        const auto bandFrom = stageToCanvas ({ 1050, 50 });
        mouse.press (bandFrom);
        mouse.dragTo (stageToCanvas ({ 1150, 100 }));
        space (true);
        mouse.dragTo (stageToCanvas ({ 1400, 250 }));

        if (c.spaceLetGoFirst)
            space (false);

        mouse.release (stageToCanvas ({ 1400, 250 }));

        if (! c.spaceLetGoFirst)
            space (false);

        EXPECT_FALSE (canvas().getRubberBand().isVisible());
        EXPECT_EQ (selection(), Ids ({ sliceB }));
        EXPECT_EQ (canvas().localPointToGlobal (centreOf (sliceA)), onScreen);

        // One undo takes back the last move alone.
        ASSERT_TRUE (controller.undo());
        EXPECT_EQ (slice (sliceB).getTransform().transform, startB);
        EXPECT_EQ (slice (sliceD).getTransform().transform, movedD);
    }
}

TEST_F (StageCanvasTest, AMiddleClickOnTheSelectionFrameOnlyPans)
{
    open();
    controller.setSelection ({ sliceA }, true, true);
    auto commitsBefore = main.commits;

    // On A's frame: a click there would be handed to the item under it.
    for (auto at : { centreOf (sliceA), stageToCanvas ({ 950, 530 }) })
    {
        mouse.press (at, {}, middle);
        mouse.release (at);

        EXPECT_FALSE (window.zoomport.isPanMode());
        EXPECT_FALSE (controller.isPanMode());
        EXPECT_EQ (selection(), Ids ({ sliceA }));
    }

    EXPECT_EQ (main.commits, commitsBefore);
}

TEST_F (StageCanvasTest, TheWheelZoomsAboutThePointUnderTheMouse)
{
    open();
    controller.setSelection ({ sliceB }, true, true);
    EXPECT_EQ (manager().widget.getHandleSize(), TransformerWidget::handleSizeForZoom (0.5f));
    auto target = centreOf (sliceB);
    auto screenPoint = canvas().localPointToGlobal (target);
    juce::Desktop::setMousePosition (screenPoint.roundToInt());
    pump();

    mouse.wheel (target, 0.8f);

    EXPECT_NEAR (window.zoomport.getContentScale(), 0.75f, 1.0e-4f);
    EXPECT_NEAR (controller.getZoom(), 0.75f, 1.0e-4f);

    // The canvas point under the pointer stays under it.
    EXPECT_NEAR (canvas().localPointToGlobal (target).x, screenPoint.x, 1.0f);
    EXPECT_NEAR (canvas().localPointToGlobal (target).y, screenPoint.y, 1.0f);

    // The handles keep their size on the screen.
    EXPECT_EQ (manager().widget.getHandleSize(), TransformerWidget::handleSizeForZoom (0.75f));
}

TEST_F (StageCanvasTest, CtrlAndShiftInvertTheMagnetAndTheProportionsWhileHeld)
{
    open();
    controller.snapping = true;
    controller.keepProportions = true;
    controller.fireToolsChanged();
    EXPECT_TRUE (manager().isSnapping());
    EXPECT_TRUE (manager().isKeepProportions());

    setKeysHeld (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (manager().isSnapping());
    EXPECT_FALSE (manager().isKeepProportions());

    setKeysHeld ({});
    EXPECT_TRUE (manager().isSnapping());
    EXPECT_TRUE (manager().isKeepProportions());
    EXPECT_TRUE (controller.snapping);
}

TEST_F (StageCanvasTest, TheMagnetPullsASliceDroppedNearTheStageCentreOntoIt)
{
    open();
    controller.snapping = true;
    controller.fireToolsChanged();

    // B, taken by its centre and dropped a few units off the stage centre.
    mouse.drag (centreOf (sliceB), { 46349.0f, 46333.0f });

    EXPECT_EQ (centreOf (sliceB), Point (46340.0f, 46340.0f));
}

TEST_F (StageCanvasTest, TheMagnetMirrorsAboutTheStageCentre)
{
    // M is dropped with its centre at x 46005, where nothing lies within
    // reach, and N, the item nearest to it, offers nothing to mirror onto.
    // Mirrored about the stage centre the point lies 5 from T's left edge
    // (46680): M lands as far left of the centre as that edge lies right.
    using namespace StageTest;
    controller.setScreens ({ screenRecord (wallScreen, "Wall", { sliceRecord (sliceA, "M", { 100, 800, 100, 100 }),
                                                                 sliceRecord (sliceB, "N", { 695, 700, 60, 60 }),
                                                                 sliceRecord (sliceC, "T", { 1300, 100, 100, 100 }) }) });
    open();
    controller.snapping = true;
    controller.fireToolsChanged();

    mouse.drag (centreOf (sliceA), { 46005.0f, 46500.0f });

    EXPECT_FLOAT_EQ (centreOf (sliceA).x, 2 * 46340.0f - 46680.0f);
}

//==============================================================================
TEST_F (StageCanvasTest, TheRubberBandSelectsCrossedAndEnclosedItems)
{
    open();
    auto commitsBefore = main.commits;

    // From empty canvas: B lies wholly inside the band, C is only crossed, A is not touched.
    mouse.press (stageToCanvas ({ 1050, 50 }));
    EXPECT_TRUE (canvas().getRubberBand().isVisible());
    mouse.dragTo (stageToCanvas ({ 1200, 150 }));
    mouse.dragTo (stageToCanvas ({ 1350, 250 }));
    EXPECT_EQ (selection(), Ids ({ sliceB }));
    mouse.dragTo (stageToCanvas ({ 1500, 750 }));
    EXPECT_EQ (canvas().getRubberBand().getBounds(),
               juce::Rectangle<float> (stageToCanvas ({ 1050, 50 }), stageToCanvas ({ 1500, 750 })).toNearestInt());
    mouse.release (stageToCanvas ({ 1500, 750 }));

    EXPECT_EQ (selection(), Ids ({ sliceB, sliceC }));
    EXPECT_FALSE (canvas().getRubberBand().isVisible());
    EXPECT_GT (main.commits, commitsBefore);
    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 0);
}

TEST_F (StageCanvasTest, TheRubberBandLeavesTheOriginMarkerAlone)
{
    open();

    // The band encloses the stage centre and crosses A's corner.
    mouse.drag (stageToCanvas ({ 990, 580 }), stageToCanvas ({ 940, 520 }));

    EXPECT_EQ (selection(), Ids ({ sliceA }));
    EXPECT_FALSE (manager().isSelectionLocked());
}

TEST_F (StageCanvasTest, ALockedGuideIsNeitherPickedNorCaughtNorFramed)
{
    auto picture = writePicture (privateFolder().getChildFile ("guide.png"),
                                 3000, 400);
    open();
    auto framedWithoutGuide = canvas().getItemsBounds();

    controller.setGuideImage (picture);
    auto* guide = controller.getGuide();
    ASSERT_NE (guide, nullptr);
    auto guideId = guide->getUid();
    ASSERT_NE (canvas().getGuideItem(), nullptr);
    EXPECT_GT (canvas().getItemsBounds().getWidth(), framedWithoutGuide.getWidth());

    // The item shows the guide's opacity.
    EXPECT_NEAR (canvas().getGuideItem()->getAlpha(), 38.0f / 255.0f, 1.0e-3f);
    controller.setGuideOpacity (0.5f);
    EXPECT_NEAR (canvas().getGuideItem()->getAlpha(), 128.0f / 255.0f, 1.0e-3f);

    // Right of the slices, below B: only the guide is there.
    auto onGuideOnly = stageToCanvas ({ 2100, 580 });
    controller.setSelection ({}, true, true);
    mouse.click (onGuideOnly);
    EXPECT_EQ (selection(), Ids ({ guideId }));

    controller.ItemStateController::setLocked (guideId, true);
    controller.notifySelectionChanged();
    EXPECT_FALSE (canvas().getItems().contains (canvas().getGuideItem()));

    mouse.click (onGuideOnly);
    EXPECT_TRUE (selection().isEmpty());

    mouse.drag (stageToCanvas ({ 2300, 480 }), stageToCanvas ({ 2000, 620 }));
    EXPECT_TRUE (selection().isEmpty());
    EXPECT_EQ (canvas().getItemsBounds(), framedWithoutGuide);

    controller.ItemStateController::setLocked (guideId, false);
    controller.notifySelectionChanged();
    EXPECT_EQ (canvas().getItems().getLast(), canvas().getGuideItem());
    mouse.click (onGuideOnly);
    EXPECT_EQ (selection(), Ids ({ guideId }));
}

TEST_F (StageCanvasTest, OnlyOnePictureFileIsTakenAsTheGuide)
{
    open();
    auto folder = privateFolder().getChildFile ("drops");
    folder.createDirectory();
    auto png = writePicture (folder.getChildFile ("stage.PNG"), 40, 20);
    auto folderNamedLikeAPicture = folder.getChildFile ("pictures.png");
    folderNamedLikeAPicture.createDirectory();

    const struct { juce::StringArray files; bool accepted; } cases[] {
        { { png.getFullPathName() }, true },
        { { folder.getChildFile ("a.jpeg").getFullPathName() }, true },
        { { folder.getChildFile ("b.JpG").getFullPathName() }, true },
        { { folder.getChildFile ("c.gif").getFullPathName() }, false },
        { { folder.getChildFile ("png").getFullPathName() }, false },
        { { "/a.png/x" }, false },
        { { "a.png" }, false },
        { { folder.getFullPathName() }, false },
        { { folderNamedLikeAPicture.getFullPathName() }, false },
        { { png.getFullPathName(), folder.getChildFile ("a.jpg").getFullPathName() }, false },
        { {}, false },
    };

    for (auto& c : cases)
        EXPECT_EQ (canvas().isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (", ");

    canvas().filesDropped ({ png.getFullPathName() }, 0, 0);
    ASSERT_NE (controller.getGuide(), nullptr);
    EXPECT_EQ (controller.getGuide()->getFile(), png);
    ASSERT_NE (canvas().getGuideItem(), nullptr);
    EXPECT_EQ (canvas().getGuideItem()->getComponentID(), itemIdToText (controller.getGuide()->getUid()));
}

//==============================================================================
TEST_F (StageCanvasTest, AnAltDragLeavesACopyWhereTheFocalWasDropped)
{
    auto* focal = addFocal (stageToCanvas ({ 1500, 450 }), 300.0f);
    auto focalId = focal->getUid();
    auto startPlacement = focal->getTransform().transform;
    controller.storeStage();
    open();

    auto start = centreOf (focalId);
    mouse.press (start, alt);
    mouse.dragTo (start + Point (20.0f, 0.0f));
    EXPECT_EQ (canvas().getGhostItems().size(), 1);
    EXPECT_TRUE (canvas().getGhostItems()[0]->isVisible());
    mouse.dragTo (start + Point (50.0f, 0.0f));
    mouse.dragTo (start + Point (80.0f, 0.0f));
    mouse.release (start + Point (80.0f, 0.0f));

    auto& focals = controller.getCurrentLook()->getFocals();
    ASSERT_EQ (focals.size(), 2);
    EXPECT_EQ (focals[0]->getUid(), focalId);
    EXPECT_EQ (focals[0]->getTransform().transform, startPlacement);
    EXPECT_EQ (focals[1]->getTransform().transform, startPlacement.translated (80.0f, 0.0f));
    EXPECT_EQ (selection(), Ids ({ focals[1]->getUid() }));

    // The copy is one undo step: the end of the move stores nothing more.
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions(), juce::StringArray ({ "Duplicate Focal(s)" }));

    // The items follow: the original back at its start, the copy at the drop.
    EXPECT_EQ (canvas().getFocalItems().size(), 2);
    EXPECT_EQ (centreOf (focalId), start);
    EXPECT_EQ (centreOf (focals[1]->getUid()), start + Point (80.0f, 0.0f));
    EXPECT_TRUE (canvas().getGhostItems().isEmpty());

    // One undo: the focal alone, back at its start (as the document's text keeps it).
    ASSERT_TRUE (controller.undo());
    ASSERT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
    auto placement = controller.getCurrentLook()->getFocals()[0]->getTransform().transform;
    EXPECT_NEAR (placement.getTranslationX(), startPlacement.getTranslationX(), 0.1f);
    EXPECT_NEAR (placement.getTranslationY(), startPlacement.getTranslationY(), 0.1f);
}

TEST_F (StageCanvasTest, ReleasingAltBeforeTheDropMovesWithoutCopying)
{
    auto* focal = addFocal (stageToCanvas ({ 1500, 450 }), 300.0f);
    open();

    auto start = centreOf (focal->getUid());
    mouse.press (start, alt);
    mouse.dragTo (start + Point (20.0f, 0.0f));
    mouse.dragTo (start + Point (40.0f, 0.0f));
    EXPECT_TRUE (canvas().getGhostItems()[0]->isVisible());

    setKeysHeld ({});
    EXPECT_FALSE (canvas().getGhostItems()[0]->isVisible());
    mouse.dragTo (start + Point (60.0f, 0.0f));
    mouse.release (start + Point (60.0f, 0.0f));

    EXPECT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
    EXPECT_EQ (centreOf (focal->getUid()), start + Point (60.0f, 0.0f));
    EXPECT_EQ (countUndoSteps ("Duplicate Focal(s)"), 0);
    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 1);
}

TEST_F (StageCanvasTest, AltCopiesOnlyOnAMove)
{
    auto* focal = addFocal (stageToCanvas ({ 1500, 450 }), 300.0f);
    auto focalId = focal->getUid();
    open();

    auto start = centreOf (focalId);
    auto& widget = manager().widget;
    auto handle = [&widget] (int index) { return widget.getHandlePoints()[(size_t) index]; };

    struct Gesture { const char* what; std::function<void()> run; };
    const Gesture gestures[] {
        { "a click with Alt", [&] { mouse.click (start, alt); } },
        { "an Alt-scale about the centre", [&] { mouse.drag (handle (8), handle (8) + Point (40.0f, 30.0f), alt); } },
        { "an Alt-rotate", [&] { mouse.drag (handle (9), handle (9) + Point (60.0f, 10.0f), alt); } },
        { "an Alt-nudge", [&]
          {
              juce::ModifierKeys::currentModifiers = alt;
              widget.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, alt, 0));
              juce::ModifierKeys::currentModifiers = {};
          } },
        { "a typed position with Alt held", [&]
          {
              juce::ModifierKeys::currentModifiers = alt;
              manager().setPosition (manager().getTransformedOutline().getBounds().getTopLeft() + Point (5.0f, 0.0f));
              juce::ModifierKeys::currentModifiers = {};
          } },
    };

    for (auto& gesture : gestures)
    {
        controller.setSelection ({ focalId }, true, true);
        gesture.run();

        EXPECT_EQ (controller.getCurrentLook()->getFocals().size(), 1) << gesture.what;
        EXPECT_EQ (selection(), Ids ({ focalId })) << gesture.what;
        EXPECT_TRUE (canvas().getGhostItems().isEmpty()) << gesture.what;
    }

    // A rubber band released with Alt keeps what it caught.
    mouse.drag (stageToCanvas ({ 1250, 250 }), stageToCanvas ({ 1400, 420 }), alt);
    EXPECT_EQ (selection(), Ids ({ focalId }));
    EXPECT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
    EXPECT_EQ (countUndoSteps ("Duplicate Focal(s)"), 0);
}

TEST_F (StageCanvasTest, ClicksOnCoveredPartsToggleTheSlicesOfASelectedFocal)
{
    auto* focal = openWithFocalOverB();
    ASSERT_NE (focal, nullptr);
    auto focalId = focal->getUid();
    auto offPart = stageToCanvas ({ 1030, 150 });

    // On a focal that is not selected the part takes the click and only selects the focal.
    mouse.click (onFocalPartOfB);
    pump();
    EXPECT_EQ (selection(), Ids ({ focalId }));
    EXPECT_TRUE (focal->excludedIds.isEmpty());

    // On the selected focal the press lands on the frame and is handed to the part.
    mouse.click (onFocalPartOfB);
    pump();
    EXPECT_EQ (focal->excludedIds, Ids ({ sliceB }));
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), 1);
    EXPECT_TRUE (canvas().getGhostItems().isEmpty());

    mouse.click (onFocalPartOfB);
    pump();
    EXPECT_TRUE (focal->excludedIds.isEmpty());
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), 2);

    // A click on the frame off the covered part changes nothing.
    mouse.click (offPart);
    pump();
    EXPECT_TRUE (focal->excludedIds.isEmpty());
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), 2);
    EXPECT_EQ (selection(), Ids ({ focalId }));
}

// Once the frame is gone the keys stay with the stage. They must not land on
// a covered part of some focal, where Return would toggle its slice.
TEST_F (StageCanvasTest, WithoutAFrameTheKeysStayWithTheStage)
{
    auto* focal = openWithFocalOverB();
    ASSERT_NE (focal, nullptr);
    const auto onEmptyStage = stageToCanvas ({ 600, 800 });

    struct Case
    {
        const char* what;
        std::function<void()> clear;
    };

    const Case cases[] = {
        { "a click on the empty stage", [&] { mouse.click (onEmptyStage); } },
        { "the selection cleared from a list", [&] { controller.setSelection ({}, true, true); } },
    };

    for (const auto& c : cases)
    {
        mouse.click (centreOf (sliceA));
        ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return manager().widget.hasKeyboardFocus (false); })) << c.what;

        c.clear();
        pump();
        ASSERT_TRUE (selection().isEmpty()) << c.what;
        EXPECT_TRUE (canvas().hasKeyboardFocus (false)) << c.what;

        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        // A covered part would select its focal, then toggle its slice.
        for (int i = 0; i < 2; ++i)
        {
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            pump();
        }

        EXPECT_TRUE (selection().isEmpty()) << c.what;
        EXPECT_TRUE (focal->excludedIds.isEmpty()) << c.what;
        EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), 0) << c.what;
    }
}

TEST_F (StageCanvasTest, ARebuildWorksOutTheCoveredPartsAtOnceAsEachItemWouldAlone)
{
    // Focals turned, stretched and partial, over one slice or several.
    addFocal (stageToCanvas ({ 480, 270 }), 700.0f)->cover = 1;
    auto* turned = StageTest::addFocal (controller, { 46000.0f, 45600.0f, 500.0f, 300.0f }, 0.3f);
    turned->cover = 1;
    auto* stretched = addFocal (stageToCanvas ({ 1300, 600 }), 900.0f);
    stretched->cover = 1;
    auto placement = stretched->getTransform();
    placement.transform = placement.transform.scaled (1.0f, 1.4f, 46340.0f, 46340.0f);
    stretched->setTransform (placement);
    controller.updateFocalCoverage();

    // The canvas's first build makes every item from parts worked out beforehand.
    open();
    EXPECT_EQ (canvas().getCoveredParts().getPartsMadeOnDemand(), 0);

    int parts = 0;

    for (auto* focal : controller.getCurrentLook()->getFocals())
    {
        ASSERT_FALSE (focal->coveredIds.isEmpty());
        parts += expectPartsAsMadeAlone (*focal);
    }

    EXPECT_GE (parts, 5);
}

TEST_F (StageCanvasTest, APressHeldStillIsAClickAsAQuickOneIs)
{
    // The framework counts a press held longer than 300 ms as dragged; only
    // movement may make a drag here, on the canvas as on the frame.
    auto* focal = openWithFocalOverB();
    ASSERT_NE (focal, nullptr);
    auto focalId = focal->getUid();
    auto heldClick = [&]
    {
        mouse.press (onFocalPartOfB);
        mouse.wait (800);
        mouse.release (onFocalPartOfB);
        pump();
    };

    // Not selected yet: the press on the canvas only selects the focal.
    heldClick();
    EXPECT_EQ (selection(), Ids ({ focalId }));
    EXPECT_TRUE (focal->excludedIds.isEmpty());

    // Selected: the press lands on the frame and the part takes the click.
    heldClick();
    EXPECT_EQ (focal->excludedIds, Ids ({ sliceB }));
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), 1);
    EXPECT_TRUE (canvas().getGhostItems().isEmpty());
    EXPECT_FALSE (manager().widget.isDraggingNow());
}

TEST_F (StageCanvasTest, HiddenFocalsGetTheirCoveredPartsWhenShownOrOnceTheStageHasBeenPainted)
{
    auto addFocals = [&]
    {
        addFocal (stageToCanvas ({ 480, 270 }), 700.0f)->cover = 1;
        StageTest::addFocal (controller, { 46000.0f, 45600.0f, 500.0f, 300.0f }, 0.3f)->cover = 1;
        controller.updateFocalCoverage();
    };

    addFocals();
    open();

    auto* look = controller.getCurrentLook();
    const auto lookId = look->getUid();
    const auto& focals = look->getFocals();

    // Focals made while their Look is folded (as an undo can make them) get
    // items made hidden, and without their parts yet.
    auto rebuildFolded = [&]
    {
        controller.ItemStateController::setFolded (lookId, true);

        while (! focals.isEmpty())
            look->removeFocal (focals.getLast());

        addFocals();
        rebuild();

        for (auto* focal : focals)
        {
            EXPECT_FALSE (focalItem (*focal).isVisible());
            EXPECT_TRUE (focalItem (*focal).getCoveredButtons().isEmpty());
        }
    };

    auto expectAllPartsMade = [&]
    {
        int parts = 0;

        for (auto* focal : focals)
        {
            EXPECT_FALSE (focalItem (*focal).arePartsWaiting());
            parts += expectPartsAsMadeAlone (*focal);
        }

        EXPECT_GE (parts, 3);
    };

    // Shown before anything caught up: each item makes its parts at once.
    rebuildFolded();
    controller.ItemStateController::setFolded (lookId, false);
    controller.notifySelectionChanged();
    expectAllPartsMade();

    // Left hidden: they are made once the stage has been painted.
    rebuildFolded();
    canvas().repaint();
    EXPECT_TRUE (MessageLoop::pumpUntil ([&]
    {
        return std::none_of (focals.begin(), focals.end(), [&] (auto* f) { return focalItem (*f).arePartsWaiting(); });
    }));

    for (auto* focal : focals)
        EXPECT_FALSE (focalItem (*focal).isVisible());

    expectAllPartsMade();
}

// A click that selects a slice changes no focal: the item of a focal over
// it, hidden with its Look, keeps its covered parts as they are rather than
// working them all out again at the next catch-up.
TEST_F (StageCanvasTest, SelectingASliceLeavesTheCoveredPartsOfAHiddenFocalOverItAlone)
{
    auto* focal = addFocal (stageToCanvas ({ 480, 270 }), 1200.0f);
    controller.updateFocalCoverage();
    ASSERT_TRUE (focal->coveredIds.contains (sliceA));
    open();

    // A new Look becomes current, and the focal's own folds away.
    controller.addLook();
    canvas().repaint();
    auto& hidden = focalItem (*focal);
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return ! hidden.arePartsWaiting(); }));
    ASSERT_FALSE (hidden.isVisible());

    std::map<const CoveredButton*, juce::Rectangle<int>> partsBefore;

    for (auto* part : hidden.getCoveredButtons())
        partsBefore[part] = part->getBounds();

    ASSERT_FALSE (partsBefore.empty());

    for (auto id : { sliceD, sliceA })
    {
        mouse.click (centreOf (id));
        ASSERT_EQ (selection(), Ids ({ id }));
        EXPECT_FALSE (hidden.arePartsWaiting()) << "after selecting " << id;
    }

    std::map<const CoveredButton*, juce::Rectangle<int>> partsAfter;

    for (auto* part : hidden.getCoveredButtons())
        partsAfter[part] = part->getBounds();

    EXPECT_EQ (partsAfter, partsBefore);
}

//==============================================================================
TEST_F (StageCanvasTest, TwinsMirrorAboutTheStageCentre)
{
    auto* focal = addFocal ({ 47340.0f, 46000.0f }, 400.0f);
    focal->twin = 1;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    ASSERT_NE (twin, nullptr);
    open();

    const struct { int orientation; float rotation, twinRotation; } cases[] { { 1, 0.3f, -0.3f }, { 0, 0.3f, 0.3f } };

    for (auto& c : cases)
    {
        focal->twinOrientation = c.orientation;
        controller.setSelection ({ focal->getUid() }, true, true);
        manager().setRotation (c.rotation);

        EXPECT_NEAR (focal->getTransform().rotation, c.rotation, 1.0e-5f);
        EXPECT_NEAR (twin->getTransform().rotation, c.twinRotation, 1.0e-5f) << c.orientation;

        // Mirrored about the stage's vertical centre line, at the same height.
        EXPECT_NEAR (placedCentre (*twin).x, 92680.0f - placedCentre (*focal).x, 0.05f);
        EXPECT_NEAR (placedCentre (*twin).y, placedCentre (*focal).y, 0.05f);

        // The twin's item shows the twin's placement.
        EXPECT_NEAR (centreOf (twin->getUid()).x, placedCentre (*twin).x, 0.5f);
        EXPECT_NEAR (twin->getStageItem()->getRotation(), c.twinRotation, 1.0e-5f);
        manager().setRotation (0.0f);
    }

    // While a drag moves the focal, a line joins it to its twin; the drop ends it.
    controller.setSelection ({}, true, true);
    auto start = centreOf (focal->getUid());
    mouse.press (start);
    mouse.dragTo (start + Point (50.0f, 0.0f));
    mouse.dragTo (start + Point (100.0f, 0.0f));
    EXPECT_EQ (canvas().getTwinLineFocals(), Ids ({ focal->getUid() }));
    EXPECT_NEAR (placedCentre (*twin).x, 92680.0f - placedCentre (*focal).x, 0.05f);
    mouse.release (start + Point (100.0f, 0.0f));
    EXPECT_TRUE (canvas().getTwinLineFocals().isEmpty());

    // Dragged back so the focal is centred at (47340, 46000).
    start = centreOf (focal->getUid());
    mouse.drag (start, start + Point (47340.0f, 46000.0f) - placedCentre (*focal));

    // A focal centred at (47340, 46000) has its twin centred at (45340, 46000).
    EXPECT_NEAR (placedCentre (*focal).x, 47340.0f, 0.5f);
    EXPECT_NEAR (placedCentre (*twin).x, 92680.0f - placedCentre (*focal).x, 0.05f);
    EXPECT_NEAR (placedCentre (*twin).x, 45340.0f, 0.5f);
    EXPECT_NEAR (placedCentre (*twin).y, 46000.0f, 0.5f);
}

// The release of a press repaints what it changed, never the whole stage:
// the items repaint themselves, and so does the frame.
TEST_F (StageCanvasTest, AReleaseRepaintsOnlyWhatItChanged)
{
    open();
    placePaintProbes();

    const struct { const char* name; Point moveBy; } cases[] { { "click", {} }, { "drag", { 40.0f, 0.0f } } };

    for (auto& c : cases)
    {
        auto from = centreOf (sliceB), to = from + c.moveBy;
        mouse.press (from);

        if (c.moveBy != Point())
            mouse.dragTo (to);

        // What the press and the drag asked for is painted before the release.
        paintAndForget();
        mouse.release (to);
        EXPECT_EQ (selection(), Ids ({ sliceB })) << c.name;
        EXPECT_FALSE (repaintReachedFarAway()) << c.name;
    }

    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 1);
}

TEST_F (StageCanvasTest, TwinsDraggedTogetherEachMoveByTheGesture)
{
    auto* focal = addFocal ({ 47340.0f, 46000.0f }, 400.0f);
    focal->twin = 1;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    ASSERT_NE (twin, nullptr);
    open();

    controller.setSelection ({ focal->getUid(), twin->getUid() }, true, true);
    ASSERT_EQ (manager().getSelectedItems().size(), 2);

    auto focalStart = placedCentre (*focal), twinStart = placedCentre (*twin);
    auto start = centreOf (focal->getUid());
    mouse.drag (start, start + Point (50.0f, 0.0f));

    EXPECT_NEAR (placedCentre (*focal).x, focalStart.x + 50.0f, 0.05f);
    EXPECT_NEAR (placedCentre (*twin).x, twinStart.x + 50.0f, 0.05f);
    EXPECT_NEAR (centreOf (focal->getUid()).x, focalStart.x + 50.0f, 0.5f);
    EXPECT_NEAR (centreOf (twin->getUid()).x, twinStart.x + 50.0f, 0.5f);
}

TEST_F (StageCanvasTest, AFocalRemovedDuringADragLeavesNothingBehind)
{
    auto* focal = addFocal ({ 47340.0f, 46000.0f }, 400.0f);
    focal->twin = 1;
    controller.changeFocalOptions();
    auto* twin = focal->getTwinFocal();
    open();

    auto start = centreOf (focal->getUid());
    mouse.press (start, alt);
    mouse.dragTo (start + Point (20.0f, 0.0f));
    mouse.dragTo (start + Point (30.0f, 0.0f));
    setKeysHeld ({});
    mouse.dragTo (start + Point (40.0f, 0.0f));
    ASSERT_FALSE (canvas().getTwinLineFocals().isEmpty());

    // Delete pressed mid-drag: the item under the mouse goes, and with it
    // every later event of this press.
    controller.removeFocals ({ focal });
    EXPECT_EQ (canvas().getFocalItems().size(), 1);
    canvas().createComponentSnapshot ({ 46000, 45800, 800, 400 });

    mouse.dragTo (start + Point (60.0f, 0.0f));
    mouse.release (start + Point (60.0f, 0.0f));
    pump();

    ASSERT_EQ (controller.getCurrentLook()->getFocals().size(), 1);
    EXPECT_EQ (controller.getCurrentLook()->getFocals()[0], twin);
    EXPECT_EQ (twin->getStageItem(), canvas().getFocalItems()[0]);
    EXPECT_TRUE (canvas().getGhostItems().isEmpty());
    EXPECT_TRUE (canvas().getTwinLineFocals().isEmpty());
    EXPECT_FALSE (manager().widget.isDraggingNow());
    EXPECT_EQ (countUndoSteps ("Duplicate Focal(s)"), 0);
    EXPECT_EQ (countUndoSteps ("Move Stage Items"), 1);

    // The next press works as ever.
    mouse.click (centreOf (twin->getUid()));
    EXPECT_EQ (selection(), Ids ({ twin->getUid() }));
}

TEST_F (StageCanvasTest, DepthFollowsKindSizeAndSelection)
{
    auto picture = writePicture (privateFolder().getChildFile ("depth.png"), 300, 200);
    auto* large = addFocal (stageToCanvas ({ 400, 300 }), 600.0f);
    auto* small = addFocal (stageToCanvas ({ 1500, 300 }), 200.0f);
    open();
    controller.setGuideImage (picture);
    controller.setSelection ({ sliceB }, true, true);

    auto depth = [this] (juce::int64 id) { return canvas().getIndexOfChildComponent (canvas().findItem (id)); };
    auto guideDepth = canvas().getIndexOfChildComponent (canvas().getGuideItem());

    // From the back: unselected slices by falling size, focals by falling size,
    // the guide, the selection, the frame.
    EXPECT_LT (depth (sliceA), depth (sliceC));
    EXPECT_LT (depth (sliceC), depth (sliceD));
    EXPECT_LT (depth (sliceD), depth (large->getUid()));
    EXPECT_LT (depth (large->getUid()), depth (small->getUid()));
    EXPECT_LT (depth (small->getUid()), guideDepth);
    EXPECT_LT (guideDepth, depth (sliceB));
    EXPECT_LT (depth (sliceB), canvas().getIndexOfChildComponent (&manager().widget));
}

TEST_F (StageCanvasTest, AnItemLeavingTheSelectionGoesBackToItsDepth)
{
    open();
    auto depth = [this] (juce::int64 id) { return canvas().getIndexOfChildComponent (canvas().findItem (id)); };

    for (auto id : { sliceA, sliceD })
    {
        controller.setSelection ({ id }, true, true);
        ASSERT_GT (depth (id), depth (sliceB));

        controller.setSelection ({}, true, true);
        EXPECT_LT (depth (sliceA), depth (sliceC));
        EXPECT_LT (depth (sliceC), depth (sliceD));
        EXPECT_LT (depth (sliceD), depth (sliceB));
    }
}

TEST_F (StageCanvasTest, ARebuildLeavesItsItemsInDepthOrder)
{
    // A rebuild sorts its items once, when all of them are made. The small
    // focal is made first, so only the sort puts it in front of the large one.
    auto* small = addFocal (stageToCanvas ({ 1500, 300 }), 200.0f);
    auto* large = addFocal (stageToCanvas ({ 400, 300 }), 600.0f);
    open();
    controller.setSelection ({ sliceB }, true, true);
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    auto depth = [this] (juce::int64 id) { return canvas().getIndexOfChildComponent (canvas().findItem (id)); };
    EXPECT_LT (depth (sliceA), depth (sliceC));
    EXPECT_LT (depth (sliceC), depth (sliceD));
    EXPECT_LT (depth (sliceD), depth (large->getUid()));
    EXPECT_LT (depth (large->getUid()), depth (small->getUid()));
    EXPECT_LT (depth (small->getUid()), depth (sliceB));
    EXPECT_EQ (canvas().getIndexOfChildComponent (&manager().widget), canvas().getNumChildComponents() - 1);
}

TEST_F (StageCanvasTest, ItemsMadeByABuildAreShownInTheirPlaces)
{
    // The items a build makes become the canvas's children only when it sorts
    // them; one selected before the canvas was built takes the selection's
    // place, just behind the frame.
    auto* small = addFocal (stageToCanvas ({ 1500, 300 }), 200.0f);
    auto* large = addFocal (stageToCanvas ({ 400, 300 }), 600.0f);
    controller.setSelection ({ sliceB }, true, true);
    open();

    for (auto id : { sliceA, sliceB, sliceC, sliceD, small->getUid(), large->getUid() })
    {
        auto* item = canvas().findItem (id);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_EQ (item->getParentComponent(), &canvas()) << id;
        EXPECT_TRUE (item->isShowing()) << id;
    }

    auto depth = [this] (juce::int64 id) { return canvas().getIndexOfChildComponent (canvas().findItem (id)); };
    EXPECT_LT (depth (sliceA), depth (sliceC));
    EXPECT_LT (depth (sliceC), depth (sliceD));
    EXPECT_LT (depth (sliceD), depth (large->getUid()));
    EXPECT_LT (depth (large->getUid()), depth (small->getUid()));
    EXPECT_EQ (depth (sliceB), canvas().getIndexOfChildComponent (&manager().widget) - 1);
    EXPECT_EQ (canvas().getIndexOfChildComponent (&manager().widget), canvas().getNumChildComponents() - 1);
    EXPECT_TRUE (canvas().findItem (sliceB)->isSelected());
}

TEST_F (StageCanvasTest, TheEmptyStageShowsTheAnimationUntilItemsAppear)
{
    juce::Array<ArenaScreen> records;

    for (auto* screen : controller.getScreens())
        records.add (screen->screen);

    ASSERT_FALSE (records.isEmpty());
    controller.setScreens ({});
    auto& player = canvas().getFlipPlayer();

    // The program's frame size, with a small sheet to save decoding the real one.
    std::atomic<int> decodes { 0 };
    player.setSpriteSheet ({ 4900, 4760 }, [&decodes]
    {
        ++decodes;
        return juce::Image (juce::Image::ARGB, 100, 100, true);
    }, 10, 10);
    open();

    EXPECT_EQ (canvas().getItemsBounds(), juce::Rectangle<int> (43095, 43102, 6490, 6476));
    EXPECT_EQ (player.getBounds(), juce::Rectangle<int> (46095, 46102, 490, 476));
    EXPECT_TRUE (player.isVisible());
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (MessageLoop::pumpUntil ([&player] { return player.isSheetLoaded(); }));

    // Whatever brings items or takes them away, the animation shows exactly
    // while there are none; no zoom to fit is asked for on the way.
    auto expectShownWhileEmpty = [&player] (bool empty, const char* after)
    {
        EXPECT_EQ (player.isVisible(), empty) << after;
        EXPECT_EQ (player.isPlaying(), empty) << after;
    };

    auto* focal = addFocal ({ 46340.0f, 46340.0f }, 400.0f);
    controller.broadcast ([look = controller.getCurrentLook()] (KorvController::Listener& l) { l.focalsChanged (look, false); });
    expectShownWhileEmpty (false, "a focal added");
    EXPECT_FALSE (player.isSheetLoaded());
    EXPECT_EQ (decodes, 1);

    controller.removeFocals ({ focal });
    expectShownWhileEmpty (true, "the focal removed");

    // Arena's setup emptied and filled again: the model is reloaded each time.
    controller.setScreens (records);
    rebuild();
    expectShownWhileEmpty (false, "the screens back");

    controller.setScreens ({});
    rebuild();
    expectShownWhileEmpty (true, "the screens gone again");

    EXPECT_TRUE (MessageLoop::pumpUntil ([&player] { return player.isSheetLoaded(); }));
}

//==============================================================================
// An undo or a redo reloads the whole model from the document. The stage keeps
// the items of what did not change, so only what changed is made or painted
// again: the same components stay, with what they show.
class StageUndoTest : public StageCanvasTest
{
protected:
    void SetUp() override
    {
        StageCanvasTest::SetUp();

        // The stage as a document holds it, so a reload reads it back.
        controller.setChild (juce::ValueTree ("assFile").setProperty ("name", juce::String(), nullptr)
                                                        .setProperty ("x", 1920, nullptr)
                                                        .setProperty ("y", 1080, nullptr));
        focal = addFocal (stageToCanvas ({ 300, 200 }), 400.0f);
        controller.storeStage();
        controller.loadFromDocument();
        open();
        focal = controller.getCurrentLook()->getFocals().getFirst();
    }

    // Safe pointers: an item deleted and made again at the same address
    // must not pass for the same item.
    using Items = std::map<juce::String, juce::Component::SafePointer<juce::Component>>;

    Items itemsById() const
    {
        Items found;

        for (auto* child : window.canvas->getChildren())
            if (child->getComponentID().isNotEmpty())
                found[child->getComponentID()] = child;

        return found;
    }

    FocalSlice* focal = nullptr;
};

TEST_F (StageUndoTest, AnUndoKeepsTheItemsOfWhatItDidNotChange)
{
    const auto before = itemsById();
    const juce::Component::SafePointer<juce::Component> focalItem (canvas().findItem (focal->getUid()));
    ASSERT_EQ (before.size(), 5u) << "four slices and the focal";
    ASSERT_NE (focalItem, nullptr);
    auto coveredBefore = dynamic_cast<FocalStageItem&> (*focalItem).getCoveredButtons().size();

    // A move of B, undone and redone: every item stays, B's goes back and forth.
    auto startB = centreOf (sliceB);
    mouse.drag (startB, startB + Point (40.0f, 0.0f));
    ASSERT_EQ (countUndoSteps ("Move Stage Items"), 1);
    auto movedB = centreOf (sliceB);

    for (auto step : { 0, 1, 2 })
    {
        step == 1 ? controller.redo() : controller.undo();

        EXPECT_EQ (itemsById(), before) << "step " << step;
        EXPECT_EQ (centreOf (sliceB), step == 1 ? movedB : startB) << "step " << step;
        EXPECT_EQ (focal->getStageItem(), focalItem.getComponent());
        ASSERT_NE (focalItem, nullptr) << "step " << step;
        EXPECT_EQ (dynamic_cast<FocalStageItem&> (*focalItem).getCoveredButtons().size(), coveredBefore);
    }

    // A Look's rename undone: the focal's Look is read again, its item stays.
    controller.getCurrentLook()->setName ("Chorus");
    controller.lookNameChanged();
    controller.undo();
    EXPECT_EQ (itemsById(), before);
    EXPECT_EQ (controller.getCurrentLook()->getFocals().getFirst()->getStageItem(), focalItem.getComponent());
}

TEST_F (StageUndoTest, AnUndoMakesAndDeletesOnlyTheItemsOfWhatItAddedOrRemoved)
{
    const auto before = itemsById();

    controller.setSelection ({ sliceA }, true, true);
    controller.addFocal();
    auto* added = controller.getCurrentLook()->getFocals().getLast();
    ASSERT_NE (added, focal);
    auto addedId = itemIdToText (added->getUid());
    auto withAdded = itemsById();
    ASSERT_EQ (withAdded.size(), before.size() + 1);

    controller.undo();
    EXPECT_EQ (itemsById(), before);

    controller.redo();
    auto redone = itemsById();
    ASSERT_EQ (redone.size(), withAdded.size());
    ASSERT_TRUE (redone.count (addedId) > 0);

    for (auto& [id, component] : before)
        EXPECT_EQ (redone[id], component) << id;

    // The focal made again covers A as before, and the frame shows the
    // selection the document holds at that step: the new focal.
    EXPECT_TRUE (controller.isSelected (itemIdFromText (addedId)));
    EXPECT_EQ (manager().getSelectedItems(), juce::Array<TransformableComponent*> ({ canvas().findItem (itemIdFromText (addedId)) }));
}

TEST_F (StageUndoTest, AKeptFocalOfAFoldedLookLeavesThePartsOfMovedSlicesWaitingUntilShown)
{
    // The focal covers A, and its Look is folded, in the document too.
    focal->cover = 1;
    controller.updateFocalCoverage();
    ASSERT_TRUE (focal->coveredIds.contains (sliceA));
    const juce::Component::SafePointer<FocalStageItem> kept (&focalItem (*focal));
    const auto lookId = controller.getCurrentLook()->getUid();
    controller.ItemStateController::setFolded (lookId, true);
    controller.notifySelectionChanged();
    controller.commit();
    ASSERT_FALSE (kept->isVisible());

    // A moved beside the folded focal, its parts caught up after the paint.
    auto onA = stageToCanvas ({ 800, 450 });
    mouse.drag (onA, onA + Point (40.0f, 0.0f));
    ASSERT_EQ (countUndoSteps ("Move Stage Items"), 1);
    canvas().repaint();
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return kept != nullptr && ! kept->arePartsWaiting(); }));

    // Undone and redone: the item stays, and the parts of A wait until shown.
    for (auto step : { 0, 1 })
    {
        step == 0 ? controller.undo() : controller.redo();
        auto* reloaded = controller.getCurrentLook()->getFocals().getFirst();
        ASSERT_NE (kept, nullptr) << "step " << step;
        ASSERT_EQ (canvas().findItem (reloaded->getUid()), kept.getComponent()) << "step " << step;
        EXPECT_FALSE (kept->isVisible()) << "step " << step;
        EXPECT_TRUE (kept->arePartsWaiting()) << "step " << step;
    }

    // Shown: the parts are those of A where the redo put it.
    controller.ItemStateController::setFolded (lookId, false);
    controller.notifySelectionChanged();
    ASSERT_TRUE (kept->isVisible());
    EXPECT_FALSE (kept->arePartsWaiting());
    EXPECT_GE (expectPartsAsMadeAlone (*controller.getCurrentLook()->getFocals().getFirst()), 1);
}

// An undo or a redo of a move repaints what moved and the frame, not the
// whole stage: the selected item comes back behind the frame, which stays
// in front, and the keys held meanwhile change nothing that shows.
TEST_F (StageUndoTest, AnUndoOrARedoOfAMoveRepaintsOnlyWhatMoved)
{
    placePaintProbes();
    mouse.click (centreOf (sliceB));
    auto startB = centreOf (sliceB);
    mouse.drag (startB, startB + Point (40.0f, 0.0f));
    ASSERT_EQ (countUndoSteps ("Move Stage Items"), 1);

    for (auto step : { 0, 1 })
    {
        // Ctrl goes down and up around it, as with the keys that undo and redo.
        paintAndForget();
        setKeysHeld (juce::ModifierKeys::ctrlModifier);
        step == 0 ? controller.undo() : controller.redo();
        setKeysHeld ({});
        EXPECT_EQ (centreOf (sliceB), startB + Point (step == 0 ? 0.0f : 40.0f, 0.0f)) << "step " << step;
        EXPECT_EQ (manager().getSelectedItems(), juce::Array<TransformableComponent*> ({ &item (sliceB) })) << "step " << step;
        EXPECT_FALSE (repaintReachedFarAway()) << "step " << step;
    }
}

// Undone, Add Focal takes the focal's item away and selects again what was
// selected before; redone, it makes the item again and selects it. Neither
// hides the frame on the way: the frame covers the whole stage, and hiding
// or showing it would repaint all of it.
TEST_F (StageUndoTest, AnUndoOrARedoOfAddFocalRepaintsOnlyAroundTheFocal)
{
    placePaintProbes();
    mouse.click (stageToCanvas ({ 800, 450 }));
    ASSERT_EQ (selection(), Ids ({ sliceA }));
    controller.addFocal();
    const auto addedId = controller.getCurrentLook()->getFocals().getLast()->getUid();
    ASSERT_EQ (selection(), Ids ({ addedId }));

    for (auto step : { 0, 1 })
    {
        paintAndForget();
        setKeysHeld (juce::ModifierKeys::ctrlModifier);
        step == 0 ? controller.undo() : controller.redo();
        setKeysHeld ({});

        auto selectedId = step == 0 ? sliceA : addedId;
        EXPECT_EQ (canvas().findItem (addedId) != nullptr, step == 1) << "step " << step;
        EXPECT_EQ (manager().getSelectedItems(), juce::Array<TransformableComponent*> ({ canvas().findItem (selectedId) })) << "step " << step;
        EXPECT_FALSE (repaintReachedFarAway()) << "step " << step;
    }
}
