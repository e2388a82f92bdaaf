/*
 * Tests the Looks side panel against a real controller through simulated mouse gestures, in two
 * fixtures. LooksListTest builds four Looks named L1 to L4 on a three-screen stage and shows a
 * LooksList in a window as a controller listener. Its tests click, drag and right-click rows, then
 * read the model back through order(), contents() and selectedNames(). rowsDifferFromTheModel and
 * differsFromAFreshList check that rows kept across a rebuild look the same as a list built
 * afresh. LooksListCoverageTest writes a 60-slice wall setup and checks that coverage toggles are
 * made only as they scroll into view. Table-driven tests call restore() before each case so that
 * no case sees another's changes.
 */
#include "tests/ui/panels/ListTestSupport.h"
#include "ui/panels/LooksListComponent.h"

#include <map>
#include <typeinfo>

using namespace PanelTest;
using namespace ListTest;

namespace
{
    // Ids of two slices that tests select or cover. The coverage test shows their toggles named
    // "A1" and "B1", and the model-change test finds sliceB1 among the screens' slices.
    constexpr juce::int64 sliceA1 = 11, sliceB1 = 21;
    // Scaler ids of two screens. A Look whose scaler is screenMiddle gets "Middle" ticked in its
    // right-click menu, and choosing "Front" sets the scaler to screenFront.
    constexpr juce::int64 screenFront = 10, screenMiddle = 20;

    // Records the menus it would show.
    struct LooksList : LooksListComponent
    {
        // Stores the menu instead of showing it, so a test can read the entries and call an
        // entry's action itself without opening a modal menu.
        void showMenu (juce::PopupMenu menu) override   { menus.push_back (menu); }
        std::vector<juce::PopupMenu> menus;
    };

    // One popup item as the tests read it: its text, whether it is ticked, and the callback that
    // choosing it would run.
    struct MenuEntry
    {
        juce::String text;
        bool ticked;
        std::function<void()> action;
    };

    // A focal over that area of the stage (in Arena's pixels), whose
    // coverage then holds the slices below it.
    FocalSlice* addFocalOver (KorvController& controller, Look& look, const juce::String& name, juce::Rectangle<float> stageArea)
    {
        // Shifts the stage area into the frame that fromLookSize takes: a fixed amount less half
        // the stage's width and height on each axis. Where the focal lands therefore depends on
        // the stage size the controller read.
        const juce::Point<float> toCanvas (46340.0f - (float) (controller.getStageWidth() / 2),
                                           46340.0f - (float) (controller.getStageHeight() / 2));
        // The focal is made for a 1920 by 1080 look size with rotation 0. The Look holds it, and
        // the returned pointer lets callers name it and change its coverage or states.
        auto* added = look.addFocal (FocalSlice::fromLookSize (1920, 1080, stageArea + toCanvas, 0.0f));
        added->setName (name);
        return added;
    }

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        // MenuItemIterator, constructed as here, walks the top-level items in order. Each entry
        // copies the item's std::function, so the action can still be called after the menu is
        // gone.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            entries.push_back ({ it.getItem().text, it.getItem().isTicked, it.getItem().action });

        return entries;
    }

    // The Looks list of a controller with four Looks "L1" to "L4" on a stage
    // of three screens, open in a window as the side bar shows it.
    class LooksListTest : public PanelTestBase
    {
    protected:
        LooksListTest()
        {
            // Clears any modifier keys an earlier test left pressed, so that clicks start plain.
            // The destructor clears them again for the next test.
            Keys::currentModifiers = {};
            // The setup must be on disk before the controller is constructed. Members are built
            // before this body runs, so the controller is held in a unique_ptr and made only here.
            writeArenaSetup ("three-screens.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

            // Adds Looks until there are four, whatever number the controller starts with, so that
            // getLook (0) to getLook (3) exist below.
            while (controller->getNumLooks() < 4)
                controller->LookController::addLook();

            for (int i = 0; i < 4; ++i)
                controller->getLook (i)->setName ("L" + juce::String (i + 1));

            // Putting the list in the visible window is what makes it build its rows;
            // BuildsNothingUntilItShows checks this.
            window.addAndMakeVisible (list);
            list.setTopLeftPosition (20, 60);
            // Caps the panel at 620 high. With all four Looks folded the content is only 4 * 50 +
            // 40 = 240 high, so the list takes the content's height.
            list.setMaximumHeight (620);
            // Both the list and the recorder hear every broadcast. The recorder's log lets tests
            // check whether "selection" or "dirty" was announced.
            controller->addListener (&list);
            controller->addListener (&recorder);
            // All Looks start folded. setFolds also rebuilds, so the rows show the folds at once.
            setFolds ({ true, true, true, true });
            // The snapshot that restore() brings back between table cases. useFocals takes a new
            // one after adding focals.
            saved = controller->storeLooks();
        }

        ~LooksListTest() override
        {
            Keys::currentModifiers = {};
        }

        void rebuild()
        {
            // Tells every listener the whole model changed, which makes the list rebuild its rows
            // from the controller.
            controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        }

        void setFolds (std::initializer_list<bool> folds)
        {
            // Folds go to the Looks in order from the first, so the list of folds may not be
            // longer than the number of Looks.
            int i = 0;

            for (auto fold : folds)
                controller->ItemStateController::setFolded (controller->getLook (i++)->getUid(), fold);

            rebuild();
        }

        // Puts the Looks back as they were saved, with these folds and nothing selected.
        void restore (std::initializer_list<bool> folds)
        {
            // Puts back only the Looks and their focals. The model-change test renames a slice
            // back by hand at the end of each case, because this does not cover the screens.
            controller->restoreLooks (saved);
            // Empties the selection with the same call that select() uses to start afresh, so no
            // case inherits another's selection.
            controller->ItemStateController::setSelection ({}, false, true);
            setFolds (folds);
        }

        // The Look names in model order, e.g. "L1,L2,L3,L4", or "L4,L1,L2,L3" after L4 has been
        // moved to the front.
        juce::String order() const
        {
            juce::StringArray names;

            for (auto* look : controller->getLooks())
                names.add (look->getName());

            return names.joinIntoString (",");
        }

        // Each Look's focals by name, Looks separated by "|".
        juce::String contents() const
        {
            // For example "F1,F2,F3|G1,G2||H1": L3 holds no focals, so nothing stands between its
            // two bars.
            juce::StringArray looks;

            for (auto* look : controller->getLooks())
            {
                juce::StringArray names;

                for (auto* focal : look->getFocals())
                    names.add (focal->getName());

                looks.add (names.joinIntoString (","));
            }

            return looks.joinIntoString ("|");
        }

        // A Look row's component ID is its Look's uid as text, so this finds the row for a uid. It
        // returns nullptr once that row has been deleted.
        SelectableFoldableComponent* lookRowOf (juce::int64 lookId)
        {
            for (auto* row : list.getLookRows())
                if (row->getComponentID() == itemIdToText (lookId))
                    return row;

            return nullptr;
        }

        FocalSlice* addFocalOver (Look& look, const juce::String& name, juce::Rectangle<float> stageArea)
        {
            return ::addFocalOver (*controller, look, name, stageArea);
        }

        SliceButtonComponent& lookHeader (int index)
        {
            return list.getLookRows()[index]->getHeader();
        }

        // Matches on the header name, so the tests keep focal names unique. On a miss it records a
        // failure and still returns the first row, so the test can run on.
        SelectableFoldableComponent& focalRow (const juce::String& name)
        {
            for (auto* row : list.getFocalRows())
                if (row->getHeader().getName() == name)
                    return *row;

            ADD_FAILURE() << "no row " << name;
            return *list.getFocalRows().getFirst();
        }

        FocalSlice* focal (const juce::String& name) const     { return focalNamed (*controller, name); }

        // Gives -1 when no focal has that name, so a missing name selects or checks an id that
        // matches nothing.
        juce::int64 focalId (const juce::String& name) const
        {
            auto* f = focal (name);
            return f != nullptr ? f->getUid() : -1;
        }

        // A point of a component, in the panel's coordinates.
        Point pointIn (juce::Component& component, float x, float y)
        {
            // Converts through the component hierarchy, including the viewport's scroll offset. A
            // point taken here therefore aims at the row where it shows on screen, which is how
            // drags are aimed.
            return list.getLocalPoint (&component, Point (x, y));
        }

        Point headerCentre (SliceButtonComponent& header, float dy = 0.0f)
        {
            // The header's centre, moved down by dy. For a 40-high focal header the centre is at y
            // = 20, and dy = 8 moves it to 28, in the lower half.
            return pointIn (header, (float) header.getWidth() / 2.0f, (float) header.getHeight() / 2.0f + dy);
        }

        Point belowTheLastLook()
        {
            auto& last = *list.getLookRows().getLast();
            // 150 across and 20 below the bottom of the last Look row. The 40-high add-items row
            // follows that row, so the point lies on the add-items row rather than on any Look.
            return pointIn (last, 150.0f, (float) last.getHeight() + 20.0f);
        }

        // F1, F2, F3 in L1 and G1, G2 in L2, both unfolded; L3 empty and L4
        // with H1, both folded.
        void useFocals()
        {
            // F1 to F3 go to L1, G1 and G2 to L2, and H1 to L4. L3 gets none.
            for (auto* name : { "F1", "F2", "F3" })
                addFocalTo (*controller->getLook (0), name);

            for (auto* name : { "G1", "G2" })
                addFocalTo (*controller->getLook (1), name);

            addFocalTo (*controller->getLook (3), "H1");
            // The snapshot is taken after the focals exist, so every later restore() brings them
            // back with their uids.
            saved = controller->storeLooks();
            restore ({ false, false, true, true });
        }

        // Sets the selection quietly; the last one named is the primary id.
        void select (juce::StringArray names, juce::Array<juce::int64> slices = {})
        {
            // Starts from an empty selection. Slices are added before focals, so the last focal
            // named ends up as the primary. Listeners are told only once, by the notify at the
            // end.
            controller->ItemStateController::setSelection ({}, false, true);

            for (auto id : slices)
                controller->ItemStateController::setSelection (Ids { id }, true, false);

            for (auto& name : names)
                controller->ItemStateController::setSelection (Ids { focalId (name) }, true, false);

            controller->notifySelectionChanged();
        }

        juce::String selectedNames() const
        {
            juce::StringArray names;

            // Names come in the controller's selection order, so "F2,F1" and "F1,F2" are different
            // results.
            for (auto id : controller->getSelectedIds())
                names.add (controller->getItemName (id));

            return names.joinIntoString (",");
        }

        // What the rows show that differs from the model; empty when they
        // show it all: the Looks in order with their names, folds and the
        // current one, each Look's focals with their names and states, and
        // every made coverage toggle with its slice's name and use.
        juce::String rowsDifferFromTheModel()
        {
            juce::StringArray faults;
            auto* content = list.getContent();
            const auto& looks = controller->getLooks();
            juce::Array<SelectableFoldableComponent*> focalRowsShown;

            // A count mismatch is recorded, but the Looks that both sides have are still compared
            // below.
            if (list.getLookRows().size() != looks.size())
                faults.add ("Look rows " + juce::String (list.getLookRows().size()));

            for (int i = 0; i < juce::jmin (looks.size(), list.getLookRows().size()); ++i)
            {
                auto* look = looks[i];
                auto* row = list.getLookRows()[i];
                const auto where = look->getName() + ": ";

                // Look rows come first in the content, so the i-th Look's row must be the
                // content's i-th child and must carry that Look's uid.
                if (row->getComponentID() != itemIdToText (look->getUid()) || content->getChildComponent (i) != row)
                    faults.add (where + "row out of place");

                if (row->getHeader().getName() != look->getName())
                    faults.add (where + "named " + row->getHeader().getName());

                // For a Look, a selected header means the current Look, not an item in the
                // selection.
                if (row->isFolded() != controller->isFolded (look->getUid())
                    || row->getHeader().isSelected() != (look == controller->getCurrentLook()))
                    faults.add (where + "fold or current");

                auto focalRows = row->getContent()->getChildren();

                // When the number of rows differs, this Look's focals are not compared one by one,
                // since their indices would not line up.
                if (focalRows.size() != look->getFocals().size())
                {
                    faults.add (where + juce::String (focalRows.size()) + " focal rows");
                    continue;
                }

                for (int f = 0; f < focalRows.size(); ++f)
                {
                    auto* focal = look->getFocals()[f];
                    auto* focalRow = dynamic_cast<SelectableFoldableComponent*> (focalRows[f]);
                    const auto at = where + focal->getName() + ": ";

                    if (focalRow == nullptr || focalRow->getComponentID() != itemIdToText (focal->getUid()))
                    {
                        faults.add (at + "row out of place");
                        continue;
                    }

                    // Gathers the rows in model order, to compare with getFocalRows() once all
                    // Looks are done.
                    focalRowsShown.add (focalRow);
                    auto& header = focalRow->getHeader();
                    const auto id = focal->getUid();

                    if (header.getName() != focal->getName())
                        faults.add (at + "named " + header.getName());

                    // isShown is the reverse of hidden, so shown and hidden being equal is a
                    // mismatch.
                    if (header.isSelected() != controller->isSelected (id) || header.isLocked() != controller->isLocked (id)
                        || header.isShown() == controller->isHidden (id) || focalRow->isFolded() != controller->isFolded (id))
                        faults.add (at + "states");

                    auto* coverage = dynamic_cast<CoverageListComponent*> (focalRow->getContent());

                    // There is one toggle slot for every covered slice, whether or not its toggle
                    // has been made yet.
                    if (coverage == nullptr || coverage->getNumToggles() != focal->coveredIds.size())
                    {
                        faults.add (at + "coverage");
                        continue;
                    }

                    for (int t = 0; t < coverage->getNumToggles(); ++t)
                    {
                        const auto sliceId = focal->coveredIds[t];

                        // getToggle gives null for a toggle not yet made, so only made toggles are
                        // checked. A toggle shows on when its slice is not excluded, so state and
                        // exclusion being equal is a mismatch.
                        if (auto* toggle = coverage->getToggle (t))
                            if (toggle->getButtonText() != controller->getItemName (sliceId)
                                || toggle->getToggleState() == focal->excludedIds.contains (sliceId))
                                faults.add (at + "toggle " + juce::String (t));
                    }
                }
            }

            // getFocalRows() must hold exactly the shown focal rows in Look-then-focal order.
            // Shift ranges follow this order, as the shift-range test checks.
            if (list.getFocalRows() != focalRowsShown)
                faults.add ("focal rows out of order");

            // The add-items row must stay the content's last child after any rebuild.
            if (content->getChildComponent (content->getNumChildComponents() - 1) != list.getAddItems())
                faults.add ("add-items row not last");

            return faults.joinIntoString ("; ");
        }

        // What differs between this list and one built afresh on the same
        // model, in a window of the same size and scrolled alike: every
        // visible component in view (its kind, place, name and button state),
        // then the picture. Empty when the user could not tell them apart.
        juce::String differsFromAFreshList()
        {
            // The fresh list gets its own window of the same size, so that its layout and painting
            // match this one's.
            ToolkitTest::Window freshWindow { window.getBounds() };
            LooksList fresh;
            freshWindow.addAndMakeVisible (fresh);
            // Same bounds and the same height cap, so both lists lay out on equal terms.
            fresh.setBounds (list.getBounds());
            fresh.setMaximumHeight (620);
            controller->addListener (&fresh);
            // One direct modelChanged builds every fresh row from the current model at once.
            fresh.modelChanged();
            // Scrolled to the same spot, so that both descriptions and both pictures cover the
            // same part of the content.
            fresh.getViewport().setViewPosition (list.getViewport().getViewPosition());

            const auto shown = describeInView (list), freshShown = describeInView (fresh);
            // fresh is a local that dies when this returns, so it is taken off the controller's
            // listeners now. Rendering below needs no notifications.
            controller->removeListener (&fresh);

            // The description is compared first, because it names what differs. Bounds come next
            // and pixels last.
            if (shown != freshShown)
                return "shown:\n" + shown + "\nfresh:\n" + freshShown;

            if (fresh.getBounds() != list.getBounds())
                return "bounds " + list.getBounds().toString() + ", fresh " + fresh.getBounds().toString();

            const auto picture = ToolkitTest::render (list), freshPicture = ToolkitTest::render (fresh);

            // Reports the first differing pixel, scanning row by row from the top left.
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    if (picture.getPixelAt (x, y) != freshPicture.getPixelAt (x, y))
                        return "pixel " + juce::Point<int> (x, y).toString();

            return {};
        }

        static juce::String describeInView (LooksListComponent& looks)
        {
            juce::StringArray lines;
            describeChildren (looks, looks, "", lines);
            return lines.joinIntoString ("\n");
        }

        static void describeChildren (juce::Component& parent, LooksListComponent& looks, const juce::String& indent,
                                      juce::StringArray& lines)
        {
            for (auto* child : parent.getChildren())
            {
                // The child's area in the panel's coordinates, so nested components compare by
                // where they show.
                const auto area = looks.getLocalArea (child, child->getLocalBounds());

                // Hidden components and those scrolled outside the panel are skipped together with
                // their children, since a user sees neither.
                if (! child->isVisible() || ! area.intersects (looks.getLocalBounds()))
                    continue;

                // typeid of the dereferenced pointer gives the dynamic type, so a component of
                // another kind in the same place shows as a difference.
                auto line = indent + typeid (*child).name() + " " + area.toString() + " \"" + child->getName() + "\" #"
                          + child->getComponentID();

                // For buttons, the text and toggle state are part of what the user sees.
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    line << " \"" << button->getButtonText() << "\" " << (button->getToggleState() ? "on" : "off");

                lines.add (line);
                // Children are listed depth first, each level indented two more spaces.
                describeChildren (*child, looks, indent + "  ", lines);
            }
        }

        bool focalRowsShowTheModel() const
        {
            // Checks only selection, lock and visibility, looked up by each row's component ID.
            // Unlike rowsDifferFromTheModel it ignores names, folds and coverage.
            for (auto* row : list.getFocalRows())
            {
                auto& header = row->getHeader();
                const auto id = row->getComponentID();

                if (header.isSelected() != controller->isSelected (id) || header.isLocked() != controller->isLocked (id)
                    || header.isShown() == controller->isHidden (id))
                    return false;
            }

            return true;
        }

        std::unique_ptr<KorvController> controller;
        // A 400 by 700 window. The list sits inside it at (20, 60) and is 300 wide.
        ToolkitTest::Window window { { 0, 0, 400, 700 } };
        LooksList list;
        RecordingListener recorder;
        ToolkitTest::Mouse mouse;
        juce::ValueTree saved;
    };
}

//==============================================================================
TEST_F (LooksListTest, ListsTheLooksInOrderWithTheAddItemsRowLast)
{
    // Rows are 300 wide. A folded Look header is 50 high and the add-items row is 40, so four
    // Looks give 4 * 50 + 40 = 240.
    EXPECT_EQ (list.getWidth(), 300);
    ASSERT_EQ (list.getLookRows().size(), 4);

    auto* content = list.getContent();
    // Four Look rows, then the add-items row as the fifth child.
    ASSERT_EQ (content->getNumChildComponents(), 5);
    EXPECT_EQ (content->getChildComponent (4), list.getAddItems());
    // The add-items row starts at y = 200, under the four 50-high Look rows.
    EXPECT_EQ (list.getAddItems()->getBounds(), juce::Rectangle<int> (0, 200, 300, 40));
    EXPECT_EQ (list.getHeight(), 4 * 50 + 40);

    for (int i = 0; i < 4; ++i)
    {
        auto& row = *list.getLookRows()[i];
        auto& header = row.getHeader();
        EXPECT_EQ (header.getName(), "L" + juce::String (i + 1));
        EXPECT_EQ (row.getComponentID(), itemIdToText (controller->getLook (i)->getUid()));
        EXPECT_EQ (header.getHeight(), 50);
        // Look headers show only the remove and fold icons; the lock and visibility icons appear
        // on focal headers.
        EXPECT_TRUE (header.getRemoveButton().isVisible());
        EXPECT_TRUE (header.getFoldButton().isVisible());
        EXPECT_FALSE (header.getLockButton().isVisible());
        EXPECT_FALSE (header.getVisibilityButton().isVisible());
        // A Look's header shows as selected exactly when that Look is the current one.
        EXPECT_EQ (header.isSelected(), controller->getLook (i) == controller->getCurrentLook());
    }
}

TEST_F (LooksListTest, BuildsNothingUntilItShows)
{
    // This list is a listener but is never placed on screen here, so it has neither rows nor an
    // add-items row.
    LooksListComponent hidden;
    controller->addListener (&hidden);
    EXPECT_TRUE (hidden.getLookRows().isEmpty());
    EXPECT_EQ (hidden.getAddItems(), nullptr);

    window.addAndMakeVisible (hidden);
    // Becoming visible builds all four rows at once.
    EXPECT_EQ (hidden.getLookRows().size(), 4);
    EXPECT_NE (hidden.getAddItems(), nullptr);
    // Taken off the listeners before it goes out of scope at the end of the test.
    controller->removeListener (&hidden);
}

TEST_F (LooksListTest, ShowsWhatChangedWhileItWasHidden)
{
    list.setVisible (false);
    // A SafePointer turns null if its row is deleted, so it shows whether L1's row lasts through
    // the catch-up.
    const juce::Component::SafePointer<SelectableFoldableComponent> oldRow (list.getLookRows()[0]);

    // Changes of every kind while hidden: none of them builds rows.
    controller->getLook (0)->setName ("Renamed");
    controller->LookController::addLook();
    rebuild();
    controller->setCurrentLook (controller->getLook (2)->getUid());
    // Still four rows, with the old name: nothing was rebuilt while the list was hidden.
    EXPECT_EQ (list.getLookRows().size(), 4);
    EXPECT_EQ (lookHeader (0).getName(), "L1");

    // Shown, it catches up, keeping the row of the renamed Look.
    list.setVisible (true);
    ASSERT_EQ (list.getLookRows().size(), 5);
    // The renamed Look keeps its row object; only its header text changes.
    EXPECT_EQ (oldRow, list.getLookRows()[0]);
    EXPECT_EQ (lookHeader (0).getName(), "Renamed");

    // The current Look set while hidden (index 2) is the only one shown as selected.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (lookHeader (i).isSelected(), i == 2) << i;

    // Shown, a change shows at once.
    controller->setCurrentLook (controller->getLook (1)->getUid());
    EXPECT_TRUE (lookHeader (1).isSelected());
    EXPECT_FALSE (lookHeader (2).isSelected());
}

TEST_F (LooksListTest, ARenameRenamesItsRowInPlaceOrOnceTheListShows)
{
    controller->setCurrentLook (controller->getLook (1)->getUid());
    const juce::Component::SafePointer<SelectableFoldableComponent> row (list.getLookRows()[1]);

    controller->getLook (1)->setName ("Verse");
    // lookNameChanged updates the header in place; the check below shows the row object stays the
    // same.
    controller->lookNameChanged();
    EXPECT_EQ (row.getComponent(), list.getLookRows()[1]);
    EXPECT_EQ (lookHeader (1).getName(), "Verse");

    // Hidden, the rename does not reach the header until the list shows again.
    list.setVisible (false);
    controller->getLook (1)->setName ("Bridge");
    controller->lookNameChanged();
    list.setVisible (true);
    EXPECT_EQ (lookHeader (1).getName(), "Bridge");
}

TEST_F (LooksListTest, ClickingALookMakesItCurrentAndTheRemoveIconRemovesIt)
{
    // Clicks on the header's name, which makes L3 the current Look.
    clickName (mouse, lookHeader (2));
    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (2));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lookHeader (i).isSelected(), i == 2) << i;

    // Clicking the current Look again keeps it current and shown as such.
    clickName (mouse, lookHeader (2));
    EXPECT_TRUE (lookHeader (2).isSelected());

    // The row whose icon was clicked is gone with the rebuild.
    juce::Component::SafePointer<SelectableFoldableComponent> removed (list.getLookRows()[1]);
    // The rebuild after the remove deletes the very row whose icon got the click; the SafePointer
    // going null shows it.
    mouse.click (lookHeader (1).getRemoveButton());
    EXPECT_EQ (removed, nullptr);
    EXPECT_EQ (order(), "L1,L3,L4");
    // The removal is recorded as one undoable step with this description.
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Removed Look");
    EXPECT_EQ (list.getLookRows().size(), 3);
}

TEST_F (LooksListTest, TheFoldIconFoldsTheLookThroughTheController)
{
    // useFocals leaves L1 unfolded, with three 40-high focal rows under its header.
    useFocals();
    auto& row = *list.getLookRows()[0];
    ASSERT_FALSE (row.isFolded());
    const auto unfoldedHeight = list.getHeight();

    mouse.click (row.getHeader().getFoldButton());

    EXPECT_TRUE (controller->isFolded (controller->getLook (0)->getUid()));
    EXPECT_TRUE (row.isFolded());
    // Folding L1 hides its three focal rows, so the list loses 3 * 40 = 120 in height.
    EXPECT_EQ (list.getHeight(), unfoldedHeight - 3 * 40);
    // The fold goes through the controller and is recorded as an undoable step with this
    // description.
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Update Fold State");
}

TEST_F (LooksListTest, DraggingALookMovesOrCopiesIt)
{
    // One Look drag: which row is dragged, a target in list coordinates, the keys held, the
    // expected order, and whether an indicator shows before the drop. With 50-high rows, y = 125
    // lies in L3 (100 to 150) and y = 75 in L2 (50 to 100). For L2 itself, y = 92 is in its lower
    // half and y = 55 in its upper half. An alt drop there puts the copy after or before it.
    struct Case
    {
        const char* name;
        int dragged;
        std::function<Point()> target;
        Keys keys;
        const char* order;
        bool indicatorBeforeDrop;
    };

    // Four folded Looks, 50 high each, from y = 0.
    const Case cases[] = {
        { "1st onto the 3rd",            0, [] { return Point (150, 125); }, none, "L2,L3,L1,L4",     true },
        { "4th onto the 2nd",            3, [] { return Point (150, 75); },  none, "L1,L4,L2,L3",     true },
        { "below the last row",          0, [this] { return belowTheLastLook(); }, none, "L2,L3,L4,L1", true },
        { "above the first row",         2, [] { return Point (150, -5); },  none, "L3,L1,L2,L4",     true },
        { "within its own row",          1, [] { return Point (150, 90); },  none, "L1,L2,L3,L4",     false },
        { "alt on its own lower half",   1, [] { return Point (150, 92); },  alt,  "L1,L2,new,L3,L4", true },
        { "alt on its own upper half",   1, [] { return Point (150, 55); },  alt,  "L1,new,L2,L3,L4", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the saved Looks, all folded, so the row heights in the table hold.
        restore ({ true, true, true, true });

        bool indicatorShown = false;
        // This callback runs during the drag, before the drop, and records whether an indicator
        // was showing.
        dragName (mouse, lookHeader (c.dragged), list, c.target(), c.keys, {},
                  [&] { indicatorShown = list.getDropIndicator() != nullptr; });

        // A copy gets a fresh name.
        juce::StringArray names;

        // A copy's fresh name does not match "L?", so it appears as "new". The originals all
        // match.
        for (auto* look : controller->getLooks())
            names.add (look->getName().matchesWildcard ("L?", false) ? look->getName() : "new");

        EXPECT_EQ (names.joinIntoString (","), c.order);

        EXPECT_EQ (indicatorShown, c.indicatorBeforeDrop);
        // Whatever happened, no indicator may outlive the drop.
        EXPECT_EQ (list.getDropIndicator(), nullptr) << "the drop removes the indicator";
        EXPECT_EQ (list.getLookRows().size(), controller->getNumLooks());
    }
}

TEST_F (LooksListTest, AnAltDropWithSixteenLooksAddsNone)
{
    // Fills the Looks up to maxLooks; the assertion below shows that this is 16.
    while (controller->getNumLooks() < LookController::maxLooks)
        controller->LookController::addLook();

    for (auto* look : controller->getLooks())
        controller->ItemStateController::setFolded (look->getUid(), true);

    rebuild();
    ASSERT_EQ (list.getLookRows().size(), 16);

    // Alt over L2's lower half, the case that adds a copy when there is room. At the limit no Look
    // is added and the order keeps its start.
    dragName (mouse, lookHeader (1), list, Point (150, 92), alt);

    EXPECT_EQ (controller->getNumLooks(), 16);
    EXPECT_TRUE (order().startsWith ("L1,L2,L3,L4,"));
}

TEST_F (LooksListTest, TheRightClickMenuOffersTheScreensOnlyInAdvancedMode)
{
    // Outside advanced mode, a right click still makes the Look current but shows no menu.
    controller->advancedMode = false;
    clickName (mouse, lookHeader (2), none, Keys (Keys::rightButtonModifier));

    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (2));
    EXPECT_TRUE (list.menus.empty());

    controller->advancedMode = true;
    // With L2's scaler set to the middle screen, its menu ticks "Middle" and nothing else.
    controller->getLook (1)->setScaler (screenMiddle);
    clickName (mouse, lookHeader (1), none, Keys (Keys::rightButtonModifier));

    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (1));
    ASSERT_EQ (list.menus.size(), 1u);

    auto entries = entriesOf (list.menus.front());
    // One entry per screen of the three-screen stage, in the order Front, Middle, Back.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].text, "Front");
    EXPECT_EQ (entries[1].text, "Middle");
    EXPECT_EQ (entries[2].text, "Back");
    EXPECT_FALSE (entries[0].ticked);
    EXPECT_TRUE (entries[1].ticked);
    EXPECT_FALSE (entries[2].ticked);
}

TEST_F (LooksListTest, ChoosingAScreenEmptiesTheLookAndDeselectsItsFocals)
{
    controller->advancedMode = true;
    auto* look = controller->getLook (1);
    // Kept lies in L1, so it must stay selected when L2 is emptied.
    auto* kept = addFocalTo (*controller->getLook (0), "Kept");
    auto* first = addFocalTo (*look, "G1");
    auto* second = addFocalTo (*look, "G2");
    const auto keptId = kept->getUid(), firstId = first->getUid(), secondId = second->getUid();
    rebuild();

    // The right click makes the Look current, which drops the focals of the
    // other Looks from the selection: selected only then.
    clickName (mouse, lookHeader (1), none, Keys (Keys::rightButtonModifier));
    select ({ "Kept", "G1", "G2" }, { sliceA1 });
    ASSERT_EQ (list.menus.size(), 1u);
    auto entries = entriesOf (list.menus.front());
    ASSERT_EQ (entries.size(), 3u);

    // Counts the steps with this description beforehand, so exactly one more is expected.
    const auto steps = countUndoSteps ("Changed Look To Scaler");
    recorder.log.clear();
    // Runs "Front" as though it had been picked from the menu.
    entries[0].action();

    EXPECT_EQ (look->getScaler(), screenFront);
    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_EQ (countUndoSteps ("Changed Look To Scaler"), steps + 1);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Changed Look To Scaler");

    EXPECT_FALSE (controller->isSelected (firstId));
    EXPECT_FALSE (controller->isSelected (secondId));
    EXPECT_TRUE (controller->isSelected (keptId));
    EXPECT_TRUE (controller->isSelected (sliceA1));
    // The focals are removed and deselected, and the panels that follow the selection must still
    // be told.
    EXPECT_TRUE (recorder.log.contains ("selection")) << "the panels that follow the selection hear of it";
    // Only Kept's row is left; the emptied L2 shows none.
    EXPECT_EQ (list.getFocalRows().size(), 1);
}

//==============================================================================
TEST_F (LooksListTest, FocalRowsListEachLooksFocalsInOrder)
{
    useFocals();

    juce::StringArray names;

    for (auto* row : list.getFocalRows())
    {
        auto& header = row->getHeader();
        names.add (header.getName());
        EXPECT_EQ (row->getComponentID(), itemIdToText (focalId (header.getName())));
        // A focal header is 40 high, against 50 for a Look header.
        EXPECT_EQ (header.getHeight(), 40);

        // Focal headers show all four icons: lock, visibility, remove and fold.
        for (auto* icon : { &header.getLockButton(), &header.getVisibilityButton(), &header.getRemoveButton(),
                            &header.getFoldButton() })
            EXPECT_TRUE (icon->isVisible());
    }

    EXPECT_EQ (names.joinIntoString (","), "F1,F2,F3,G1,G2,H1");
    // L1 is unfolded: 50 for its header plus 3 * 40 for its focals gives 170. L4 is folded, so it
    // stays 50 high even though it holds H1.
    EXPECT_EQ (list.getLookRows()[0]->getHeight(), 50 + 3 * 40);
    EXPECT_EQ (list.getLookRows()[3]->getHeight(), 50) << "folded";
}

TEST_F (LooksListTest, ClicksSelectFocalsAndShiftAddsARange)
{
    // One click: the selection before (focals, plus slices), the row clicked, the keys held, the
    // selection and primary after, and whether the selection changed. For example, shift on G1
    // with F2 as primary adds the range F2, F3, G1 across L1 and L2 to the slice already selected,
    // and F2 stays primary.
    struct Case
    {
        const char* name;
        juce::StringArray before;
        Ids slices;
        const char* clicked;
        Keys keys;
        const char* after;
        const char* primary;
        bool changes;
    };

    const Case cases[] = {
        { "plain selects it alone",                { "F1" },       {},          "F2", none,  "F2",          "F2", true },
        { "plain on a selected one keeps it alone", { "F1", "F2" }, {},          "F2", none,  "F2",          "F2", true },
        { "ctrl adds",                             { "F1" },       {},          "F3", ctrl,  "F1,F3",       "F3", true },
        { "ctrl on a selected one keeps it",       { "F1", "F3" }, {},          "F1", ctrl,  "F1,F3",       "F1", false },
        { "shift on nothing acts plainly",         {},             {},          "G1", shift, "G1",          "G1", true },
        { "shift adds the range across Looks",     { "F2" },       { sliceA1 }, "G1", shift, "A1,F2,F3,G1", "F2", true },
        { "shift over a selected range",           { "F2", "F1" }, {},          "F2", shift, "F2,F1",       "F1", false },
    };

    useFocals();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case sets its own selection. The focals are not restored between cases, since
        // clicks only change the selection.
        select (c.before, c.slices);
        recorder.log.clear();

        clickName (mouse, focalRow (c.clicked).getHeader(), c.keys);

        EXPECT_EQ (selectedNames(), c.after);
        EXPECT_EQ (controller->getItemName (controller->getPrimarySelectedId()), c.primary);
        // "dirty" is logged only when the selection really changes. A ctrl click on a selected
        // focal, or shift over an already selected range, logs nothing.
        EXPECT_EQ (recorder.log.contains ("dirty"), c.changes) << "only a change is committed";
        EXPECT_TRUE (focalRowsShowTheModel());
    }
}

TEST_F (LooksListTest, LockEyeAndFoldActOnTheSelectedFocalsAndRemoveTakesThemAway)
{
    useFocals();

    select ({ "F2", "G1" });
    // F1 is not selected, yet the lock goes to F1 and to the selected F2 and G1 together. F3 stays
    // unlocked.
    mouse.click (focalRow ("F1").getHeader().getLockButton());
    EXPECT_TRUE (controller->isLocked (focalId ("F1")));
    EXPECT_TRUE (controller->isLocked (focalId ("F2")));
    EXPECT_TRUE (controller->isLocked (focalId ("G1")));
    EXPECT_FALSE (controller->isLocked (focalId ("F3")));

    select ({ "G1" });
    // Here the eye acts on the clicked F3 alone; the selected G1 keeps its visibility.
    mouse.click (focalRow ("F3").getHeader().getVisibilityButton());
    EXPECT_TRUE (controller->isHidden (focalId ("F3")));
    EXPECT_FALSE (controller->isHidden (focalId ("G1")));
    EXPECT_TRUE (focalRowsShowTheModel());

    // The clicked row folds at once.
    select ({ "G1" });
    // The fold icon folds only the clicked row, and the row shows it at once.
    mouse.click (focalRow ("G2").getHeader().getFoldButton());
    EXPECT_TRUE (controller->isFolded (focalId ("G2")));
    EXPECT_FALSE (controller->isFolded (focalId ("G1")));
    EXPECT_TRUE (focalRow ("G2").isFolded());

    select ({ "F3", "G2" });
    const auto steps = countUndoSteps ("Remove Focal(s)");
    juce::Component::SafePointer<SelectableFoldableComponent> clicked (&focalRow ("F1"));
    // Remove takes the clicked F1 along with the selected F3 and G2, leaving "F2|G1||H1". It
    // clears the selection and records one undo step.
    mouse.click (clicked->getHeader().getRemoveButton());

    EXPECT_EQ (clicked, nullptr);
    EXPECT_EQ (contents(), "F2|G1||H1");
    EXPECT_TRUE (controller->getSelectedIds().isEmpty());
    EXPECT_EQ (countUndoSteps ("Remove Focal(s)"), steps + 1);
    EXPECT_EQ (list.getFocalRows().size(), 3);
}

TEST_F (LooksListTest, DraggingFocalsMovesOrCopiesThem)
{
    // One focal drag: the selection before, the focal dragged, a target found at drag time, the
    // keys during the drag and at the drop, the contents after, whether an indicator showed, and
    // the selection after. Moved focals keep their Look order at the target: F1 and F3 dropped on
    // G2 give "G1,G2,F1,F3", while the selection stays "F3,F1".
    struct Case
    {
        const char* name;
        juce::StringArray selected;
        const char* dragged;
        std::function<Point()> target;
        Keys keys;
        std::optional<Keys> keysAtDrop;
        const char* contents;
        bool indicator;
        const char* selectedAfter;
    };

    // Returns a function, so the target is computed only at drag time, after restore() has rebuilt
    // the rows. dy = 8 aims at the lower half of a 40-high header.
    auto onto = [this] (const char* name, float dy = 0.0f)
    {
        return [this, name, dy] { return headerCentre (focalRow (name).getHeader(), dy); };
    };

    // What the panels show selected afterwards is what is selected: a drag
    // that moves nothing leaves the selection alone.
    const Case cases[] = {
        { "onto its own row",              {},             "F2", onto ("F2", 8), none, {},       "F1,F2,F3|G1,G2||H1",         false, "" },
        { "onto the row before it",        {},             "F2", onto ("F1"),    none, {},       "F1,F2,F3|G1,G2||H1",         false, "" },
        { "an unselected focal onto its own row", { "F1", "F3" }, "F2", onto ("F2", 8), none, {}, "F1,F2,F3|G1,G2||H1",      false, "F1,F3" },
        { "an unselected focal onto the row before it", { "F1", "G1" }, "F2", onto ("F1"), none, {}, "F1,F2,F3|G1,G2||H1",   false, "F1,G1" },
        { "onto its own row with alt",     {},             "F2", onto ("F2", 8), alt,  {},       "F1,F2,F2 Copy,F3|G1,G2||H1", true,  "F2 Copy" },
        { "an unselected focal goes alone", { "F1", "F3" }, "F2", onto ("G1"),    none, {},       "F1,F3|G1,F2,G2||H1",         true,  "F2" },
        { "selected focals go together",   { "F3", "F1" }, "F1", onto ("G2"),    none, {},       "F2|G1,G2,F1,F3||H1",         true,  "F3,F1" },
        { "onto a folded Look",            {},             "F1", [this] { return headerCentre (lookHeader (3)); },
                                                                                 none, {},       "F2,F3|G1,G2||F1,H1",         true,  "F1" },
        { "below the last Look",           {},             "F1", [this] { return belowTheLastLook(); },
                                                                                 none, {},       "F2,F3|G1,G2||H1,F1",         true,  "F1" },
        { "alt copies",                    {},             "F1", onto ("G1"),    alt,  {},       "F1,F2,F3|G1,F1 Copy,G2||H1", true,  "F1 Copy" },
        { "alt with shift at the drop moves", {},          "F1", onto ("G1"),    alt,  altShift, "F2,F3|G1,F1,G2||H1",         true,  "F1" },
        { "shift while dragging does nothing", { "G2" },   "F1", onto ("G1"),    shift, {},      "F1,F2,F3|G1,G2||H1",         false, "G2" },
    };

    useFocals();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts with L1 and L2 unfolded and L3 and L4 folded, so the focal rows in the
        // table are on screen.
        restore ({ false, false, true, true });
        select (c.selected);

        bool indicatorShown = false;
        dragName (mouse, focalRow (c.dragged).getHeader(), list, c.target(), c.keys, c.keysAtDrop,
                  [&] { indicatorShown = list.getDropIndicator() != nullptr; });

        EXPECT_EQ (contents(), c.contents);
        EXPECT_EQ (indicatorShown, c.indicator);
        EXPECT_EQ (list.getDropIndicator(), nullptr);
        // A drag that moves nothing leaves the selection as it was; a move or copy selects what
        // was moved or made.
        EXPECT_EQ (selectedNames(), c.selectedAfter);
        EXPECT_TRUE (focalRowsShowTheModel());
    }
}

TEST_F (LooksListTest, TheIndicatorOfADropOnAFoldedLookLiesUnderItsRow)
{
    useFocals();
    bool underTheRow = false;

    // The callback looks at the indicator during the drag, while F1 is over the folded L3's
    // header.
    dragName (mouse, focalRow ("F1").getHeader(), list, headerCentre (lookHeader (2)), none, {}, [&]
    {
        auto* indicator = list.getDropIndicator();
        ASSERT_NE (indicator, nullptr);
        auto* content = list.getContent();
        const auto index = content->getIndexOfChildComponent (indicator);
        // The indicator is a child of the content, placed between L3's row and L4's.
        underTheRow = index > 0 && content->getChildComponent (index - 1) == list.getLookRows()[2]
                      && content->getChildComponent (index + 1) == list.getLookRows()[3];
        // It spans the 300-wide list and is 10 high.
        EXPECT_EQ (indicator->getBounds().getHeight(), 10);
        EXPECT_EQ (indicator->getBounds().getWidth(), 300);
    });

    EXPECT_TRUE (underTheRow);
    // The drop puts F1 into the folded L3.
    EXPECT_EQ (contents(), "F2,F3|G1,G2|F1|H1");
}

TEST_F (LooksListTest, CoverageTogglesExcludeAndIncludeSlices)
{
    useFocals();
    auto* f = focal ("F1");
    f->coveredIds = { sliceA1, sliceB1 };
    f->excludedIds = {};
    // Tells the controller that F1's coverage changed, so F1's row lists toggles for A1 and B1.
    controller->changeFocalCoverage ({ f }, false);

    // The toggles are looked up afresh each time, because a click replaces the whole coverage
    // list.
    auto toggles = [this]
    {
        juce::Array<juce::TextButton*> buttons;

        for (auto* child : focalRow ("F1").getContent()->getChildren())
            buttons.add (dynamic_cast<juce::TextButton*> (child));

        return buttons;
    };

    auto shown = toggles();
    ASSERT_EQ (shown.size(), 2);
    EXPECT_EQ (shown[0]->getButtonText(), "A1");
    EXPECT_EQ (shown[1]->getButtonText(), "B1");
    // Toggle 1 sits at y = 1 * 30 = 30, inset 50 from the left, and 300 - 50 = 250 wide.
    EXPECT_EQ (shown[1]->getBounds(), juce::Rectangle<int> (50, 30, 250, 30));
    EXPECT_TRUE (shown[0]->getToggleState());
    EXPECT_TRUE (shown[1]->getToggleState());

    const auto steps = countUndoSteps ("Change Focal Coverage");
    // Turning B1 off adds it to the exclusions as one undoable step.
    mouse.click (*shown[1]);

    EXPECT_EQ (text (f->excludedIds), text ({ sliceB1 }));
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), steps + 1);
    EXPECT_FALSE (toggles()[1]->getToggleState()) << "the new list shows the exclusion";

    // Switching a slice back on drops every occurrence of it.
    f->excludedIds = { sliceA1, sliceB1, sliceA1 };
    controller->changeFocalCoverage ({ f }, true);
    ASSERT_FALSE (toggles()[0]->getToggleState());
    mouse.click (*toggles()[0]);

    EXPECT_EQ (text (f->excludedIds), text ({ sliceB1 }));
    // Two more steps since the last count: the direct coverage change and this click.
    EXPECT_EQ (countUndoSteps ("Change Focal Coverage"), steps + 3);
    EXPECT_TRUE (toggles()[0]->getToggleState());
}

TEST_F (LooksListTest, ShiftRangesFollowTheScreenAfterOneLookWasRebuilt)
{
    useFocals();
    auto* look = controller->getLook (0);
    addFocalTo (*look, "F4");
    // Only L1 is told that its focals changed, so only L1's rows are rebuilt. getFocalRows() must
    // still list F4 in its place before G1.
    controller->broadcast ([look] (KorvController::Listener& l) { l.focalsChanged (look, false); });

    juce::StringArray names;

    for (auto* row : list.getFocalRows())
        names.add (row->getHeader().getName());

    EXPECT_EQ (names.joinIntoString (","), "F1,F2,F3,F4,G1,G2,H1");

    select ({ "F3" });
    clickName (mouse, focalRow ("G1").getHeader(), shift);
    // The shift range from F3 to G1 follows the rows on screen, so it takes in F4.
    EXPECT_EQ (selectedNames(), "F3,F4,G1");
}

TEST_F (LooksListTest, RowsDeletedByTheirOwnCallbacksAreNeverTouchedAgain)
{
    // Every gesture below ends in a rebuild that deletes the row, the button
    // or the list whose callback is running.
    controller->advancedMode = true;
    useFocals();
    const auto right = Keys (Keys::rightButtonModifier);

    // Three rounds, so each gesture also runs on a list rebuilt by the round before.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        restore ({ false, false, true, true });

        // Coverage toggles replace their own list.
        auto* f = focal ("F1");
        f->coveredIds = { sliceA1, sliceB1 };
        controller->changeFocalCoverage ({ f }, false);

        // Switches between the two toggles. Each click rebuilds the coverage list, so the button
        // is looked up again every time.
        for (int i = 0; i < 4; ++i)
            mouse.click (*dynamic_cast<juce::Button*> (focalRow ("F1").getContent()->getChildComponent (i % 2)));

        // A Look list rebuilt in the middle of a focal drag takes the
        // indicator with it; the drop then does nothing.
        const auto before = contents();
        // The rebuild of L2 mid-drag removes the indicator, and the drop then changes nothing.
        dragName (mouse, focalRow ("F1").getHeader(), list, headerCentre (focalRow ("G1").getHeader()), none, {}, [this]
        {
            ASSERT_NE (list.getDropIndicator(), nullptr);
            auto* look = controller->getLook (1);
            controller->broadcast ([look] (KorvController::Listener& l) { l.focalsChanged (look, false); });
        });
        EXPECT_EQ (list.getDropIndicator(), nullptr);
        EXPECT_EQ (contents(), before);

        // The same with the whole list rebuilt, as after a change of Arena's setup.
        dragName (mouse, lookHeader (0), list, Point (150, 400), none, {}, [this]
        {
            ASSERT_NE (list.getDropIndicator(), nullptr);
            rebuild();
        });
        EXPECT_EQ (list.getDropIndicator(), nullptr);
        EXPECT_EQ (order(), "L1,L2,L3,L4");

        // Right-button drags: the drop rebuilds the list before the row would
        // report its right click.
        dragName (mouse, focalRow ("G2").getHeader(), list, headerCentre (focalRow ("F1").getHeader()), none, {}, {}, right);
        dragName (mouse, lookHeader (3), list, Point (150, -5), none, {}, {}, right);
        EXPECT_EQ (order(), "L4,L1,L2,L3");
        EXPECT_TRUE (list.menus.empty());

        // Remove icons, each deleting its own row.
        setFolds ({ false, false, false, false });
        select ({ "F2" });

        // Each click takes the first focal row; the 10-click bound ends the loop even if a click
        // removes nothing. With F2 selected, the first click removes F1 and F2 together.
        for (int i = 0; i < 10 && ! list.getFocalRows().isEmpty(); ++i)
            mouse.click (list.getFocalRows().getFirst()->getHeader().getRemoveButton());

        EXPECT_EQ (contents(), "|||");

        // "+ Look", each click deleting the row whose button was clicked.
        for (int i = 0; i < 10 && controller->getNumLooks() < 8; ++i)
            mouse.click (list.getAddItems()->getAddLookButton());

        // Removes the first Look until one is left. Each click deletes the row that holds the
        // clicked icon.
        for (int i = 0; i < 10 && controller->getNumLooks() > 1; ++i)
            mouse.click (lookHeader (0).getRemoveButton());

        EXPECT_EQ (list.getLookRows().size(), 1);
    }
}

TEST_F (LooksListTest, DragsAimAtTheRowsWhereTheyShowInAScrolledList)
{
    // Caps the panel at 120 high and scrolls down 100, so L3 (content y 100 to 150) shows at the
    // panel's top.
    list.setMaximumHeight (120);
    list.getViewport().setViewPosition (0, 100);
    ASSERT_EQ (list.getHeight(), 120);

    // L3 shows at the top of the panel and L4 below it.
    ASSERT_EQ (list.getLocalPoint (&lookHeader (2), juce::Point<int>()).y, 0);
    // Panel y = 80 is content y = 180. That lies in L4's row (150 to 200), in its lower half, so
    // L3 moves after L4.
    dragName (mouse, lookHeader (2), list, Point (150, 80));

    EXPECT_EQ (order(), "L1,L2,L4,L3");
}

//==============================================================================
TEST_F (LooksListTest, AModelChangeKeepsTheRowsOfUnchangedLooksAndShowsTheChangedOnes)
{
    // One change to the model. changedLooks names the Looks whose rows may be replaced; every
    // other Look must keep all its rows and coverage lists.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        juce::StringArray changedLooks;
    };

    // Finds the slice with id sliceB1 on any screen, or gives nullptr.
    auto sliceB = [this]
    {
        for (auto* screen : controller->getScreens())
            for (auto* slice : screen->slices)
                if (slice->getUid() == sliceB1)
                    return slice;

        return static_cast<ArenaSlice*> (nullptr);
    };

    const Case cases[] = {
        { "a focal added",            [this] { addFocalTo (*controller->getLook (1), "G3"); rebuild(); },             { "L2" } },
        { "a focal renamed",          [this] { focal ("F2")->setName ("F2b"); rebuild(); },                           { "L1" } },
        { "a focal's coverage",       [this] { focal ("F1")->coveredIds = { 12, 22, 31 }; rebuild(); },               { "L1" } },
        { "an exclusion",             [this] { focal ("F1")->excludedIds = { sliceA1 }; rebuild(); },                 { "L1" } },
        { "a focal's fold and lock",  [this] { controller->ItemStateController::setFolded (focalId ("G1"), true);
                                               controller->ItemStateController::setLocked (focalId ("F3"), true);
                                               rebuild(); },                                                          {} },
        { "a Look renamed",           [this] { controller->getLook (2)->setName ("L3b"); rebuild(); },                {} },
        { "a Look removed",           [this] { controller->LookController::removeLook (controller->getLook (2)); },   {} },
        { "the Looks reordered",      [this] { controller->LookController::moveLook (3, 0); },                        {} },
        { "another Look current",     [this] { controller->setCurrentLook (controller->getLook (3)->getUid()); rebuild(); }, {} },
        { "a slice renamed",          [&] { sliceB()->setName ("Bee"); rebuild(); },                                  {} },
        { "a focal removed, undone",  [this] { controller->removeFocals ({ focal ("G2") }); controller->undo(); },    { "L2" } },
    };

    // F1 over the first three slices and G1 over the last two, as the
    // coverage finds them; the other focals cover nothing.
    addFocalOver (*controller->getLook (0), "F1", { 90, 90, 420, 120 });
    addFocalTo (*controller->getLook (0), "F2");
    addFocalTo (*controller->getLook (0), "F3");
    addFocalOver (*controller->getLook (1), "G1", { 540, 90, 270, 120 });
    addFocalTo (*controller->getLook (1), "G2");
    addFocalTo (*controller->getLook (3), "H1");
    // The snapshot includes the focals, so each case's restore() brings back all six.
    saved = controller->storeLooks();

    using Kept = juce::Component::SafePointer<juce::Component>;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restore ({ false, false, true, true });
        // Coverage is worked out again after every restore, and committed, before the rows are
        // compared.
        controller->updateFocalCoverage();
        controller->commit();
        ASSERT_EQ (focal ("F1")->coveredIds.size(), 3);
        ASSERT_EQ (focal ("G1")->coveredIds.size(), 2);
        // The rows must match the model before the change, or the checks after it would mean
        // nothing.
        ASSERT_EQ (rowsDifferFromTheModel(), "");

        // Every row and coverage list as it stands, by the Look it lies in.
        std::map<juce::int64, std::vector<Kept>> before;

        for (auto* lookRow : list.getLookRows())
        {
            // Keyed by the Look's uid, parsed back from the row's component ID, so that Looks
            // moved or renamed by the change are still found.
            auto& kept = before[itemIdFromText (lookRow->getComponentID())];
            kept.emplace_back (lookRow);

            for (auto* focalRow : lookRow->getContent()->getChildren())
            {
                kept.emplace_back (focalRow);
                // Each focal row's content is its coverage list, kept so that a replaced list
                // counts as a changed row.
                kept.emplace_back (static_cast<SelectableFoldableComponent*> (focalRow)->getContent());
            }
        }

        c.change();

        // After the change the rows must show the model, and must look the same as a list built
        // afresh.
        EXPECT_EQ (rowsDifferFromTheModel(), "");
        EXPECT_EQ (differsFromAFreshList(), "");

        for (auto* look : controller->getLooks())
        {
            // Looks named in changedLooks may rebuild; the rest must keep every component.
            if (c.changedLooks.contains (look->getName()))
                continue;

            const auto& kept = before[look->getUid()];
            ASSERT_FALSE (kept.empty()) << look->getName();

            for (auto& component : kept)
                EXPECT_NE (component, nullptr) << look->getName() << " keeps its rows";

            // The first kept component is the Look's row, which must still be the row shown for
            // that uid.
            EXPECT_EQ (kept.front().getComponent(), lookRowOf (look->getUid())) << look->getName();
        }

        // restore() does not set the slice's name back, so it is renamed to "B1" by hand for the
        // next case.
        sliceB()->setName ("B1");
    }
}

//==============================================================================
namespace
{
    // An Arena setup of one screen "Wall" (id 100) with the slices "S1" to
    // "S<count>" (ids 101 on), side by side.
    juce::String wallSetup (int count)
    {
        // Slice i spans x = 20i to 20i + 20 and y = 0 to 20, with id 101 + i and name "S" + (i +
        // 1). With count = 2, S1 covers 0 to 20 and S2 covers 20 to 40.
        juce::String slices;

        for (int i = 0; i < count; ++i)
        {
            const juce::String x (20 * i), right (20 * i + 20);
            slices << "<Slice uniqueId=\"" << juce::String (101 + i) << "\"><Params name=\"Common\"><Param name=\"Name\" value=\"S"
                   << juce::String (i + 1) << "\"/></Params><InputRect orientation=\"0\"><v x=\"" << x << "\" y=\"0\"/><v x=\""
                   << right << "\" y=\"0\"/><v x=\"" << right << "\" y=\"20\"/><v x=\"" << x << "\" y=\"20\"/></InputRect></Slice>";
        }

        return "<XmlState name=\"Wall\"><screensetup name=\"ScreenSetup\">"
               "<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/><screens>"
               "<Screen name=\"Wall\" uniqueId=\"100\"><layers>" + slices + "</layers></Screen>"
               "</screens></screensetup></XmlState>";
    }

    // A Looks list 300 high whose one Look holds "Small", folded, over the
    // first few of the wall's 60 slices, and "Big", unfolded, over them all
    // and excluding every seventh.
    class LooksListCoverageTest : public PanelTestBase
    {
    protected:
        LooksListCoverageTest()
        {
            // The wall setup is written to the preferences file before the controller is
            // constructed; the tests below count on its numSlices slices.
            auto setup = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
            setup.getParentDirectory().createDirectory();
            setup.replaceWithText (wallSetup (numSlices));
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

            auto& look = *controller->getLook (0);
            // Small spans x = -5 to 95 and y = -5 to 25, over the first few slices.
            auto* small = addFocalOver (*controller, look, "Small", { -5.0f, -5.0f, 100.0f, 30.0f });
            // Big spans x = -5 to 20 * 60 + 5 = 1205, taking in all 60 slices on the 1200-wide
            // wall.
            auto* big = addFocalOver (*controller, look, "Big", { -5.0f, -5.0f, 20.0f * numSlices + 10.0f, 30.0f });
            controller->updateFocalCoverage();

            // Excludes the slices at i = 0, 7, ..., 56: nine of the sixty.
            for (int i = 0; i < numSlices; i += 7)
                big->excludedIds.add (sliceId (i));

            controller->ItemStateController::setFolded (look.getUid(), false);
            // Small is folded, so its row shows no toggles until it is unfolded.
            controller->ItemStateController::setFolded (small->getUid(), true);

            window.addAndMakeVisible (list);
            list.setTopLeftPosition (20, 60);
            // A 300-high cap on content far taller, so the list scrolls and only part of it is on
            // screen.
            list.setMaximumHeight (300);
            controller->addListener (&list);
        }

        // Maps a place on the wall to the id that wallSetup gave that slice: place 0 is id 101.
        static juce::int64 sliceId (int index)   { return 101 + index; }

        SelectableFoldableComponent& focalRow (int index)   { return *list.getFocalRows()[index]; }

        CoverageListComponent& coverageOf (int focalIndex)
        {
            // Every focal row's content is a CoverageListComponent, so the cast is dereferenced
            // directly.
            return *dynamic_cast<CoverageListComponent*> (focalRow (focalIndex).getContent());
        }

        // The toggles made so far, by their place in the list.
        static juce::Array<int> made (const CoverageListComponent& coverage)
        {
            // getToggle gives null for toggles not yet made, so this lists the indices that exist.
            juce::Array<int> indices;

            for (int i = 0; i < coverage.getNumToggles(); ++i)
                if (coverage.getToggle (i) != nullptr)
                    indices.add (i);

            return indices;
        }

        // The toggles that lie in the list's view, by their place.
        juce::Array<int> inView (CoverageListComponent& coverage)
        {
            auto* content = list.getContent();
            const auto view = list.getViewport().getViewArea();
            juce::Array<int> indices;

            // Toggle i fills y = i * 30 to i * 30 + 30 in its coverage list. A 10-wide strip at
            // that height is tested against the visible part of the content.
            for (int i = 0; i < coverage.getNumToggles(); ++i)
                if (content->getLocalArea (&coverage, juce::Rectangle<int> (0, i * 30, 10, 30)).intersects (view))
                    indices.add (i);

            return indices;
        }

        // What the made toggles show that differs from the focal's coverage.
        static juce::String togglesDiffer (CoverageListComponent& coverage, const FocalSlice& focal)
        {
            juce::StringArray faults;
            int childIndex = 0;

            // Made toggles must be the coverage list's children in index order, whatever order
            // they were made in.
            for (int i : made (coverage))
            {
                auto* toggle = coverage.getToggle (i);
                const auto id = focal.coveredIds[i];

                // The name comes from the id: id 101 gives "S1". The bounds put toggle i at y = i
                // * 30, inset 50 from the left.
                if (toggle->getButtonText() != "S" + juce::String (id - 100)
                    || toggle->getToggleState() == focal.excludedIds.contains (id)
                    || toggle->getBounds() != juce::Rectangle<int> (50, i * 30, coverage.getWidth() - 50, 30)
                    || coverage.getChildComponent (childIndex++) != toggle)
                    faults.add (juce::String (i));
            }

            return faults.joinIntoString (",");
        }

        FocalSlice& focal (int index)   { return *controller->getLook (0)->getFocals()[index]; }

        // Sixty slices, so Big's 60 * 30 = 1800-high coverage list is far taller than the 300-high
        // view.
        static constexpr int numSlices = 60;
        std::unique_ptr<KorvController> controller;
        ToolkitTest::Window window { { 0, 0, 400, 500 } };
        LooksListComponent list;
        ToolkitTest::Mouse mouse;
    };
}

TEST_F (LooksListCoverageTest, TogglesAreMadeAsTheyComeIntoViewAndShowTheirSlices)
{
    ASSERT_GE (focal (0).coveredIds.size(), 3);
    ASSERT_EQ (focal (1).coveredIds.size(), numSlices);
    auto& big = coverageOf (1);
    ASSERT_EQ (big.getNumToggles(), numSlices);
    // The coverage list is full height, 60 * 30 = 1800, even though few of its toggles are made.
    EXPECT_EQ (big.getHeight(), numSlices * 30);
    EXPECT_TRUE (made (coverageOf (0)).isEmpty()) << "a folded row shows none";

    // Only what shows is made, and shows its slice.
    const auto shownFirst = inView (big);
    ASSERT_FALSE (shownFirst.isEmpty());
    // Only the toggles in view at the top have been made.
    EXPECT_EQ (made (big), shownFirst);
    EXPECT_EQ (togglesDiffer (big, focal (1)), "");

    // Scrolled to the end, the toggles there are made too; those never in
    // view are not.
    list.getViewport().setViewPosition (0, list.getContent()->getHeight());
    const auto shownLast = inView (big);
    ASSERT_TRUE (shownLast.contains (numSlices - 1));
    auto expected = shownFirst;
    expected.addArray (shownLast);
    EXPECT_EQ (made (big), expected);
    EXPECT_EQ (togglesDiffer (big, focal (1)), "");

    // Those made between them take their places among them.
    list.getViewport().setViewPosition (0, list.getContent()->getHeight() / 2);
    expected.addArray (inView (big));
    expected.sort();
    EXPECT_EQ (made (big), expected);
    EXPECT_EQ (togglesDiffer (big, focal (1)), "");

    // A toggle made late acts on its own slice.
    list.getViewport().setViewPosition (0, list.getContent()->getHeight());
    // Scrolled back to the end, the last toggle already exists from the earlier scroll.
    auto* last = big.getToggle (numSlices - 1);
    ASSERT_TRUE (inView (big).contains (numSlices - 1));
    const auto lastSlice = focal (1).coveredIds[numSlices - 1];
    const auto wasUsed = last->getToggleState();
    mouse.click (*last);
    // The click flips the last slice: it becomes excluded exactly when its toggle was on before.
    EXPECT_EQ (focal (1).excludedIds.contains (lastSlice), wasUsed);
    EXPECT_EQ (lastUndoStep(), "Change Focal Coverage");
    EXPECT_EQ (togglesDiffer (big, focal (1)), "");

    // Unfolded, a row makes the toggles that then show.
    list.getViewport().setViewPosition (0, 0);
    // Unfolding Small at the top of the view makes every one of its toggles, since all of them are
    // in view.
    mouse.click (focalRow (0).getHeader().getFoldButton());
    ASSERT_FALSE (focalRow (0).isFolded());
    EXPECT_EQ (made (coverageOf (0)).size(), focal (0).coveredIds.size());
    EXPECT_EQ (togglesDiffer (coverageOf (0), focal (0)), "");
}
