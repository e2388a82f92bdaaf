/*
 * Tests the main window's content component against a controller that has imported a two-screen
 * setup file: the layout of its columns, fitting and zooming the stage, the key commands, which
 * parts listen to the controller, focus after dialogs and how the selection shows across panels.
 * MainComponentTest builds the controller with a recording listener and then a MainComponent over
 * it. Most tests call keyPressed or the controller directly, while others show the component in a
 * ToolkitTest window and drive it with mouse and keyboard helpers. MainSelectionTest adds two
 * Looks with named focals and checks that every panel highlights what the model holds selected.
 */
#include "tests/ui/panels/ListTestSupport.h"
#include "app/ItemId.h"
#include "app/KorvantisApplication.h"
#include "resolume/OpenGLPreview.h"
#include "ui/panels/MainComponent.h"
#include "ui/stage/StageLookup.h"

using namespace PanelTest;

namespace
{
    // Short names for the modifier flags, combined with | when building the key presses below.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // Builds a key press with no text character, so each handler under test sees only the key code
    // and the modifier flags.
    juce::KeyPress key (int code, int modifiers = 0)    { return juce::KeyPress (code, modifiers, 0); }

    // The main component as the main window holds it, on a controller that
    // imported a two-screen Arena setup.
    class MainComponentTest : public PanelTestBase
    {
    protected:
        // The setup file is written before the controller exists so that the controller imports it
        // on construction; the listener is added before the main component so its registration is
        // not counted as part of the interface.
        MainComponentTest()
        {
            writeArenaSetup ("focal-stage.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            controller->addListener (&listener);
            // Counts the test's own listener but nothing from the interface, so a later test can
            // check that deleting the main component leaves exactly this many.
            listenersWithoutMain = controller->getNumListeners();
            main = std::make_unique<MainComponent> (*controller);
            main->setSize (1000, 700);
            // Building the main component may already report changes; clearing the log leaves each
            // test only the events it causes.
            listener.log.clear();
        }

        ~MainComponentTest() override
        {
            // The main component is released first so every panel unregisters from a controller
            // that still exists.
            main.reset();
        }

        // Takes the first slice of the first screen; the fixture's setup has screens with slices,
        // so neither list is empty here.
        juce::int64 firstSliceId() const
        {
            return controller->getScreens().getFirst()->slices.getFirst()->getUid();
        }

        // Shows the main component in a window with the Stage list open, as the user would open it.
        void showWithTheStageList (ToolkitTest::Window& window)
        {
            window.addAndMakeVisible (*main);
            mouse.click (*main->getSideBar().getTab (SideBarComponent::stageTab));
        }

        // Finds the Stage list row whose component ID is the item ID as text; when no row matches
        // it records a failure and returns the first row, so the caller still has a reference to
        // use.
        SliceButtonComponent& stageRow (juce::int64 id)
        {
            for (auto* row : main->getSideBar().getStageList().getSliceRows())
                if (row->getComponentID() == itemIdToText (id))
                    return *row;

            ADD_FAILURE() << "no row " << id;
            return *main->getSideBar().getStageList().getSliceRows().getFirst();
        }

        // Owned separately from the main component so a test can delete or rebuild the interface
        // while the controller and its listeners stay.
        std::unique_ptr<KorvController> controller;
        RecordingListener listener;
        int listenersWithoutMain = 0;
        std::unique_ptr<MainComponent> main;
        ToolkitTest::Mouse mouse;
    };

    // The slices of "focal-stage.xml" by their Arena ids.
    constexpr juce::int64 sliceS = 11, sliceU = 13, sliceR = 14;
}

TEST_F (MainComponentTest, ColumnsAreLaidOutBelowTheToolBar)
{
    // One row per component width: the side bar's expected bounds and the inspector's expected x
    // and width.
    struct Case { int width; juce::Rectangle<int> sideBar; int inspectorX, inspectorWidth; };

    // Children added later lie above: the columns cover the viewport's edges.
    EXPECT_LT (main->getIndexOfChildComponent (&main->getViewport()), main->getIndexOfChildComponent (&main->getSideBar()));
    // Child order matters because later children paint above earlier ones: viewport, then side
    // bar, then inspector.
    EXPECT_LT (main->getIndexOfChildComponent (&main->getSideBar()), main->getIndexOfChildComponent (&main->getInspector()));

    // The tool bar is 50 high and the side bar 120 wide. At width 1000 the inspector is 350 wide
    // at x 650. At 400, 400 - 350 = 50 would start left of the side bar's edge at 120, so it
    // starts at 120 with width 280. At 100 the side bar shrinks to 100 and the inspector to width
    // 0.
    const Case cases[] = {
        { 1000, { 0, 50, 120, 650 }, 650, 350 },
        { 400,  { 0, 50, 120, 650 }, 120, 280 },
        { 100,  { 0, 50, 100, 650 }, 100, 0 },
    };

    for (const auto& c : cases)
    {
        main->setSize (c.width, 700);
        EXPECT_EQ (main->getToolBar().getBounds(), juce::Rectangle<int> (0, 0, c.width, 50)) << c.width;
        EXPECT_EQ (main->getViewport().getBounds(), juce::Rectangle<int> (0, 50, c.width, 650)) << c.width;
        EXPECT_EQ (main->getSideBar().getBounds(), c.sideBar) << c.width;

        // The inspector then sets its own height.
        auto inspector = main->getInspector().getBounds();
        EXPECT_EQ (inspector.getX(), c.inspectorX) << c.width;
        EXPECT_EQ (inspector.getY(), 50) << c.width;
        EXPECT_EQ (inspector.getWidth(), c.inspectorWidth) << c.width;
    }

    // A height below the tool bar's 50 leaves the tool bar all 30 pixels and the viewport and side
    // bar a height of 0, never a negative one.
    main->setSize (1000, 30);
    EXPECT_EQ (main->getToolBar().getBounds(), juce::Rectangle<int> (0, 0, 1000, 30));
    EXPECT_EQ (main->getViewport().getBounds(), juce::Rectangle<int> (0, 30, 1000, 0));
    EXPECT_EQ (main->getSideBar().getBounds(), juce::Rectangle<int> (0, 30, 120, 0));
}

TEST_F (MainComponentTest, EveryLayoutFitsTheStageItemsIntoThreeQuartersOfTheWidth)
{
    // The fit uses the width of the bounds around the stage's items, so the test needs a non-zero
    // width to compute its expectation.
    auto itemsWidth = main->getStage()->getItemsBounds().getWidth();
    ASSERT_GT (itemsWidth, 0);

    for (auto width : { 1000, 1600 })
    {
        main->setSize (width, 700);
        // The expected scale maps the canvas onto the component's width, scales by fitNumerator
        // over the items' width and takes three quarters of that. Doubling the component width
        // from 800 to 1600 would double the expected scale. The tolerance is relative: one part in
        // ten thousand.
        auto expected = (float) width / (float) StageComponent::canvasSize
                      * (float) (MainComponent::fitNumerator / itemsWidth) * 0.75f;
        EXPECT_NEAR (main->getViewport().getContentScale(), expected, expected * 1.0e-4f) << width;
        EXPECT_FLOAT_EQ (controller->getZoom(), main->getViewport().getContentScale()) << "the controller follows";
    }

    // Zoomed in, then a new document: fitted again.
    main->getViewport().setZoom (5.0f);
    // A reloaded document refits the view, so the 5x zoom set by hand is replaced and the
    // controller's zoom follows the new, smaller scale.
    controller->broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });
    EXPECT_FLOAT_EQ (main->getViewport().getContentScale(), controller->getZoom());
    EXPECT_LT (controller->getZoom(), 1.0f);
}

TEST_F (MainComponentTest, ZoomsAreSharedWithTheControllerAndOnlyTheZoomInEffectIsReported)
{
    controller->setZoom (0.5f);
    EXPECT_FLOAT_EQ (main->getViewport().getContentScale(), 0.5f);

    // Outside the viewport's range: refused, and the zoom in effect is told.
    listener.log.clear();
    // 50 lies outside the viewport's range: the scale stays at 0.5, yet a "zoom" event is still
    // sent so listeners see the zoom that remains in effect.
    controller->setZoom (50.0f);
    EXPECT_FLOAT_EQ (main->getViewport().getContentScale(), 0.5f);
    EXPECT_FLOAT_EQ (controller->getZoom(), 0.5f);
    EXPECT_TRUE (listener.log.contains ("zoom"));

    // zoomAbout multiplies the current scale: 0.5 times 2 gives the 1.0 that the controller then
    // reports, shown as "100%" in the field.
    main->getViewport().zoomAbout (2.0f, main->getViewport().getContent()->getBounds().getCentre().toFloat(), true);
    EXPECT_FLOAT_EQ (controller->getZoom(), 1.0f);

    // Typed in the tool bar: the field ends up showing the zoom in effect.
    auto& value = main->getToolBar().getZoomControl().getZoomValue();
    EXPECT_EQ (value.getEditor().getEditor().getText(), "100%");

    // Each typed text is committed through the editor as a user would enter it. Too large a value,
    // a bare number and one with leading zeros all end inside the range, and the field is
    // rewritten to show the zoom in effect.
    for (auto* typed : { "2000%", "250", "0001" })
    {
        value.getEditor().getEditor().setText (typed, false);
        value.getEditor().commit();

        auto inEffect = main->getViewport().getContentScale();
        EXPECT_FLOAT_EQ (controller->getZoom(), inEffect) << typed;
        EXPECT_EQ (value.getEditor().getEditor().getText(), ZoomValueComponent::toText (inEffect)) << typed;
        EXPECT_GT (inEffect, ZoomportComponent::minZoom) << typed;
        EXPECT_LT (inEffect, ZoomportComponent::maxZoom) << typed;
    }

    EXPECT_FLOAT_EQ (controller->getZoom(), 0.01f) << "the smallest zoom is just above 1%";
}

TEST_F (MainComponentTest, TheHandToolAndTheViewportsPanningAgree)
{
    // The controller's pan mode drives the viewport, and the main component shows the
    // dragging-hand cursor while it is on.
    controller->setPanMode (true);
    EXPECT_TRUE (main->getViewport().isPanMode());
    EXPECT_EQ (main->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    // Turning panning off from the viewport side updates the controller, which reports it as a
    // "tools" change.
    main->getViewport().setPanMode (false, main.get());
    EXPECT_FALSE (controller->isPanMode());
    EXPECT_TRUE (listener.log.contains ("tools"));
}

TEST_F (MainComponentTest, TheInfoToggleShowsAndHidesTheInspector)
{
    auto& info = main->getToolBar().getInfoButton();
    EXPECT_TRUE (main->getInspector().isVisible());

    // The toggle's effect is checked after pumping the message loop, so the hide and show may be
    // applied asynchronously.
    info.triggerClick();
    ToolkitTest::pump (20);
    EXPECT_FALSE (main->getInspector().isVisible());

    info.triggerClick();
    ToolkitTest::pump (20);
    EXPECT_TRUE (main->getInspector().isVisible());
    // Shown again with nothing selected, the inspector is 350 wide at the right edge below the
    // tool bar, with its own height of 140.
    EXPECT_EQ (main->getInspector().getBounds(), juce::Rectangle<int> (650, 50, 350, 140));
}

TEST_F (MainComponentTest, FAddsAFocalAroundTheStageSelectionAndAltFOnePerItem)
{
    auto* look = controller->getCurrentLook();
    auto& slices = controller->getScreens().getFirst()->slices;

    // With one slice selected, plain F wraps the selection in one focal.
    controller->setSelection ({ slices[0]->getUid() }, true, true);
    EXPECT_TRUE (main->keyPressed (key ('f')));
    EXPECT_EQ (look->getFocals().size(), 1);

    controller->setSelection ({ slices[0]->getUid(), slices[2]->getUid() }, true, true);
    // The global modifier state is set as well as the key's flags, so code that reads the current
    // modifiers also sees Alt; it is cleared again so later tests start with no keys held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (alt);
    EXPECT_TRUE (main->keyPressed (key ('f', alt)));
    juce::ModifierKeys::currentModifiers = {};
    // Alt+F over two selected slices adds one focal per slice: 1 before, plus 2, gives 3.
    EXPECT_EQ (look->getFocals().size(), 3);
}

TEST_F (MainComponentTest, TheHiddenKeyCodeMustBeTypedExactly)
{
    // Each case names a key sequence and whether it must turn advanced mode on.
    struct Case { const char* name; juce::Array<juce::KeyPress> keys; bool advanced; };

    // Matching ignores letter case and anything typed before the code, but breaks on a key between
    // its parts, on a repeated first part (v v j v does not complete) and on an extra Alt.
    const Case cases[] = {
        { "ctrl+shift v j v", { key ('v', ctrl | shift), key ('j', ctrl | shift), key ('V', ctrl | shift) }, true },
        { "upper case codes", { key ('V', ctrl | shift), key ('J', ctrl | shift), key ('V', ctrl | shift) }, true },
        { "after another key", { key ('x'), key ('v', ctrl | shift), key ('j', ctrl | shift), key ('v', ctrl | shift) }, true },
        { "without shift", { key ('v', ctrl), key ('j', ctrl), key ('v', ctrl) }, false },
        { "a key in between", { key ('v', ctrl | shift), key ('a'), key ('j', ctrl | shift), key ('v', ctrl | shift) }, false },
        { "v v j v", { key ('v', ctrl | shift), key ('v', ctrl | shift), key ('j', ctrl | shift), key ('v', ctrl | shift) }, false },
        { "with alt too", { key ('v', ctrl | shift | alt), key ('j', ctrl | shift | alt), key ('v', ctrl | shift | alt) }, false },
    };

    for (const auto& c : cases)
    {
        controller->advancedMode = false;
        // Escape is not part of the code, so pressing it breaks off any progress left by the
        // previous case before the next sequence starts.
        main->keyPressed (key (juce::KeyPress::escapeKey));

        for (auto& k : c.keys)
            main->keyPressed (k);

        EXPECT_EQ (controller->advancedMode, c.advanced) << c.name;
    }

    // Never cleared once set.
    main->keyPressed (key ('v', ctrl | shift));
    main->keyPressed (key ('j', ctrl | shift));
    main->keyPressed (key ('v', ctrl | shift));
    // A key typed after the code has completed does not turn advanced mode off again.
    main->keyPressed (key ('q'));
    EXPECT_TRUE (controller->advancedMode);
}

TEST_F (MainComponentTest, UndoAndRedoReloadTheModelAndReportTheChange)
{
    FileLess::getUndoManager().clearUndoHistory();
    // Ctrl+Z is consumed even with an empty history, but nothing changes, so no "model" event is
    // sent.
    EXPECT_TRUE (main->keyPressed (key ('z', ctrl))) << "used even with nothing to undo";
    EXPECT_FALSE (listener.log.contains ("model"));

    auto slice = firstSliceId();
    controller->setLocked (Ids { slice }, true);
    listener.log.clear();

    // An upper-case Z with Ctrl also undoes. The undone lock sends "model", and the last event
    // logged is "dirty", so the dirty flag is reported after the model change.
    EXPECT_TRUE (main->keyPressed (key ('Z', ctrl)));
    EXPECT_FALSE (controller->isLocked (slice));
    EXPECT_TRUE (listener.log.contains ("model"));
    EXPECT_EQ (listener.log[listener.log.size() - 1], "dirty");

    // Both Ctrl+Y and Ctrl+Shift+Z redo; each loop pass first undoes the lock again so there is a
    // step to redo.
    for (auto redo : { key ('y', ctrl), key ('z', ctrl | shift) })
    {
        controller->undo();
        listener.log.clear();
        EXPECT_TRUE (main->keyPressed (redo));
        EXPECT_TRUE (controller->isLocked (slice));
        EXPECT_TRUE (listener.log.contains ("model"));
    }

    // With Alt added, the key is not taken as undo and keyPressed reports it unused.
    EXPECT_FALSE (main->keyPressed (key ('z', ctrl | alt)));
}

// After an undo or a redo the model holds the selection the document held at
// that step, and every view shows it: the stage's frame, the lists' rows and
// the inspector; Delete and F act on it.
TEST_F (MainComponentTest, AfterUndoAndRedoTheViewsShowTheSelectionTheModelHolds)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    window.addAndMakeVisible (*main);
    auto& sideBar = main->getSideBar();
    auto* stage = main->getStage();
    auto& inspector = main->getInspector();
    auto* look = controller->getCurrentLook();

    // True only when the stage frames exactly one item, that item has the given ID and is
    // selected, and the transform widget is visible.
    auto stageShows = [stage] (juce::int64 id)
    {
        auto selected = stage->getTransformerManager().getSelectedItems();
        return selected.size() == 1 && selected.getFirst()->getComponentID() == itemIdToText (id)
            && selected.getFirst()->isSelected() && stage->getTransformerManager().widget.isVisible();
    };

    // Returns the selected state of the row with the given ID, or false when no row has it.
    auto rowShows = [] (const juce::Array<SliceButtonComponent*>& rows, juce::int64 id)
    {
        for (auto* row : rows)
            if (row->getComponentID() == itemIdToText (id))
                return row->isSelected();

        return false;
    };

    // The slice is selected as a click in the Stage list selects it, then F
    // makes a focal around it, which becomes the selection.
    auto slice = firstSliceId();
    // Opening the Stage tab by setting its toggle state synchronously makes the tab switch finish
    // before the next line runs.
    sideBar.getTab (SideBarComponent::stageTab)->setToggleState (true, juce::sendNotificationSync);
    FileLess::getUndoManager().clearUndoHistory();
    // commit() runs before F, so the step F makes starts from a state that holds the slice
    // selected; undoing "Add Focal" later is expected to give that selection back.
    controller->setSelection ({ slice }, true, true);
    controller->commit();
    ASSERT_TRUE (main->keyPressed (key ('f')));
    ASSERT_EQ (look->getFocals().size(), 1);
    const auto focal = look->getFocals().getFirst()->getUid();

    // Delete, then undo: the focal is back, and selected everywhere.
    ASSERT_TRUE (main->keyPressed (key (juce::KeyPress::deleteKey)));
    ASSERT_TRUE (look->getFocals().isEmpty());
    ASSERT_TRUE (main->keyPressed (key ('z', ctrl)));

    EXPECT_EQ (controller->getSelectedIds(), Ids ({ focal }));
    EXPECT_TRUE (stageShows (focal));
    EXPECT_TRUE (inspector.getPositionPanel().isVisible());
    EXPECT_TRUE (inspector.getFocalPanel().isVisible());

    // The focal's row lives in the Looks list, so that tab is opened before the rows are read;
    // focalRowShown ends false if no row has the focal's ID.
    sideBar.getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);
    auto focalRowShown = false;

    for (auto* row : sideBar.getLooksList().getFocalRows())
        if (row->getComponentID() == itemIdToText (focal))
            focalRowShown = row->getHeader().isSelected();

    EXPECT_TRUE (focalRowShown);

    // Delete acts on it again; undo brings it back once more.
    ASSERT_TRUE (main->keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (controller->getCurrentLook()->getFocals().isEmpty());
    ASSERT_TRUE (main->keyPressed (key ('z', ctrl)));

    // Undoing "Add Focal" gives back the selection before it: the slice, in
    // the Stage list, on the stage and in the inspector.
    ASSERT_TRUE (main->keyPressed (key ('z', ctrl)));
    EXPECT_TRUE (controller->getCurrentLook()->getFocals().isEmpty());
    EXPECT_EQ (controller->getSelectedIds(), Ids ({ slice }));
    EXPECT_TRUE (stageShows (slice));
    EXPECT_TRUE (inspector.getPositionPanel().isVisible());
    EXPECT_EQ (inspector.getPositionPanel().getKindLabel().getText(), "slice");
    sideBar.getTab (SideBarComponent::stageTab)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rowShows (sideBar.getStageList().getSliceRows(), slice));

    // Redo makes the focal again, selected; F then acts on that selection.
    ASSERT_TRUE (main->keyPressed (key ('y', ctrl)));
    ASSERT_EQ (controller->getCurrentLook()->getFocals().size(), 1);
    EXPECT_EQ (controller->getSelectedIds(), Ids ({ focal }));
    EXPECT_TRUE (stageShows (focal));
    // Redoing moves the selection to the focal, so the slice's row in the Stage list is no longer
    // highlighted.
    EXPECT_FALSE (rowShows (sideBar.getStageList().getSliceRows(), slice));
}

TEST_F (MainComponentTest, DeleteAndBackspaceRemoveTheSelectedFocalsOnlyWithoutModifiers)
{
    auto* look = controller->getCurrentLook();
    auto* focal = addFocalTo (*look, "Focal 1");
    controller->setSelection ({ focal->getUid() }, true, true);

    // Delete with Shift and Backspace with Ctrl are refused and not consumed, so the focal stays.
    EXPECT_FALSE (main->keyPressed (key (juce::KeyPress::deleteKey, shift)));
    EXPECT_FALSE (main->keyPressed (key (juce::KeyPress::backspaceKey, ctrl)));
    EXPECT_EQ (look->getFocals().size(), 1);

    EXPECT_TRUE (main->keyPressed (key (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (look->getFocals().isEmpty());

    // With nothing selected the key is taken, but removes nothing: no undo
    // step that would undo nothing.
    const auto steps = FileLess::getUndoManager().getUndoDescriptions();
    EXPECT_TRUE (main->keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions(), steps);
}

TEST_F (MainComponentTest, FWithNothingSelectedAddsNothingAndShiftFIsNotUsed)
{
    auto* look = controller->getCurrentLook();
    auto undoBefore = FileLess::getUndoManager().getUndoDescription();

    // F and Alt+F are consumed with nothing selected, yet add no focal and no undo step; Shift+F
    // and Ctrl+F are left unused.
    EXPECT_TRUE (main->keyPressed (key ('f')));
    EXPECT_TRUE (main->keyPressed (key ('F', alt)));
    EXPECT_FALSE (main->keyPressed (key ('f', shift)));
    EXPECT_FALSE (main->keyPressed (key ('f', ctrl)));

    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), undoBefore);
}

TEST_F (MainComponentTest, KeysReachItThroughItsWindow)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    window.addAndMakeVisible (*main);
    // Focus arrives through the message loop, so the test pumps until the component reports
    // keyboard focus before typing.
    main->grabKeyboardFocus();
    ASSERT_TRUE (ToolkitTest::pumpUntil ([this] { return main->hasKeyboardFocus (false); }));

    // Sending the keys through the window's peer takes the same path as real keyboard input,
    // through focus and key dispatch, rather than calling keyPressed directly.
    for (auto k : { key ('v', ctrl | shift), key ('j', ctrl | shift), key ('v', ctrl | shift) })
        window.getPeer()->handleKeyPress (k);

    EXPECT_TRUE (controller->advancedMode);
}

TEST_F (MainComponentTest, RegistersTheInterfaceAndHostsTheHiddenPreviewInTheSideBar)
{
    // Each part of the interface hears the controller, once.
    auto& sideBar = main->getSideBar();
    auto& inspector = main->getInspector();
    // Every part that listens to the controller, each paired with a name for the failure message.
    const std::pair<const char*, const KorvController::Listener*> parts[] = {
        { "main", main.get() }, { "stage", main->getStage() }, { "tool bar", &main->getToolBar() },
        { "zoom control", &main->getToolBar().getZoomControl() }, { "side bar", &sideBar },
        { "file menu", &sideBar.getFileMenu() }, { "stage list", &sideBar.getStageList() },
        { "Looks list", &sideBar.getLooksList() }, { "guide panel", &sideBar.getGuidePanel() },
        { "preview menu", &sideBar.getPreviewMenu() }, { "inspector", &inspector },
        { "Look panel", &inspector.getLookPanel() }, { "position panel", &inspector.getPositionPanel() }
    };

    for (auto& [name, part] : parts)
        EXPECT_EQ (timesRegistered (*controller, part), 1) << name;

    // The Looks list's add-items row joins once the list shows.
    const auto before = controller->getNumListeners();
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    window.addAndMakeVisible (*main);
    main->getSideBar().getTab (SideBarComponent::looksTab)->triggerClick();
    pump (50);
    // The add-items row of the Looks list registers only once the list is shown, adding exactly
    // one listener.
    EXPECT_EQ (controller->getNumListeners(), before + 1);
    EXPECT_EQ (main->getToolBar().getZoomControl().controller, controller.get());
    EXPECT_EQ (main->getStage()->controller, controller.get());
    EXPECT_EQ (main->getSideBar().controller, controller.get());
    EXPECT_EQ (main->getInspector().controller, controller.get());
    // While the main component exists, the default look-and-feel is a VelmorLookAndFeel.
    EXPECT_NE (dynamic_cast<VelmorLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Spout without the preview window: the preview runs inside the side bar.
    controller->setSwitch (PreviewController::spoutSwitch, true);
    ASSERT_NE (controller->getPreview(), nullptr);
    EXPECT_EQ (controller->getPreview()->getParentComponent(), &main->getSideBar());
}

TEST_F (MainComponentTest, LeavesNothingBehindWhenDeleted)
{
    // A preview switch is turned on first so there is a preview for the deletion to take away.
    controller->setSwitch (PreviewController::ndiSwitch, true);
    main.reset();

    EXPECT_EQ (controller->getPreview(), nullptr);
    // Only the test's own recording listener remains registered after the interface is deleted.
    EXPECT_EQ (controller->getNumListeners(), 1);
    EXPECT_EQ (dynamic_cast<VelmorLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // The outputs go on without a side bar to live in.
    controller->updatePreview();
    ASSERT_NE (controller->getPreview(), nullptr);
    EXPECT_EQ (controller->getPreview()->getParentComponent(), nullptr);

    // A broadcast after deletion reaches only the remaining listener, whose last logged event is
    // "reloaded".
    controller->broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });
    EXPECT_EQ (listener.log[listener.log.size() - 1], "reloaded");
}

TEST_F (MainComponentTest, TheMainWindowGivesItsContentTheKeys)
{
    // The fixture's main component goes first so only the window's own content listens to the
    // controller.
    main.reset();
    KorvantisApplication::MainWindow window ("Korvantis", *controller);
    auto* content = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);

    // A field that is done with the keyboard hands it to the window's first child.
    EXPECT_EQ (window.getChildComponent (0), content);
    EXPECT_TRUE (content->isShowing());

    juce::TextEditor field;
    content->addAndMakeVisible (field);
    field.setBounds (300, 300, 100, 30);

    // The X server may drop a focus request behind a late event of an
    // earlier one: each grab is asked again until it holds.
    auto focusMoves = [&] (juce::Component& from, juce::Component& asked, juce::Component& to)
    {
        // Tests whether the component itself has focus, not one of its children.
        auto holds = [] (juce::Component& c) { return c.hasKeyboardFocus (false); };

        // First makes sure the starting component holds the focus, grabbing it again each time the
        // check fails; if it never holds, the move fails.
        if (! ToolkitTest::pumpUntil ([&] { if (! holds (from)) from.grabKeyboardFocus(); return holds (from); }))
            return false;

        // While the start still holds the focus, the asked component grabs it again, until the
        // expected component holds it or the wait ends.
        return ToolkitTest::pumpUntil ([&]
        {
            if (holds (from))
                asked.grabKeyboardFocus();

            return holds (to);
        });
    };

    // Asking the window's first child to take the focus must leave it on the content.
    EXPECT_TRUE (focusMoves (field, *window.getChildComponent (0), *content));

    // The window itself taking the focus (as when it is activated) passes it on.
    EXPECT_TRUE (focusMoves (field, window, *content));
}

TEST_F (MainComponentTest, KeysReachTheWindowAgainAfterADialogOrAFileChooserCloses)
{
    main.reset();
    KorvantisApplication::MainWindow window ("Korvantis", *controller);
    auto* content = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    // Waits up to 3000 ms for the content, or one of its children, to hold the focus before any
    // dialog opens.
    ASSERT_TRUE (ToolkitTest::pumpUntil ([&] { return content->hasKeyboardFocus (true); }, 3000));
    auto& sideBar = content->getSideBar();
    ToolkitTest::Mouse mouse;

    // A button of the open dialog or chooser, found by its text.
    std::function<juce::Button* (juce::Component&, const juce::String&)> findButton
        = [&] (juce::Component& root, const juce::String& text) -> juce::Button*
    {
        // Depth-first search: returns the first component in the tree, the root included, that is
        // a button with exactly the given text.
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == text)
            return button;

        for (auto* child : root.getChildren())
            if (auto* found = findButton (*child, text))
                return found;

        return nullptr;
    };

    // Index 0 is the topmost modal component, or null when none is open.
    auto modal = [] { return juce::ModalComponentManager::getInstance()->getModalComponent (0); };

    // A closed chooser's window goes once its callback has run; a message dialog once its clean-up has.
    auto anyDialogWindow = []
    {
        // Scans the desktop's top-level windows for a file chooser box or a DialogComponent; the
        // loop below waits until none is left.
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr
                                                     || dynamic_cast<DialogComponent*> (c) != nullptr)
                return true;

        return false;
    };

    // Waits up to 5000 ms for a modal to open, then clicks its button with the given text with the
    // test's mouse.
    auto chooseInModal = [&] (const juce::String& buttonText)
    {
        ASSERT_TRUE (ToolkitTest::pumpUntil ([&] { return modal() != nullptr; }, 5000)) << buttonText;
        auto* button = findButton (*modal(), buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        mouse.click (*button);
    };

    auto fileMenu = [&] (int index)
    {
        // The File tab is clicked only when its menu is not already showing.
        if (! sideBar.getFileMenu().isShowing())
            mouse.click (*sideBar.getTab (SideBarComponent::fileTab));

        mouse.click (*sideBar.getFileMenu().getButton (index));
    };

    // The file the confirmed Save As case writes to, checked after all cases.
    auto renamed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Renamed Show.korv");

    struct Case { const char* name; std::function<void()> openAndClose; };
    const Case cases[] = {
        { "Relink, OK", [&] { fileMenu (FileMenuComponent::relinkButton); chooseInModal ("OK"); } },
        { "Save As, cancelled", [&] { fileMenu (FileMenuComponent::saveAsButton); chooseInModal ("Cancel"); } },
        { "Save As, confirmed", [&]
            {
                fileMenu (FileMenuComponent::saveAsButton);
                ASSERT_TRUE (ToolkitTest::pumpUntil ([&] { return modal() != nullptr; }, 5000));
                // Finds the file browser inside the chooser so the folder and file name can be set
                // without typing into its fields.
                std::function<juce::FileBrowserComponent* (juce::Component&)> browserIn = [&] (juce::Component& c)
                {
                    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
                        return browser;

                    for (auto* child : c.getChildren())
                        if (auto* found = browserIn (*child))
                            return found;

                    return (juce::FileBrowserComponent*) nullptr;
                };
                auto* browser = browserIn (*modal());
                ASSERT_NE (browser, nullptr);
                // Root and file name are set before Save is clicked, so the chosen file is the
                // renamed one.
                browser->setRoot (renamed.getParentDirectory());
                browser->setFileName (renamed.getFileName());
                chooseInModal ("Save");
            } },
        { "Load, cancelled", [&] { fileMenu (FileMenuComponent::loadButton); chooseInModal ("Cancel"); } },
        { "Guide picture, cancelled", [&]
            {
                // Opens the guide tab only if the guide panel is not already showing.
                if (! sideBar.getGuidePanel().isShowing())
                    mouse.click (*sideBar.getTab (SideBarComponent::guideTab));

                mouse.click (sideBar.getGuidePanel().getBrowseButton());
                chooseInModal ("Cancel");
            } },
        { "Credits", [&] { mouse.click (sideBar.getHeartButton()); chooseInModal ("Awww..."); } },
    };

    for (const auto& c : cases)
    {
        // Each case starts with a slice selected, so the F typed after the dialog closes has
        // something to wrap in a focal.
        controller->setSelection (Ids { firstSliceId() }, true, true);
        auto focals = controller->getCurrentLook()->getFocals().size();

        c.openAndClose();
        // The key goes in only after every dialog window has left the desktop.
        ASSERT_TRUE (ToolkitTest::pumpUntil ([&] { return ! anyDialogWindow(); }, 5000)) << c.name;

        // Typed into the main window, as the keyboard would.
        window.getPeer()->handleKeyPress (key ('f'));
        EXPECT_EQ (controller->getCurrentLook()->getFocals().size(), focals + 1) << c.name;
    }

    // The confirmed Save As must have made the renamed file the document's file.
    EXPECT_EQ (controller->getDocumentFile(), renamed) << "the confirmed Save As took place";
}

TEST_F (MainComponentTest, NewWithAFocalSelectedOnTheStageStartsOnAnEmptySelection)
{
    addFocalTo (*controller->getCurrentLook(), "Focal 1");
    // The broadcast makes the stage build an item for the new focal before it is selected.
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    auto focalId = controller->getCurrentLook()->getFocals().getFirst()->getUid();
    controller->setSelection ({ focalId }, true, true);

    auto* stage = main->getStage();
    ASSERT_EQ (stage->getFocalItems().size(), 1);
    ASSERT_EQ (stage->getTransformerManager().getSelectedItems().size(), 1);

    auto& menu = main->getSideBar().getFileMenu();
    // The New button's click handler is called directly, with no dialog.
    menu.buttonClicked (menu.getButton (FileMenuComponent::newButton));

    EXPECT_TRUE (stage->getFocalItems().isEmpty());
    EXPECT_TRUE (stage->getTransformerManager().getSelectedItems().isEmpty());
    EXPECT_TRUE (controller->getSelectedIds().isEmpty());
    // After New the stage holds one item per slice plus the origin marker.
    EXPECT_EQ (stage->getItems().size(), controller->getSliceCount() + 1) << "the slices and the origin marker";
}

TEST_F (MainComponentTest, WhenArenasSetupLosesItsScreensEveryViewShowsTheNewDocument)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    window.addAndMakeVisible (*main);
    auto& sideBar = main->getSideBar();
    sideBar.getTab (SideBarComponent::stageTab)->setToggleState (true, juce::sendNotificationSync);
    controller->setSelection ({ firstSliceId() }, true, true);

    auto& name = main->getToolBar().getNameLabel();
    const auto oldName = name.getText();
    ASSERT_EQ (oldName, controller->getDocumentFile().getFileNameWithoutExtension());
    ASSERT_FALSE (sideBar.getStageList().getSliceRows().isEmpty());
    ASSERT_TRUE (main->getInspector().getPositionPanel().isVisible());

    // Arena saves its setup with no screen at all: a later write than the one watched.
    auto setup = writeArenaSetup ("no-screen-setup.xml");
    // Dated ten seconds ahead so the watcher takes this write as newer than the one it last read.
    setup.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    // The watcher's timer callback is called directly, so the test does not wait for the timer.
    controller->getSetupWatcher().timerCallback();
    ASSERT_TRUE (controller->getScreens().isEmpty());

    // The new document's name replaces the old one in the tool bar, and the panels drop the
    // removed slices and the selection.
    EXPECT_EQ (name.getText(), controller->getDocumentFile().getFileNameWithoutExtension());
    EXPECT_NE (name.getText(), oldName);
    EXPECT_TRUE (sideBar.getStageList().getSliceRows().isEmpty());
    EXPECT_TRUE (controller->getSelectedIds().isEmpty());
    EXPECT_FALSE (main->getInspector().getPositionPanel().isVisible());
}

TEST_F (MainComponentTest, TheInspectorShownAgainShowsTheSelectionMadeWhileItWasHidden)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    showWithTheStageList (window);
    auto& inspector = main->getInspector();
    auto& info = main->getToolBar().getInfoButton();

    auto* focal = addFocalTo (*controller->getCurrentLook(), "Focal 1");
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    controller->setSelection ({ focal->getUid() }, true, true);
    ASSERT_TRUE (inspector.getFocalPanel().isVisible());

    // The inspector is hidden, then S is selected from the Stage list while it cannot show the
    // change.
    mouse.click (info);
    ASSERT_FALSE (inspector.isVisible());
    ListTest::clickName (mouse, stageRow (sliceS));
    ASSERT_EQ (controller->getSelectedIds(), Ids { sliceS });

    mouse.click (info);
    ASSERT_TRUE (inspector.isVisible());
    auto& position = inspector.getPositionPanel();
    EXPECT_TRUE (position.isVisible());
    EXPECT_EQ (position.getNameLabel().getText(), "S");
    EXPECT_EQ (position.getKindLabel().getText(), "slice");
    EXPECT_TRUE (position.getResetButton().isVisible());
    EXPECT_FALSE (inspector.getFocalPanel().isVisible());
    // With one slice selected the inspector is the Look panel plus the position panel; with
    // nothing selected, below, it is the Look panel alone.
    EXPECT_EQ (inspector.getHeight(), inspector.getLookPanelHeight() + PositionComponent::height);

    // And the other way round: nothing selected while hidden.
    mouse.click (info);
    // The selection is cleared while the inspector is hidden; shown again, it must drop the
    // position panel.
    controller->setSelection ({}, false, true);
    mouse.click (info);
    EXPECT_FALSE (position.isVisible());
    EXPECT_EQ (inspector.getHeight(), inspector.getLookPanelHeight());
}

TEST_F (MainComponentTest, TheInspectorShowsAHiddenSlicesOwnPlacement)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    showWithTheStageList (window);
    auto& position = main->getInspector().getPositionPanel();
    // The inspector gives positions relative to this stage centre: U's centre (800, 300) shows as
    // (-160, -240).
    const juce::Point<float> stageCentre (960.0f, 540.0f);

    // The stage last framed S; U and R are hidden with their eyes, then picked in the list.
    ListTest::clickName (mouse, stageRow (sliceS));
    // Clicking the eye icons hides U and R; they can still be picked in the list afterwards.
    mouse.click (stageRow (sliceU).getVisibilityButton());
    mouse.click (stageRow (sliceR).getVisibilityButton());
    ASSERT_TRUE (controller->isHidden (sliceU));
    ASSERT_TRUE (controller->isHidden (sliceR));

    // Each case clicks one row, with or without Ctrl, and gives the expected name, centre,
    // top-left, size and rotation in degrees.
    struct Case
    {
        const char* what;
        juce::int64 clicked;
        ListTest::Keys keys;
        const char* name;
        juce::Point<float> centre, topLeft, size;
        float degrees;
    };

    // In Arena pixels of the fixture: S is 400 x 200 at (200, 200), U 200 x
    // 200 at (700, 200), R 200 x 100 about (1400, 300), turned by 0.5 rad.
    const Case cases[] = {
        { "U alone", sliceU, ListTest::none, "U", { 800, 300 }, { 700, 200 }, { 200, 200 }, 0.0f },
        { "U with S", sliceS, ListTest::ctrl, "Multiple Items", { 550, 300 }, { 200, 200 }, { 700, 200 }, 0.0f },
        { "R alone", sliceR, ListTest::none, "R", { 1400, 300 }, { 1288.271f, 208.178f }, { 200, 100 }, 28.65f },
    };

    // Checks both coordinates of a point field to within 0.02, naming the case and the field's
    // title on failure.
    auto expectPoint = [] (PointComponent& field, juce::Point<float> expected, const char* what)
    {
        EXPECT_NEAR (field.getPoint().x, expected.x, 0.02f) << what << " " << field.getTitleLabel().getText();
        EXPECT_NEAR (field.getPoint().y, expected.y, 0.02f) << what << " " << field.getTitleLabel().getText();
    };

    for (const auto& c : cases)
    {
        ListTest::clickName (mouse, stageRow (c.clicked), c.keys);
        ASSERT_TRUE (position.isVisible()) << c.what;
        EXPECT_EQ (position.getNameLabel().getText(), c.name) << c.what;
        expectPoint (position.getCentreField(), c.centre - stageCentre, c.what);
        expectPoint (position.getTopLeftField(), c.topLeft - stageCentre, c.what);
        expectPoint (position.getSizeField(), c.size, c.what);
        // The rotation field's editor gives degrees, checked to within 0.01.
        EXPECT_NEAR (position.getRotationField().editor->getValue(), c.degrees, 0.01f) << c.what;
    }

    // A frame the stage does not hold takes no entry: S, the only one of S and
    // U on the stage, is not moved for a frame it is only part of.
    ListTest::clickName (mouse, stageRow (sliceU));
    // U and S are both selected, but U is hidden, so the stage holds no frame for the pair.
    ListTest::clickName (mouse, stageRow (sliceS), ListTest::ctrl);
    // The transform of S is kept to show that the typed entry leaves it unchanged.
    const auto placementOfS = StageLookup::findSlice (*controller, sliceS)->getTransform().transform;
    auto& x = position.getTopLeftField().getXComponent();
    mouse.click (*x.editor);
    // Keys are typed into the window so they reach the focused x editor as user input.
    ToolkitTest::Keyboard keyboard (window);
    keyboard.type ("0");
    keyboard.pressReturn();
    EXPECT_EQ (StageLookup::findSlice (*controller, sliceS)->getTransform().transform, placementOfS);
    // The field returns to S's own top-left after the refused entry rather than keeping the typed
    // 0.
    expectPoint (position.getTopLeftField(), juce::Point<float> (200, 200) - stageCentre, "after the entry");
}

TEST_F (MainComponentTest, RenamingTheCurrentLookChangesItsNameWhereItShowsAndRebuildsNothing)
{
    ToolkitTest::Window window ({ 0, 0, 1000, 700 });
    window.addAndMakeVisible (*main);
    auto& sideBar = main->getSideBar();
    sideBar.getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);

    auto* look = controller->getCurrentLook();
    ASSERT_NE (look, nullptr);
    const auto oldName = look->getName();
    addFocalTo (*look, "F1");
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    auto& rows = sideBar.getLooksList().getLookRows();
    ASSERT_FALSE (rows.isEmpty());
    // Safe pointers become null if a row or stage item is deleted, so they show whether the rename
    // rebuilt any view.
    const juce::Component::SafePointer<juce::Component> lookRow (rows.getFirst());
    const juce::Component::SafePointer<juce::Component> focalRow (sideBar.getLooksList().getFocalRows().getFirst());
    const juce::Component::SafePointer<juce::Component> sliceItem (main->getStage()->findItem (firstSliceId()));
    ASSERT_NE (focalRow, nullptr);
    ASSERT_NE (sliceItem, nullptr);
    listener.log.clear();

    // As the user types it into the inspector's name field.
    main->getInspector().getLookPanel().getNameLabel().setText ("Chorus", juce::sendNotificationSync);

    EXPECT_EQ (look->getName(), "Chorus");
    // No "model" event: the rename is reported without a full rebuild, so the rows and the stage
    // item survive.
    EXPECT_FALSE (listener.log.contains ("model"));
    EXPECT_NE (lookRow, nullptr);
    EXPECT_NE (focalRow, nullptr);
    EXPECT_NE (sliceItem, nullptr);
    EXPECT_EQ (sideBar.getLooksList().getLookRows().getFirst()->getHeader().getName(), "Chorus");

    // The change is still a document change, saved and undone like any other.
    EXPECT_TRUE (listener.log.contains ("dirty"));
    controller->undo();
    EXPECT_EQ (controller->getCurrentLook()->getName(), oldName);
}

TEST_F (MainComponentTest, WaitsForTheFontsOnceTheStageHoldsItsItemsAndBeforeAnyPanelIsMade)
{
    // At start-up the fonts are read on another thread while the stage's
    // items are made; everything that shows text comes after the wait.
    const auto withMain = controller->getNumListeners();
    // Deleting the main component must take every interface listener with it, back to the count
    // taken before it was built.
    main.reset();
    EXPECT_EQ (controller->getNumListeners(), listenersWithoutMain) << "the interface leaves with the main component";

    int waits = 0;
    bool sliceItemAtTheWait = false;
    juce::Array<const KorvController::Listener*> registeredAtTheWait;

    // The second constructor argument is called while the main component is being built; here it
    // counts its calls and records the listeners registered at that moment.
    main = std::make_unique<MainComponent> (*controller, [&]
    {
        ++waits;
        controller->broadcast ([&] (KorvController::Listener& l)
        {
            registeredAtTheWait.add (&l);

            // The stage must already hold an item for the first slice when the wait runs.
            if (auto* stage = dynamic_cast<StageComponent*> (&l))
                sliceItemAtTheWait = stage->findChildWithID (itemIdToText (firstSliceId())) != nullptr;
        });
    });

    // Called once during construction.
    EXPECT_EQ (waits, 1);
    EXPECT_TRUE (sliceItemAtTheWait);

    // The stage holds its items; no panel is registered yet.
    EXPECT_TRUE (registeredAtTheWait.contains (main->getStage()));

    // The panels that show text; none of them may be registered when the wait runs.
    const std::initializer_list<const KorvController::Listener*> panels {
        &main->getToolBar(), &main->getToolBar().getZoomControl(), &main->getSideBar(), &main->getInspector()
    };

    for (auto* panel : panels)
        EXPECT_FALSE (registeredAtTheWait.contains (panel));

    // Rebuilding gives the same number of listeners as the first build.
    EXPECT_EQ (controller->getNumListeners(), withMain);
}

//==============================================================================
namespace
{
    // The main component in a window with the Looks tab open, driven with
    // the mouse and the keys as the user drives it: Looks "Intro" (current)
    // with the focals Left, Center and Right, and "Outro" with the focal Far.
    class MainSelectionTest : public MainComponentTest
    {
    protected:
        MainSelectionTest()
        {
            // The first Look becomes Intro with three focals; a second Look, Outro, gets one
            // focal.
            auto* intro = controller->getCurrentLook();
            intro->setName ("Intro");

            for (auto* name : { "Left", "Center", "Right" })
                addFocalTo (*intro, name);

            // The call is qualified with LookController, so that class's addLook runs; it makes
            // the new Look current, which setName then names.
            controller->LookController::addLook();
            controller->getCurrentLook()->setName ("Outro");
            addFocalTo (*controller->getCurrentLook(), "Far");
            // Intro is made current again and unfolded, so its focal rows show in the Looks list.
            controller->setCurrentLook (intro->getUid());
            controller->setFolded (Ids { intro->getUid() }, false);

            window.addAndMakeVisible (*main);
            main->setBounds (window.getLocalBounds());
            main->getSideBar().getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);
            controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
            // Cleared so each test starts with no undo steps from its setup.
            FileLess::getUndoManager().clearUndoHistory();
            pump (20);
        }

        ~MainSelectionTest() override
        {
            // Some tests hold modifier keys; clearing the global state keeps them from reaching
            // later tests.
            juce::ModifierKeys::currentModifiers = {};
        }

        LooksListComponent& looksList()     { return main->getSideBar().getLooksList(); }

        // Finds a row's header by its name; when no row matches it records a failure and returns
        // the first row's header.
        SliceButtonComponent& header (const juce::Array<SelectableFoldableComponent*>& rows, const juce::String& name)
        {
            for (auto* row : rows)
                if (row->getHeader().getName() == name)
                    return row->getHeader();

            ADD_FAILURE() << "no row " << name;
            return rows.getFirst()->getHeader();
        }

        SliceButtonComponent& lookRow (const juce::String& name)     { return header (looksList().getLookRows(), name); }
        SliceButtonComponent& focalRow (const juce::String& name)    { return header (looksList().getFocalRows(), name); }

        // Null once no focal has the name, which the tests use to see a focal was removed.
        FocalSlice* focal (const juce::String& name) const     { return focalNamed (*controller, name); }

        // The first Look with the given name, or null when none has it.
        Look* look (const juce::String& name) const
        {
            for (auto* l : controller->getLooks())
                if (l->getName() == name)
                    return l;

            return nullptr;
        }

        // The names of the selected items in the order the controller gives them, joined with
        // commas: "Left,Center".
        juce::String selectedNames() const
        {
            juce::StringArray names;

            for (auto id : controller->getSelectedIds())
                names.add (controller->getItemName (id));

            return names.joinIntoString (",");
        }

        // The IDs stored under "state"/"selected" in the document tree, joined with commas; empty
        // when nothing is stored there.
        juce::String storedSelection() const
        {
            juce::StringArray ids;

            for (auto item : controller->document.getChildWithName ("state").getChildWithName ("selected"))
                ids.add (item["id"].toString());

            return ids.joinIntoString (",");
        }

        // What every panel highlights is what the model holds selected: the
        // stage frames exactly the selected items, the focal rows, the
        // inspector's panels and both "+ Focal" buttons agree with it, and
        // every selected id names an item that exists.
        ::testing::AssertionResult panelsShowTheSelection()
        {
            // The stage's framed items are turned back into IDs so they can be compared with the
            // model's selection in both directions.
            const auto ids = controller->getSelectedIds();
            Ids framed;

            for (auto* item : main->getStage()->getTransformerManager().getSelectedItems())
                framed.add (itemIdFromText (item->getComponentID()));

            for (auto id : ids)
            {
                if (controller->getItemName (id).isEmpty())
                    return ::testing::AssertionFailure() << id << " is selected but names nothing";

                if (! framed.contains (id))
                    return ::testing::AssertionFailure() << controller->getItemName (id) << " is selected, not framed";
            }

            for (auto id : framed)
                if (! ids.contains (id))
                    return ::testing::AssertionFailure() << controller->getItemName (id) << " is framed, not selected";

            for (auto* row : looksList().getFocalRows())
                if (row->getHeader().isSelected() != controller->isSelected (row->getComponentID()))
                    return ::testing::AssertionFailure() << "the row of " << row->getName() << " shows it wrongly";

            auto anyFocal = false;

            for (auto* l : controller->getLooks())
                for (auto* f : l->getFocals())
                    anyFocal = anyFocal || controller->isSelected (f->getUid());

            auto& inspector = main->getInspector();

            // The position panel and both add-focal buttons must show exactly when something is
            // selected.
            if (inspector.getPositionPanel().isVisible() == ids.isEmpty())
                return ::testing::AssertionFailure() << "the position panel shows wrongly";

            // The focal panel may show only while some focal, in any Look, is selected.
            if (inspector.getFocalPanel().isVisible() && ! anyFocal)
                return ::testing::AssertionFailure() << "the focal panel shows without a focal selected";

            if (inspector.getLookPanel().getAddFocalButton().isVisible() == ids.isEmpty())
                return ::testing::AssertionFailure() << "the Look panel's add-focal button shows wrongly";

            // A missing add-items row also counts as a failure, since the Looks list is expected
            // to be showing.
            if (auto* addItems = looksList().getAddItems(); addItems == nullptr
                || addItems->getAddFocalButton().isVisible() == ids.isEmpty())
                return ::testing::AssertionFailure() << "\"+ Focal\" shows wrongly";

            return ::testing::AssertionSuccess();
        }

        ToolkitTest::Window window { { 0, 0, 1200, 800 } };
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (MainSelectionTest, AFocalRowDraggedWithinItsOwnRowLeavesTheSelectionThatDeleteRemoves)
{
    ListTest::clickName (mouse, focalRow ("Left"));
    ListTest::clickName (mouse, focalRow ("Center"), ListTest::ctrl);
    ASSERT_EQ (selectedNames(), "Left,Center");

    auto& right = focalRow ("Right");
    // Drags Right's name 12 pixels across and 6 down, ending inside its own row, so nothing is
    // dropped or reordered.
    ListTest::dragName (mouse, right, looksList(), looksList().getLocalPoint (&right, ListTest::nameCentre (right))
                                                       + juce::Point<float> (12.0f, 6.0f));

    // The drag neither selects Right nor clears the Ctrl-built selection.
    EXPECT_EQ (selectedNames(), "Left,Center");
    EXPECT_TRUE (panelsShowTheSelection());

    // Delete removes the two selected focals and leaves Right.
    EXPECT_TRUE (main->keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_EQ (focal ("Left"), nullptr);
    EXPECT_EQ (focal ("Center"), nullptr);
    EXPECT_NE (focal ("Right"), nullptr);
    EXPECT_TRUE (panelsShowTheSelection());
}

TEST_F (MainSelectionTest, MakingAnotherLookCurrentLeavesNoFocalOfAnotherLookSelected)
{
    struct Case { const char* what; std::function<void()> makeAnotherCurrent; };

    // Four ways to make another Look current: adding one, Alt with the next button, the next
    // button alone and clicking Outro's row.
    const Case cases[] = {
        { "\"+ Look\"",              [this] { mouse.click (looksList().getAddItems()->getAddLookButton()); } },
        { "Alt and the next button", [this] { ListTest::HeldKeys alt (ListTest::alt);
                                              mouse.click (main->getInspector().getLookPanel().getNextButton()); } },
        { "the next button",         [this] { mouse.click (main->getInspector().getLookPanel().getNextButton()); } },
        { "another Look's row",      [this] { ListTest::clickName (mouse, lookRow ("Outro")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from Intro current and unfolded, with Left and Center selected by
        // clicks.
        controller->setCurrentLook (look ("Intro")->getUid());
        controller->setFolded (Ids { look ("Intro")->getUid() }, false);
        pump (20);
        ListTest::clickName (mouse, focalRow ("Left"));
        ListTest::clickName (mouse, focalRow ("Center"), ListTest::ctrl);
        ASSERT_EQ (selectedNames(), "Left,Center");

        c.makeAnotherCurrent();
        pump (20);

        ASSERT_NE (controller->getCurrentLook(), look ("Intro"));
        EXPECT_EQ (selectedNames(), "");
        // The selection is cleared in the document's stored state too, not only in the model.
        EXPECT_EQ (storedSelection(), "");
        EXPECT_TRUE (panelsShowTheSelection());

        // Delete acts on what shows: nothing.
        EXPECT_TRUE (main->keyPressed (key (juce::KeyPress::deleteKey)));
        // Delete with nothing selected removes none of Intro's three focals.
        EXPECT_EQ (look ("Intro")->getFocals().size(), 3);

        // The "+ Look" case adds a third Look; removing the last Looks keeps two for the next
        // case.
        while (controller->getNumLooks() > 2)
            controller->removeLook (controller->getLooks().getLast());
    }
}

TEST_F (MainSelectionTest, RemovedLooksFocalsAndGuidesLeaveTheSelectionAndThePanelsShowItAtOnce)
{
    // The focal of the current Look "Outro" is selected; removing that Look
    // makes "Intro" current, unfolded, with its focals on the stage.
    ListTest::clickName (mouse, lookRow ("Outro"));
    controller->setFolded (Ids { look ("Intro")->getUid() }, true);
    controller->setFolded (Ids { look ("Outro")->getUid() }, false);
    ListTest::clickName (mouse, focalRow ("Far"));
    ASSERT_EQ (selectedNames(), "Far");
    ASSERT_TRUE (panelsShowTheSelection());

    // Removing the current Look must drop its selected focal from the selection at once, in the
    // model and in the stored state.
    mouse.click (lookRow ("Outro").getRemoveButton());
    pump (20);

    EXPECT_EQ (look ("Outro"), nullptr);
    EXPECT_EQ (controller->getCurrentLook(), look ("Intro"));
    EXPECT_EQ (selectedNames(), "");
    EXPECT_EQ (storedSelection(), "");
    EXPECT_TRUE (panelsShowTheSelection());
    EXPECT_FALSE (controller->isFolded (look ("Intro")->getUid()));
    EXPECT_FALSE (looksList().getLookRows().getFirst()->isFolded());

    // Each of Intro's focals must have a visible item on the stage once Intro is current again.
    for (auto* f : look ("Intro")->getFocals())
    {
        auto* item = main->getStage()->findItem (f->getUid());
        EXPECT_TRUE (item != nullptr && item->isVisible()) << f->getName();
    }

    // The last Look stays, emptied of its focals.
    ListTest::clickName (mouse, focalRow ("Right"));
    ASSERT_EQ (selectedNames(), "Right");
    // Intro is the last Look; its remove button empties it of focals instead of deleting it.
    mouse.click (lookRow ("Intro").getRemoveButton());
    pump (20);

    EXPECT_TRUE (look ("Intro")->getFocals().isEmpty());
    EXPECT_EQ (selectedNames(), "");
    EXPECT_EQ (storedSelection(), "");
    EXPECT_TRUE (panelsShowTheSelection());

    // The guide, removed from its own panel.
    main->getSideBar().getGuidePanel().onGuideImageChosen (writePicture ("stage.png"));
    ASSERT_EQ (selectedNames(), "Guide");
    main->getSideBar().getTab (SideBarComponent::guideTab)->setToggleState (true, juce::sendNotificationSync);
    pump (20);
    // The guide is removed from the guide panel's row; its remove button is clicked only after the
    // tab switch has been pumped.
    mouse.click (main->getSideBar().getGuidePanel().getGuideRow().getRemoveButton());
    pump (20);

    EXPECT_FALSE (controller->hasGuide());
    EXPECT_EQ (selectedNames(), "");
    // The check needs the Looks list showing, since it reads its focal rows and add-items row.
    main->getSideBar().getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);
    pump (20);
    EXPECT_TRUE (panelsShowTheSelection());
}

TEST_F (MainSelectionTest, APressHeldStillDoesWhatAClickDoesWhereverAClickActs)
{
    // A deliberate press, held still for about a second: the framework takes
    // it for a drag, the user for a click.
    auto& inspector = main->getInspector();
    auto& lookName = inspector.getLookPanel().getNameLabel();
    auto& focalName = inspector.getPositionPanel().getNameLabel();
    auto& toolBar = main->getToolBar();
    // Selecting Left brings up the inspector's position and focal panels that some cases press on.
    const auto selectLeft = [this] { controller->setSelection (Ids { focal ("Left")->getUid() }, true, true); };
    const auto centreOf = [] (juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); };
    const auto showStageList = [this] { main->getSideBar().getTab (SideBarComponent::stageTab)->setToggleState (true, juce::sendNotificationSync); };

    // Where to press: a component and a point in its own coordinates.
    struct Spot { juce::Component* component; juce::Point<float> position; };

    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<Spot()> spot;
        std::function<bool()> acted;
    };

    // Each case gives an optional preparation, where to press, and a check that stays false until
    // the press has done its work.
    const Case cases[] = {
        { "the Look's name in the inspector", {},
          [&] { return Spot { &lookName, centreOf (lookName) }; },
          [&] { return lookName.isBeingEdited(); } },
        { "the focal's name in the inspector", selectLeft,
          [&] { return Spot { &focalName, centreOf (focalName) }; },
          [&] { return focalName.isBeingEdited(); } },
        { "a focal's row", {},
          [&] { auto& row = focalRow ("Center"); return Spot { &row, ListTest::nameCentre (row) }; },
          [&] { return selectedNames() == "Center"; } },
        { "another Look's row", {},
          [&] { auto& row = lookRow ("Outro"); return Spot { &row, ListTest::nameCentre (row) }; },
          [&] { return controller->getCurrentLook() == look ("Outro"); } },
        { "a row's visibility icon", {},
          [&] { auto& icon = focalRow ("Right").getVisibilityButton(); return Spot { &icon, centreOf (icon) }; },
          [&] { return controller->isHidden (focal ("Right")->getUid()); } },
        { "a row's fold icon", {},
          [&] { auto& icon = lookRow ("Intro").getFoldButton(); return Spot { &icon, centreOf (icon) }; },
          [&] { return controller->isFolded (look ("Intro")->getUid()); } },
        { "the next Look button", {},
          [&] { auto& button = inspector.getLookPanel().getNextButton(); return Spot { &button, centreOf (button) }; },
          [&] { return controller->getCurrentLook() == look ("Outro"); } },
        { "the magnet toggle", {},
          [&] { auto& button = toolBar.getMagnetButton(); return Spot { &button, centreOf (button) }; },
          [&] { return ! controller->isSnapping(); } },
        { "the proportions toggle", selectLeft,
          [&] { auto& button = inspector.getPositionPanel().getProportionsToggle(); return Spot { &button, centreOf (button) }; },
          [&] { return ! controller->isKeepProportions(); } },
        { "a number field's step button", selectLeft,
          [&] { auto& button = inspector.getPositionPanel().getRotationField().getPlusButton(); return Spot { &button, centreOf (button) }; },
          [&] { return lastUndoStep() == "Move Stage Items"; } },
        { "a side-bar tab", {},
          [&] { auto& tab = *main->getSideBar().getTab (SideBarComponent::stageTab); return Spot { &tab, centreOf (tab) }; },
          [&] { return main->getSideBar().getStageList().isShowing(); } },
        { "a focal option's list", selectLeft,
          [&] { auto& box = inspector.getFocalPanel().getRow (0).getComboBox(); return Spot { &box, centreOf (box) }; },
          [&] { return juce::PopupMenu::dismissAllActiveMenus(); } },
        { "the hand tool", {},
          [&] { auto& button = toolBar.getHandButton(); return Spot { &button, centreOf (button) }; },
          [&] { return controller->isPanMode(); } },
        { "\"+ Look\"", {},
          [&] { auto& button = looksList().getAddItems()->getAddLookButton(); return Spot { &button, centreOf (button) }; },
          [&] { return controller->getLooks().size() == 3; } },
        { "a slice's row in the stage list", showStageList,
          [&] { auto& row = stageRow (sliceR); return Spot { &row, ListTest::nameCentre (row) }; },
          [&] { return selectedNames() == "R"; } },
        { "a slice on the stage", {},
          [&] { auto* item = main->getStage()->findItem (sliceR); return Spot { item, centreOf (*item) }; },
          [&] { return selectedNames() == "R"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Each case starts where the fixture starts.
        for (auto* label : { &lookName, &focalName })
            label->hideEditor (true);

        juce::PopupMenu::dismissAllActiveMenus();
        controller->setCurrentLook (look ("Intro")->getUid());
        controller->setFolded (Ids { look ("Intro")->getUid() }, false);
        controller->setSelection ({}, true, true);
        controller->setPanMode (false);
        main->getSideBar().getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);
        FileLess::getUndoManager().clearUndoHistory();

        // The preparation runs after the reset, so a selection it makes survives to the press.
        if (c.before)
            c.before();

        pump (20);
        const auto spot = c.spot();
        ASSERT_NE (spot.component, nullptr);
        ASSERT_TRUE (spot.component->isShowing());
        // The check must fail before the press, so a later success comes from the press itself.
        ASSERT_FALSE (c.acted()) << "before the press";

        // Presses at the spot and holds still there; the wait below then allows for an action that
        // comes only after the hold.
        mouse.holdAt (*spot.component, spot.position);
        EXPECT_TRUE (ToolkitTest::pumpUntil (c.acted));
    }
}
