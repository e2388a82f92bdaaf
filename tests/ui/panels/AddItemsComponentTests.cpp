/*
 * Tests the row that holds the "+ Look" and "+ Focal" buttons. It checks how the two buttons share
 * the row's width and when "+ Focal" shows. It checks what a click on each does to the looks, the
 * focals and the undo history, and how the looks list swaps in a new row on each rebuild. Each
 * test starts from the setup written from three-screens.xml, with a controller that skips its
 * startup jobs. The row sits 300 by 40 in a window and is registered with that controller next to
 * a recording listener.
 */
#include "tests/ui/panels/ListTestSupport.h"
#include "ui/panels/AddItemsComponent.h"
#include "ui/panels/LooksListComponent.h"
#include "ui/panels/MainComponent.h"

using namespace PanelTest;
using namespace ListTest;

namespace
{
    constexpr juce::int64 sliceA1 = 11, sliceB1 = 21;
    using R = juce::Rectangle<int>;

    class AddItemsTest : public PanelTestBase
    {
    protected:
        AddItemsTest()
        {
            // Cleared first so that a modifier left by an earlier test cannot change what a click
            // here does.
            Keys::currentModifiers = {};
            writeArenaSetup ("three-screens.xml");
            // Built after the setup file is written, so the controller imports that setup.
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            window.addAndMakeVisible (row);
            row.setBounds (0, 10, 300, 40);
            controller->addListener (&row);
            controller->addListener (&recorder);
        }

        std::unique_ptr<KorvController> controller;
        ToolkitTest::Window window { { 0, 0, 400, 300 } };
        AddItemsComponent row;
        RecordingListener recorder;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (AddItemsTest, PlusLookTakesTheRightEndAndPlusFocalTheSpaceLeftOfIt)
{
    // Each case gives a row width and the bounds both buttons must take at that width.
    struct Case { int width; R look, focal; };

    // The look button takes the right end, up to 120 wide, and the focal button takes up to 120 to
    // its left. At 300 the look button sits at 180 and the focal button at 60. At 200 the look
    // button sits at 80, leaving the focal button 80. At 100 the look button fills the row and the
    // focal button is 0 wide.
    const Case cases[] = {
        { 300, { 180, 0, 120, 40 }, { 60, 0, 120, 40 } },
        { 200, { 80, 0, 120, 40 },  { 0, 0, 80, 40 } },
        { 100, { 0, 0, 100, 40 },   { 0, 0, 0, 40 } },
    };

    // A fresh row, never sized by a parent, is 100 by 40.
    EXPECT_EQ (AddItemsComponent().getBounds(), R (0, 0, 100, 40));

    for (const auto& c : cases)
    {
        row.setSize (c.width, 40);
        EXPECT_EQ (row.getAddLookButton().getBounds(), c.look) << c.width;
        EXPECT_EQ (row.getAddFocalButton().getBounds(), c.focal) << c.width;
    }

    EXPECT_EQ (row.getAddLookButton().getButtonText(), "+ Look");
    EXPECT_EQ (row.getAddFocalButton().getButtonText(), "+ Focal");
}

TEST_F (AddItemsTest, PlusFocalShowsOnlyWhileSomethingIsSelected)
{
    EXPECT_TRUE (row.getAddLookButton().isVisible());
    EXPECT_FALSE (row.getAddFocalButton().isVisible());

    controller->setSelection (Ids { sliceA1 }, true, true);
    EXPECT_TRUE (row.getAddFocalButton().isVisible());

    controller->setSelection ({}, false, true);
    EXPECT_FALSE (row.getAddFocalButton().isVisible());
}

// Adds one look with a click, then fills the looks up to the maximum and clicks once more.
TEST_F (AddItemsTest, PlusLookAddsALookAndAtSixteenOnlyCommits)
{
    const auto looks = controller->getNumLooks();
    mouse.click (row.getAddLookButton());
    EXPECT_EQ (controller->getNumLooks(), looks + 1);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Added New Look");

    // The qualified call runs LookController's own addLook directly, without going through the
    // button.
    while (controller->getNumLooks() < LookController::maxLooks)
        controller->LookController::addLook();

    // Steps and the log are taken just before the capped click, so the checks below see only what
    // that click did.
    const auto steps = countUndoSteps ("Added New Look");
    recorder.log.clear();
    mouse.click (row.getAddLookButton());

    // Committed, but nothing changed: no step that would undo nothing.
    EXPECT_EQ (controller->getNumLooks(), LookController::maxLooks);
    EXPECT_EQ (countUndoSteps ("Added New Look"), steps);
    EXPECT_TRUE (recorder.log.contains ("dirty"));
}

TEST_F (AddItemsTest, TheLooksListsNewRowFollowsTheSelectionAtOnce)
{
    LooksListComponent list;
    window.addAndMakeVisible (list);
    // The base class's setSelection is called before the list listens, so the list's first row has
    // to read the selection itself.
    controller->ItemStateController::setSelection (Ids { sliceA1 }, true, true);
    controller->addListener (&list);

    // Watched through a safe pointer: the new row may take the old one's address.
    juce::Component::SafePointer<AddItemsComponent> first (list.getAddItems());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->getAddFocalButton().isVisible());
    // Counted now so the check below proves that the replaced row unregistered and its replacement
    // registered, with no net change.
    const auto listeners = controller->getNumListeners();

    // Every rebuild replaces the row; the old one leaves the controller's list.
    controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (list.getAddItems(), nullptr);
    EXPECT_TRUE (list.getAddItems()->getAddFocalButton().isVisible());
    EXPECT_EQ (controller->getNumListeners(), listeners);
    // The new row must be wired to the same controller as the one it replaced.
    EXPECT_EQ (list.getAddItems()->controller, controller.get());
}

TEST_F (AddItemsTest, PlusFocalInTheMainWindowMakesOneFocalOrOnePerItemWithAlt)
{
    window.setBounds (0, 0, 1000, 700);
    MainComponent main (*controller);
    window.addAndMakeVisible (main);
    main.setBounds (0, 0, 1000, 700);
    // Opening the looks tab puts the list, and so its add row, on screen.
    mouse.click (*main.getSideBar().getTab (SideBarComponent::looksTab));

    auto* look = controller->getCurrentLook();
    ASSERT_NE (look, nullptr);
    const auto focals = look->getFocals().size();
    auto& looksList = main.getSideBar().getLooksList();

    // Two slices are selected so that the Alt click can make one focal per item.
    controller->setSelection (Ids { sliceA1, sliceB1 }, true, true);
    ASSERT_TRUE (looksList.getAddItems()->getAddFocalButton().isShowing());

    {
        // Alt is held only inside this block, so the later click is a plain one.
        HeldKeys held (alt);
        mouse.click (looksList.getAddItems()->getAddFocalButton());
    }

    // With Alt held, both selected slices get a focal: two more.
    EXPECT_EQ (look->getFocals().size(), focals + 2);

    // The same two slices are selected again so that the plain click sees the same selection. It
    // makes one focal for both: three more in all.
    controller->setSelection (Ids { sliceA1, sliceB1 }, true, true);
    mouse.click (looksList.getAddItems()->getAddFocalButton());

    EXPECT_EQ (look->getFocals().size(), focals + 3);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Add Focal");
    EXPECT_EQ (looksList.getFocalRows().size(), focals + 3) << "the list shows the new focals";
}
