#include "tests/ui/panels/ListTestSupport.h"
#include "ui/panels/StageListComponent.h"

using namespace PanelTest;
using namespace ListTest;

namespace
{
    constexpr juce::int64 a1 = 11, a2 = 12, b1 = 21, b2 = 22, c1 = 31;
    constexpr juce::int64 middle = 20;

    // Arena lists a screen's slices from the top layer down: the rows show
    // A2, A1, B2, B1, C1.

    // The stage list of a controller that imported three screens, open in a
    // window as the side bar shows it.
    class StageListTest : public PanelTestBase
    {
    protected:
        StageListTest()
        {
            Keys::currentModifiers = {};
            writeArenaSetup ("three-screens.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            window.addAndMakeVisible (list);
            list.setMaximumHeight (650);
            controller->addListener (&list);
            controller->addListener (&recorder);
        }

        ~StageListTest() override
        {
            Keys::currentModifiers = {};
        }

        SliceButtonComponent& row (juce::int64 id)
        {
            for (auto* r : list.getSliceRows())
                if (r->getComponentID() == itemIdToText (id))
                    return *r;

            ADD_FAILURE() << "no row " << id;
            return *list.getSliceRows().getFirst();
        }

        SelectableFoldableComponent& screenRow (int index)
        {
            return *dynamic_cast<SelectableFoldableComponent*> (list.getContent()->getChildComponent (index));
        }

        // Sets the selection without any broadcast; the last single id is the primary one.
        void select (Ids ids, juce::int64 primary)
        {
            controller->ItemStateController::setSelection ({}, false, true);

            for (auto id : ids)
                if (id != primary)
                    controller->ItemStateController::setSelection (Ids { id }, true, false);

            if (primary != -1)
                controller->ItemStateController::setSelection (Ids { primary }, true, false);

            controller->notifySelectionChanged();
        }

        bool rowsShowTheModel()
        {
            for (auto* r : list.getSliceRows())
                if (r->isSelected() != controller->isSelected (r->getComponentID())
                    || r->isLocked() != controller->isLocked (r->getComponentID())
                    || r->isShown() == controller->isHidden (r->getComponentID()))
                    return false;

            return true;
        }

        std::unique_ptr<KorvController> controller;
        ToolkitTest::Window window { { 0, 0, 400, 700 } };
        StageListComponent list;
        RecordingListener recorder;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (StageListTest, ListsEveryScreenWithItsSlicesAndFoldingAScreenShrinksIt)
{
    EXPECT_EQ (list.getWidth(), 240);

    juce::StringArray ids;

    for (auto* r : list.getSliceRows())
    {
        ids.add (r->getComponentID());
        EXPECT_EQ (r->getName(), controller->getItemName (itemIdFromText (r->getComponentID())));
        EXPECT_EQ (r->getHeight(), 30);
        EXPECT_FALSE (r->getFoldButton().isVisible());
        EXPECT_FALSE (r->getRemoveButton().isVisible());
    }

    // The model's order: screens in order, each screen's slices in its order.
    juce::StringArray modelIds;

    for (auto* screen : controller->getScreens())
        for (auto* slice : screen->slices)
            modelIds.add (itemIdToText (slice->getUid()));

    EXPECT_EQ (ids, modelIds);
    EXPECT_EQ (modelIds.size(), 5);

    ASSERT_EQ (list.getContent()->getNumChildComponents(), 3);
    EXPECT_EQ (screenRow (1).getName(), "Middle");
    EXPECT_FALSE (screenRow (1).getHeader().getLockButton().isVisible());
    EXPECT_FALSE (screenRow (1).getHeader().getVisibilityButton().isVisible());
    EXPECT_EQ (list.getHeight(), 3 * 60 + 5 * 30);

    // The fold icon goes through the controller, and the row follows.
    mouse.click (screenRow (1).getHeader().getFoldButton());
    EXPECT_TRUE (controller->isFolded (middle));
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Update Fold State");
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
        juce::int64 primary;
        bool middleFolded;
        juce::int64 clicked;
        Keys keys;
        Ids after;
        juce::int64 primaryAfter;
    };

    constexpr juce::int64 focal = -2;  // stands for a focal of the current Look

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
    const auto focalId = addFocalTo (*look, "Focal 1")->getUid();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto before = c.before;
        before.removeAllInstancesOf (focal);

        if (c.before.contains (focal))
            before.add (focalId);

        controller->ItemStateController::setFolded (middle, c.middleFolded);
        controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        select (before, c.primary == focal ? focalId : c.primary);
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

    const Case cases[] = {
        { "lock with two others selected",  { b1, c1 }, true,  { a1, b1, c1 }, {} },
        { "lock with one other selected",   { b1 },     true,  { a1 },         {} },
        { "eye with one other selected",    { b1 },     false, {},             { a1 } },
        { "eye with two others selected",   { a2, b2 }, false, {},             { a1, a2, b2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        controller->setLocked (Ids { a1, a2, b1, b2, c1 }, false);
        controller->setHidden (Ids { a1, a2, b1, b2, c1 }, false);
        select (c.before, c.before.getLast());
        const auto steps = countSteps (c.lock ? "Update Lock State" : "Update Visibility");

        auto& clicked = row (a1);
        mouse.click (c.lock ? clicked.getLockButton() : clicked.getVisibilityButton());

        for (auto id : { a1, a2, b1, b2, c1 })
        {
            EXPECT_EQ (controller->isLocked (id), c.locked.contains (id)) << id;
            EXPECT_EQ (controller->isHidden (id), c.hidden.contains (id)) << id;
        }

        EXPECT_EQ (countSteps (c.lock ? "Update Lock State" : "Update Visibility"), steps + 1);
        EXPECT_TRUE (rowsShowTheModel());
    }
}

TEST_F (StageListTest, AStageWithoutScreensGivesAnEmptyList)
{
    controller->setScreens ({});
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

    EXPECT_TRUE (list.getSliceRows().isEmpty());
    EXPECT_EQ (list.getHeight(), 0);
}
