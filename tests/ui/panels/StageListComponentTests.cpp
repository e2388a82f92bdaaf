/*
 * Drives a StageListComponent that listens to a KorvController built from a three-screen setup,
 * clicks its rows with a simulated mouse, and checks that the controller's selection, lock, hide
 * and fold state match what the rows show. Each fixture writes the setup, constructs the
 * controller, shows the list in a window and registers both the list and a RecordingListener, so
 * broadcasts reach the list and the recorder logs what the controller commits. Later tests switch
 * to six screens of forty slices to check that rows are built only as they scroll or unfold into
 * view, while ranges, locks and eyes still reach rows not yet built.
 */
#include "tests/ui/panels/ListTestSupport.h"
#include "ui/panels/StageListComponent.h"

using namespace PanelTest;
using namespace ListTest;

namespace
{
    // Ids of the slices the rows name A1, A2, B1, B2 and C1. Because the list shows A2 before A1
    // and B2 before B1, a shift range from a2 to c1 covers all five, while one from a1 to c1
    // leaves a2 out.
    constexpr juce::int64 a1 = 11, a2 = 12, b1 = 21, b2 = 22, c1 = 31;
    // Id of the second screen, whose header is named Middle; folding it takes its two slice rows,
    // B2 and B1, out of the layout.
    constexpr juce::int64 middle = 20;

    // Arena lists a screen's slices from the top layer down: the rows show
    // A2, A1, B2, B1, C1.

    // The stage list of a controller that imported three screens, open in a
    // window as the side bar shows it.
    class StageListTest : public PanelTestBase
    {
    protected:
        // The setup file is written before the controller is constructed, so the controller starts
        // with the three screens every test here counts on.
        StageListTest()
        {
            // The held modifiers are shared between tests; clearing them keeps a ctrl or shift
            // left over from an earlier test from changing how a click is read.
            Keys::currentModifiers = {};
            writeArenaSetup ("three-screens.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            window.addAndMakeVisible (list);
            // The three-screen stage needs only 3 * 60 + 5 * 30 = 330 pixels, so this cap matters
            // only for the long stage, which is cut to 650 and scrolls.
            list.setMaximumHeight (650);
            // The list hears modelChanged and selection notifications only through this
            // registration; the recorder's log lets a test check that a change was committed
            // ("dirty").
            controller->addListener (&list);
            controller->addListener (&recorder);
        }

        ~StageListTest() override
        {
            // Cleared again so a test that holds ctrl or shift does not leak it into the next one.
            Keys::currentModifiers = {};
        }

        // Slice rows carry the item id as text in their component ID. A missing row fails the
        // test, but a reference is still returned so the caller can go on.
        SliceButtonComponent& row (juce::int64 id)
        {
            for (auto* r : list.getSliceRows())
                if (r->getComponentID() == itemIdToText (id))
                    return *r;

            ADD_FAILURE() << "no row " << id;
            return *list.getSliceRows().getFirst();
        }

        // The content's direct children are the screen rows, one per screen in model order, which
        // is why index 1 is Middle.
        SelectableFoldableComponent& screenRow (int index)
        {
            return *dynamic_cast<SelectableFoldableComponent*> (list.getContent()->getChildComponent (index));
        }

        // Sets the selection without any broadcast; the last single id is the primary one.
        void select (Ids ids, juce::int64 primary)
        {
            // Starts from an empty selection. The ids other than the primary are added one at a
            // time first, so the primary, added last, is the one the controller keeps as primary.
            controller->ItemStateController::setSelection ({}, false, true);

            for (auto id : ids)
                if (id != primary)
                    controller->ItemStateController::setSelection (Ids { id }, true, false);

            // A primary of -1 adds nothing more, so select ({}, -1) leaves the selection empty.
            if (primary != -1)
                controller->ItemStateController::setSelection (Ids { primary }, true, false);

            // One notification after all the changes, so the list refreshes once against the final
            // selection.
            controller->notifySelectionChanged();
        }

        // Checks only rows that are built, so in the long stage rows out of view are not covered.
        // isShown is compared with == against isHidden because a shown row must be one that is not
        // hidden.
        bool rowsShowTheModel()
        {
            for (auto* r : list.getSliceRows())
                if (r->isSelected() != controller->isSelected (r->getComponentID())
                    || r->isLocked() != controller->isLocked (r->getComponentID())
                    || r->isShown() == controller->isHidden (r->getComponentID()))
                    return false;

            return true;
        }

        // Held by pointer so it can be constructed in the constructor body, after the setup file
        // exists.
        std::unique_ptr<KorvController> controller;
        ToolkitTest::Window window { { 0, 0, 400, 700 } };
        StageListComponent list;
        RecordingListener recorder;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (StageListTest, ListsEveryScreenWithItsSlicesAndFoldingAScreenShrinksIt)
{
    // The list is 240 wide although the window is 400.
    EXPECT_EQ (list.getWidth(), 240);

    juce::StringArray ids;

    for (auto* r : list.getSliceRows())
    {
        ids.add (r->getComponentID());
        EXPECT_EQ (r->getName(), controller->getItemName (itemIdFromText (r->getComponentID())));
        EXPECT_EQ (r->getHeight(), 30);
        // Slice rows hide the fold and remove buttons; only screen headers fold here.
        EXPECT_FALSE (r->getFoldButton().isVisible());
        EXPECT_FALSE (r->getRemoveButton().isVisible());
    }

    // The model's order: screens in order, each screen's slices in its order.
    juce::StringArray modelIds;

    // Builds the expected order straight from the model, so the rows must follow the screens'
    // order and each screen's slice order.
    for (auto* screen : controller->getScreens())
        for (auto* slice : screen->slices)
            modelIds.add (itemIdToText (slice->getUid()));

    EXPECT_EQ (ids, modelIds);
    EXPECT_EQ (modelIds.size(), 5);

    ASSERT_EQ (list.getContent()->getNumChildComponents(), 3);
    EXPECT_EQ (screenRow (1).getName(), "Middle");
    // Screen headers show no lock or eye button.
    EXPECT_FALSE (screenRow (1).getHeader().getLockButton().isVisible());
    EXPECT_FALSE (screenRow (1).getHeader().getVisibilityButton().isVisible());
    // Each screen header is 60 high and each slice row 30: 3 * 60 + 5 * 30 = 330.
    EXPECT_EQ (list.getHeight(), 3 * 60 + 5 * 30);

    // The fold icon goes through the controller, and the row follows.
    mouse.click (screenRow (1).getHeader().getFoldButton());
    // Folding is committed through the controller as an undoable step, so the undo manager names
    // it.
    EXPECT_TRUE (controller->isFolded (middle));
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Update Fold State");
    // Middle's two slices leave the layout: 330 - 2 * 30 = 270.
    EXPECT_EQ (list.getHeight(), 3 * 60 + 3 * 30);

    // A rebuild takes the fold from the model.
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    EXPECT_TRUE (screenRow (1).isFolded());
    EXPECT_FALSE (screenRow (0).isFolded());
    EXPECT_EQ (list.getHeight(), 3 * 60 + 3 * 30);

    mouse.click (screenRow (1).getHeader().getFoldButton());
    EXPECT_FALSE (controller->isFolded (middle));
    EXPECT_EQ (list.getHeight(), 3 * 60 + 5 * 30);
}

TEST_F (StageListTest, AScreenRowCannotBeSelected)
{
    // Clicks the header's name, the spot where a click would select a slice row.
    mouse.clickAt (screenRow (0).getHeader(), nameCentre (screenRow (0).getHeader()));

    EXPECT_TRUE (controller->getSelectedIds().isEmpty());
    EXPECT_FALSE (screenRow (0).getHeader().isSelected());
}

TEST_F (StageListTest, ClicksSelectSlicesAloneWithCtrlOrAsShiftRanges)
{
    struct Case
    {
        const char* name;
        Ids before;
        // -1 means nothing is primary; the focal marker means the Look's focal.
        juce::int64 primary;
        // When true, Middle is folded before the click, to check that a range still takes the
        // slices of a folded screen.
        bool middleFolded;
        juce::int64 clicked;
        Keys keys;
        Ids after;
        juce::int64 primaryAfter;
    };

    // A marker in the table, swapped for the real focal's id once the focal is made. The focal has
    // no row here, so as an anchor it makes shift act like a plain click: {focal} plus shift on b1
    // gives {b1}.
    constexpr juce::int64 focal = -2;  // stands for a focal of the current Look

    // Worked cases: a plain click on the only selected row, or on one of several selected rows,
    // empties the selection but still makes that row primary. Shift takes every row between the
    // primary and the clicked row in list order and replaces the rest: primary c1 with a1 clicked
    // gives a1, b2, b1, c1, dropping a2, and c1 stays primary.
    const Case cases[] = {
        { "plain on an unselected slice",     {},          -1, false, a2, none,  { a2 },                 a2 },
        { "plain replaces the selection",     { a1, b1 },  b1, false, a2, none,  { a2 },                 a2 },
        { "plain on the only selected one",   { a2 },      a2, false, a2, none,  {},                     a2 },
        { "plain on one of several selected", { a1, a2 },  a1, false, a2, none,  {},                     a2 },
        { "ctrl adds",                        { a1 },      a1, false, b2, ctrl,  { a1, b2 },             b2 },
        { "ctrl removes and keeps the rest",  { a1, b2 },  b2, false, a1, ctrl,  { b2 },                 a1 },
        { "shift on nothing acts plainly",    {},          -1, false, b1, shift, { b1 },                 b1 },
        { "shift with a focal as anchor",     { focal },   focal, false, b1, shift, { b1 },              b1 },
        { "shift down across a folded screen", { a2 },     a2, true,  c1, shift, { a2, a1, b2, b1, c1 }, a2 },
        { "shift up replaces the selection",  { a2, c1 },  c1, false, a1, shift, { a1, b2, b1, c1 },     c1 },
    };

    auto* look = controller->getCurrentLook();
    ASSERT_NE (look, nullptr);
    // The focal is added once; each case swaps the marker for this id.
    const auto focalId = addFocalTo (*look, "Focal 1")->getUid();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto before = c.before;
        before.removeAllInstancesOf (focal);

        if (c.before.contains (focal))
            before.add (focalId);

        // The fold is set without a broadcast; the modelChanged that follows rebuilds the rows
        // with it before the selection is set.
        controller->ItemStateController::setFolded (middle, c.middleFolded);
        controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        select (before, c.primary == focal ? focalId : c.primary);
        // Cleared after the setup, so any "dirty" entry can only come from the click.
        recorder.log.clear();

        clickName (mouse, row (c.clicked), c.keys);

        EXPECT_EQ (text (controller->getSelectedIds()), text (c.after));
        EXPECT_EQ (controller->getPrimarySelectedId(), c.primaryAfter);
        EXPECT_TRUE (recorder.log.contains ("dirty")) << "a changed selection is committed";
        EXPECT_TRUE (rowsShowTheModel());
    }
}

TEST_F (StageListTest, LockAndEyeActOnTheSelectionOnlyWhenSeveralItemsAreSelected)
{
    struct Case
    {
        const char* name;
        Ids before;
        bool lock;
        Ids locked, hidden;
    };

    // a1 is never selected before the click. With two or more other ids selected, its button acts
    // on a1 and on the whole selection; with only one, it acts on a1 alone.
    const Case cases[] = {
        { "lock with two others selected",  { b1, c1 }, true,  { a1, b1, c1 }, {} },
        { "lock with one other selected",   { b1 },     true,  { a1 },         {} },
        { "eye with one other selected",    { b1 },     false, {},             { a1 } },
        { "eye with two others selected",   { a2, b2 }, false, {},             { a1, a2, b2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every slice is unlocked and shown again, so each case starts from the same state.
        controller->setLocked (Ids { a1, a2, b1, b2, c1 }, false);
        controller->setHidden (Ids { a1, a2, b1, b2, c1 }, false);
        select (c.before, c.before.getLast());
        // Counted before the click, to check that the click adds exactly one undo step however
        // many items it changes.
        const auto steps = countUndoSteps (c.lock ? "Update Lock State" : "Update Visibility");

        auto& clicked = row (a1);
        mouse.click (c.lock ? clicked.getLockButton() : clicked.getVisibilityButton());

        for (auto id : { a1, a2, b1, b2, c1 })
        {
            EXPECT_EQ (controller->isLocked (id), c.locked.contains (id)) << id;
            EXPECT_EQ (controller->isHidden (id), c.hidden.contains (id)) << id;
        }

        EXPECT_EQ (countUndoSteps (c.lock ? "Update Lock State" : "Update Visibility"), steps + 1);
        EXPECT_TRUE (rowsShowTheModel());
    }
}

TEST_F (StageListTest, AStageWithoutScreensGivesAnEmptyList)
{
    controller->setScreens ({});
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    EXPECT_TRUE (list.getSliceRows().isEmpty());
    // No headers and no rows, so the height is zero.
    EXPECT_EQ (list.getHeight(), 0);
}

TEST_F (StageListTest, AListThatNeverShowedBuildsNoRowsUntilItShows)
{
    // A second list that is never put in a window.
    StageListComponent away;
    controller->addListener (&away);
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    select ({ a1 }, a1);

    // A list that never showed makes no content at all.
    EXPECT_EQ (away.getContent(), nullptr);
    EXPECT_TRUE (away.getSliceRows().isEmpty());

    // Showing it builds from the current model and selection; A1 is the second row because A2
    // comes first.
    window.addAndMakeVisible (away);

    ASSERT_EQ (away.getSliceRows().size(), 5);
    EXPECT_EQ (away.getContent()->getNumChildComponents(), 3);
    EXPECT_TRUE (away.getSliceRows()[1]->isSelected()) << "A1, the second row, is selected";
}

TEST_F (StageListTest, WhileHiddenChangesWaitAndTheListShowsTheModelOnceItShowsAgain)
{
    struct Way
    {
        const char* name;
        std::function<void()> hide, show;
    };

    // Three ways the list stops showing: hidden itself, its parent window hidden, or removed from
    // the window.
    const Way ways[] = {
        { "its own visibility",   [this] { list.setVisible (false); },          [this] { list.setVisible (true); } },
        { "its window hidden",    [this] { window.setVisible (false); },        [this] { window.setVisible (true); } },
        { "out of its window",    [this] { window.removeChildComponent (&list); }, [this] { window.addAndMakeVisible (list); } },
    };

    // Second slice of the first screen; it is renamed on the model object directly, so the list
    // learns of the new name only from a broadcast.
    auto* sliceA1 = controller->getScreens()[0]->slices[1];
    ASSERT_EQ (sliceA1->getUid(), a1);

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        auto broadcastModel = [this] { controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); }); };

        // A selection change alone only refreshes the rows there are.
        way.hide();
        // A SafePointer becomes null when the row component is deleted, so it shows whether the
        // list rebuilt.
        const juce::Component::SafePointer<SliceButtonComponent> before (&row (a1));
        select ({ a2 }, a2);
        way.show();
        // The same row object survives a selection change made while hidden; only the flags of the
        // existing rows are updated.
        EXPECT_NE (before, nullptr) << "a selection change is no reason to rebuild";
        EXPECT_TRUE (row (a2).isSelected());
        EXPECT_TRUE (rowsShowTheModel());

        // Changes of every kind, broadcast while the list is away.
        way.hide();
        // These setters do not broadcast; the one modelChanged and the selection change below are
        // all the list hears while it is away.
        sliceA1->setName ("Renamed");
        controller->ItemStateController::setLocked (c1, true);
        controller->ItemStateController::setHidden (a1, true);
        controller->ItemStateController::setFolded (middle, true);
        broadcastModel();
        select ({ a1, c1 }, c1);
        EXPECT_NE (before, nullptr) << "nothing is rebuilt while the list is away";

        way.show();
        // Showing again rebuilds, because a modelChanged arrived while the list was away.
        EXPECT_EQ (before, nullptr) << "the list rebuilt as it showed";
        EXPECT_EQ (row (a1).getName(), "Renamed");
        EXPECT_TRUE (row (a1).isSelected());
        EXPECT_FALSE (row (a1).isShown());
        EXPECT_TRUE (row (c1).isLocked());
        EXPECT_TRUE (screenRow (1).isFolded());
        EXPECT_FALSE (screenRow (0).isFolded());
        // Middle is folded, so again 3 * 60 + 3 * 30 = 270.
        EXPECT_EQ (list.getHeight(), 3 * 60 + 3 * 30);
        EXPECT_EQ (list.getSliceRows().size(), 3) << "the folded screen's rows are out of view";
        EXPECT_TRUE (rowsShowTheModel());

        // Restores the name, flags, fold and selection, and broadcasts while the list is shown, so
        // the next way starts from the same rows.
        sliceA1->setName ("A1");
        controller->ItemStateController::setLocked (c1, false);
        controller->ItemStateController::setHidden (a1, false);
        controller->ItemStateController::setFolded (middle, false);
        select ({}, -1);
        broadcastModel();
    }
}

TEST_F (StageListTest, AModelChangeWhileShownRebuildsAtOnce)
{
    // The list is shown here, so a modelChanged replaces the rows at once instead of waiting.
    const juce::Component::SafePointer<SliceButtonComponent> before (&row (a1));
    controller->getScreens()[0]->slices[1]->setName ("Renamed");
    controller->ItemStateController::setLocked (a1, true);

    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (row (a1).getName(), "Renamed");
    EXPECT_TRUE (row (a1).isLocked());
}

namespace
{
    // Six screens of 40 slices: each screen's rows come in a block of 32
    // and one of 8. Screen s has the id 1000 + s and its slices s * 100 + k.
    constexpr int longScreens = 6, longSlicesPerScreen = 40;

    // Slice k of screen s is a 10 x 10 square at (20k, 20s), and its output shape copies its input
    // rectangle.
    juce::Array<ArenaScreen> longStage()
    {
        juce::Array<ArenaScreen> screens;

        for (int s = 1; s <= longScreens; ++s)
        {
            ArenaScreen screen;
            screen.uniqueId = 1000 + s;
            screen.name = "Screen " + juce::String (s);

            for (int k = 1; k <= longSlicesPerScreen; ++k)
            {
                ArenaSliceRecord slice;
                // For example s = 4, k = 5 gives 405, the fifth slice of the fourth screen, whose
                // screen id is 1004.
                slice.uniqueId = s * 100 + k;
                slice.name = "Slice " + juce::String (s) + "." + juce::String (k);
                slice.inputRect.addRectangle ((float) k * 20.0f, (float) s * 20.0f, 10.0f, 10.0f);
                slice.outputShape = slice.inputRect;
                screen.slices.add (slice);
            }

            screens.add (screen);
        }

        return screens;
    }

    class LongStageListTest : public StageListTest
    {
    protected:
        LongStageListTest()
        {
            // Replaces the three screens; the broadcast makes the list rebuild for the long stage.
            controller->setScreens (longStage());
            controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        }

        // Every listed slice id, in the model's order.
        Ids modelOrder() const
        {
            Ids ids;

            for (auto* screen : controller->getScreens())
                for (auto* slice : screen->slices)
                    ids.add (slice->getUid());

            return ids;
        }

        Ids builtIds() const
        {
            Ids ids;

            for (auto* r : list.getSliceRows())
                ids.add (itemIdFromText (r->getComponentID()));

            return ids;
        }

        bool isBuilt (juce::int64 id) const   { return builtIds().contains (id); }

        // The ids of the model's slices from..to in list order (inclusive).
        Ids listed (int from, int to) const
        {
            Ids ids;
            auto all = modelOrder();

            for (int i = from; i <= to; ++i)
                ids.add (all[i]);

            return ids;
        }

        void scrollTo (juce::Component& component)
        {
            // Moves the viewport so the component's top, in content coordinates, is at the top of
            // the view.
            list.getViewport().setViewPosition (0, list.getContent()->getLocalPoint (&component, juce::Point<int>()).y);
        }

        // The slices of the screen at that index, in list order.
        Ids screenSlices (int screenIndex) const
        {
            // Screen index 3 covers model positions 120 to 159, the ids 401 to 440.
            return listed (screenIndex * longSlicesPerScreen, (screenIndex + 1) * longSlicesPerScreen - 1);
        }
    };
}

TEST_F (LongStageListTest, BuildsOnlyTheRowsInViewAndTheRestAsTheyScrollOrUnfoldIntoView)
{
    // The list is as long as all its rows together, built or not.
    EXPECT_EQ (list.getContent()->getHeight(), longScreens * 60 + longScreens * longSlicesPerScreen * 30);
    // The content is 6 * 60 + 240 * 30 = 7560 high, but the list itself stops at its 650 maximum
    // and scrolls.
    EXPECT_EQ (list.getHeight(), 650);

    // In view: the first screen's header and its first block of rows.
    EXPECT_EQ (text (builtIds()), text (listed (0, StageListComponent::rowsPerBlock - 1)));

    // Jumps straight to the fourth screen's header, passing over the second screen without ever
    // showing it.
    scrollTo (screenRow (3));
    EXPECT_TRUE (isBuilt (screenSlices (3).getFirst()));
    EXPECT_FALSE (isBuilt (screenSlices (1).getFirst())) << "a screen scrolled past is not built";

    // The rows there are stay in list order, and each stands where its slice is.
    auto built = builtIds();
    auto all = modelOrder();

    // Built ids rise strictly in model order, so rows added later are placed in order among those
    // already built.
    for (int i = 1; i < built.size(); ++i)
        EXPECT_LT (all.indexOf (built[i - 1]), all.indexOf (built[i]));

    for (auto* r : list.getSliceRows())
    {
        EXPECT_EQ (r->getName(), controller->getItemName (itemIdFromText (r->getComponentID())));
        EXPECT_EQ (r->getHeight(), 30);
        EXPECT_EQ (r->getWidth(), list.getViewport().getMaximumVisibleWidth());
    }

    // Folding the screen in view brings the next one up into view; the
    // folded screen's rows out of view stay unbuilt.
    ASSERT_FALSE (isBuilt (screenSlices (4).getFirst()));
    // Before the fold, the fourth screen's last slice and the fifth screen's first slice lie below
    // the view.
    ASSERT_FALSE (isBuilt (screenSlices (3).getLast()));
    mouse.click (screenRow (3).getHeader().getFoldButton());
    EXPECT_TRUE (controller->isFolded (1004));
    EXPECT_TRUE (isBuilt (screenSlices (4).getFirst()));
    EXPECT_FALSE (isBuilt (screenSlices (3).getLast()));

    // Unfolding it again builds what comes into view.
    scrollTo (screenRow (3));
    // Scrolls back to the header, because folding moved the view.
    mouse.click (screenRow (3).getHeader().getFoldButton());
    EXPECT_FALSE (controller->isFolded (1004));
    EXPECT_TRUE (isBuilt (screenSlices (3).getFirst()));
}

TEST_F (LongStageListTest, RangesLocksAndEyesReachRowsNotBuiltYet)
{
    // From the first slice to one of the fourth screen, past two screens whose rows are not built.
    clickName (mouse, row (101));
    // Scrolls away, so the rows of the second screen between the anchor and the clicked row are
    // never built.
    scrollTo (screenRow (3));
    // 201 is the first slice of the second screen.
    ASSERT_FALSE (isBuilt (201));
    clickName (mouse, row (405), shift);

    // Model positions 0 to 3 * 40 + 4 = 124, from slice 101 up to 405.
    const auto range = listed (0, 3 * longSlicesPerScreen + 4);
    EXPECT_EQ (text (controller->getSelectedIds()), text (range));

    // The lock of a selected row locks the whole selection.
    mouse.click (row (405).getLockButton());

    for (auto id : range)
        EXPECT_TRUE (controller->isLocked (id)) << id;

    // 406, just past the range, stays unlocked.
    EXPECT_FALSE (controller->isLocked (406));

    // Rows built later show the selection and the locks as they are then.
    scrollTo (screenRow (1));
    // Scrolling back builds the second screen's rows, which must show the state as it is now.
    ASSERT_TRUE (isBuilt (201));
    EXPECT_TRUE (row (201).isSelected());
    EXPECT_TRUE (row (201).isLocked());
    EXPECT_TRUE (rowsShowTheModel());

    // The eye of a selected row hides the whole selection, rows built or not.
    mouse.click (row (210).getVisibilityButton());

    // Slice 210 belongs to the selection, so its eye hides the whole range.
    for (auto id : range)
        EXPECT_TRUE (controller->isHidden (id)) << id;

    EXPECT_FALSE (controller->isHidden (406));
    EXPECT_TRUE (rowsShowTheModel());
}
