#include "tests/ui/panels/ListTestSupport.h"
#include "ui/panels/LooksListComponent.h"

using namespace PanelTest;
using namespace ListTest;

namespace
{
    constexpr juce::int64 sliceA1 = 11, sliceB1 = 21;
    constexpr juce::int64 screenFront = 10, screenMiddle = 20;

    // Records the menus it would show.
    struct LooksList : LooksListComponent
    {
        void showMenu (juce::PopupMenu menu) override   { menus.push_back (menu); }
        std::vector<juce::PopupMenu> menus;
    };

    struct MenuEntry
    {
        juce::String text;
        bool ticked;
        std::function<void()> action;
    };

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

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
            Keys::currentModifiers = {};
            writeArenaSetup ("three-screens.xml");
            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

            while (controller->getNumLooks() < 4)
                controller->LookController::addLook();

            for (int i = 0; i < 4; ++i)
                controller->getLook (i)->setName ("L" + juce::String (i + 1));

            window.addAndMakeVisible (list);
            list.setTopLeftPosition (20, 60);
            list.setMaximumHeight (620);
            controller->addListener (&list);
            controller->addListener (&recorder);
            setFolds ({ true, true, true, true });
            saved = controller->storeLooks();
        }

        ~LooksListTest() override
        {
            Keys::currentModifiers = {};
        }

        void rebuild()
        {
            controller->broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        }

        void setFolds (std::initializer_list<bool> folds)
        {
            int i = 0;

            for (auto fold : folds)
                controller->ItemStateController::setFolded (controller->getLook (i++)->getUid(), fold);

            rebuild();
        }

        // Puts the Looks back as they were saved, with these folds and nothing selected.
        void restore (std::initializer_list<bool> folds)
        {
            controller->restoreLooks (saved);
            controller->ItemStateController::setSelection ({}, false, true);
            setFolds (folds);
        }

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

        SliceButtonComponent& lookHeader (int index)
        {
            return list.getLookRows()[index]->getHeader();
        }

        SelectableFoldableComponent& focalRow (const juce::String& name)
        {
            for (auto* row : list.getFocalRows())
                if (row->getHeader().getName() == name)
                    return *row;

            ADD_FAILURE() << "no row " << name;
            return *list.getFocalRows().getFirst();
        }

        FocalSlice* focal (const juce::String& name) const
        {
            for (auto* look : controller->getLooks())
                for (auto* f : look->getFocals())
                    if (f->getName() == name)
                        return f;

            return nullptr;
        }

        juce::int64 focalId (const juce::String& name) const
        {
            auto* f = focal (name);
            return f != nullptr ? f->getUid() : -1;
        }

        // A point of a component, in the panel's coordinates.
        Point pointIn (juce::Component& component, float x, float y)
        {
            return list.getLocalPoint (&component, Point (x, y));
        }

        Point headerCentre (SliceButtonComponent& header, float dy = 0.0f)
        {
            return pointIn (header, (float) header.getWidth() / 2.0f, (float) header.getHeight() / 2.0f + dy);
        }

        Point belowTheLastLook()
        {
            auto& last = *list.getLookRows().getLast();
            return pointIn (last, 150.0f, (float) last.getHeight() + 20.0f);
        }

        // F1, F2, F3 in L1 and G1, G2 in L2, both unfolded; L3 empty and L4
        // with H1, both folded.
        void useFocals()
        {
            for (auto* name : { "F1", "F2", "F3" })
                addFocalTo (*controller->getLook (0), name);

            for (auto* name : { "G1", "G2" })
                addFocalTo (*controller->getLook (1), name);

            addFocalTo (*controller->getLook (3), "H1");
            saved = controller->storeLooks();
            restore ({ false, false, true, true });
        }

        // Sets the selection quietly; the last one named is the primary id.
        void select (juce::StringArray names, juce::Array<juce::int64> slices = {})
        {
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

            for (auto id : controller->getSelectedIds())
                names.add (controller->getItemName (id));

            return names.joinIntoString (",");
        }

        bool focalRowsShowTheModel() const
        {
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
    EXPECT_EQ (list.getWidth(), 300);
    ASSERT_EQ (list.getLookRows().size(), 4);

    auto* content = list.getContent();
    ASSERT_EQ (content->getNumChildComponents(), 5);
    EXPECT_EQ (content->getChildComponent (4), list.getAddItems());
    EXPECT_EQ (list.getAddItems()->getBounds(), juce::Rectangle<int> (0, 200, 300, 40));
    EXPECT_EQ (list.getHeight(), 4 * 50 + 40);

    for (int i = 0; i < 4; ++i)
    {
        auto& row = *list.getLookRows()[i];
        auto& header = row.getHeader();
        EXPECT_EQ (header.getName(), "L" + juce::String (i + 1));
        EXPECT_EQ (row.getComponentID(), itemIdToText (controller->getLook (i)->getUid()));
        EXPECT_EQ (header.getHeight(), 50);
        EXPECT_TRUE (header.getRemoveButton().isVisible());
        EXPECT_TRUE (header.getFoldButton().isVisible());
        EXPECT_FALSE (header.getLockButton().isVisible());
        EXPECT_FALSE (header.getVisibilityButton().isVisible());
        EXPECT_EQ (header.isSelected(), controller->getLook (i) == controller->getCurrentLook());
    }
}

TEST_F (LooksListTest, ClickingALookMakesItCurrentAndTheRemoveIconRemovesIt)
{
    clickName (mouse, lookHeader (2));
    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (2));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (lookHeader (i).isSelected(), i == 2) << i;

    // Clicking the current Look again keeps it current and shown as such.
    clickName (mouse, lookHeader (2));
    EXPECT_TRUE (lookHeader (2).isSelected());

    // The row whose icon was clicked is gone with the rebuild.
    juce::Component::SafePointer<SelectableFoldableComponent> removed (list.getLookRows()[1]);
    mouse.click (lookHeader (1).getRemoveButton());
    EXPECT_EQ (removed, nullptr);
    EXPECT_EQ (order(), "L1,L3,L4");
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Removed Look");
    EXPECT_EQ (list.getLookRows().size(), 3);
}

TEST_F (LooksListTest, TheFoldIconFoldsTheLookThroughTheController)
{
    useFocals();
    auto& row = *list.getLookRows()[0];
    ASSERT_FALSE (row.isFolded());
    const auto unfoldedHeight = list.getHeight();

    mouse.click (row.getHeader().getFoldButton());

    EXPECT_TRUE (controller->isFolded (controller->getLook (0)->getUid()));
    EXPECT_TRUE (row.isFolded());
    EXPECT_EQ (list.getHeight(), unfoldedHeight - 3 * 40);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Update Fold State");
}

TEST_F (LooksListTest, DraggingALookMovesOrCopiesIt)
{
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
        restore ({ true, true, true, true });

        bool indicatorShown = false;
        dragName (mouse, lookHeader (c.dragged), list, c.target(), c.keys, {},
                  [&] { indicatorShown = list.getDropIndicator() != nullptr; });

        // A copy gets a fresh name.
        juce::StringArray names;

        for (auto* look : controller->getLooks())
            names.add (look->getName().matchesWildcard ("L?", false) ? look->getName() : "new");

        EXPECT_EQ (names.joinIntoString (","), c.order);

        EXPECT_EQ (indicatorShown, c.indicatorBeforeDrop);
        EXPECT_EQ (list.getDropIndicator(), nullptr) << "the drop removes the indicator";
        EXPECT_EQ (list.getLookRows().size(), controller->getNumLooks());
    }
}

TEST_F (LooksListTest, AnAltDropWithSixteenLooksAddsNone)
{
    while (controller->getNumLooks() < LookController::maxLooks)
        controller->LookController::addLook();

    for (auto* look : controller->getLooks())
        controller->ItemStateController::setFolded (look->getUid(), true);

    rebuild();
    ASSERT_EQ (list.getLookRows().size(), 16);

    dragName (mouse, lookHeader (1), list, Point (150, 92), alt);

    EXPECT_EQ (controller->getNumLooks(), 16);
    EXPECT_TRUE (order().startsWith ("L1,L2,L3,L4,"));
}

TEST_F (LooksListTest, TheRightClickMenuOffersTheScreensOnlyInAdvancedMode)
{
    controller->advancedMode = false;
    clickName (mouse, lookHeader (2), none, Keys (Keys::rightButtonModifier));

    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (2));
    EXPECT_TRUE (list.menus.empty());

    controller->advancedMode = true;
    controller->getLook (1)->setScaler (screenMiddle);
    clickName (mouse, lookHeader (1), none, Keys (Keys::rightButtonModifier));

    EXPECT_EQ (controller->getCurrentLook(), controller->getLook (1));
    ASSERT_EQ (list.menus.size(), 1u);

    auto entries = entriesOf (list.menus.front());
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
    auto* kept = addFocalTo (*controller->getLook (0), "Kept");
    auto* first = addFocalTo (*look, "G1");
    auto* second = addFocalTo (*look, "G2");
    const auto keptId = kept->getUid(), firstId = first->getUid(), secondId = second->getUid();
    rebuild();
    select ({ "Kept", "G1", "G2" }, { sliceA1 });

    clickName (mouse, lookHeader (1), none, Keys (Keys::rightButtonModifier));
    ASSERT_EQ (list.menus.size(), 1u);
    auto entries = entriesOf (list.menus.front());
    ASSERT_EQ (entries.size(), 3u);

    const auto steps = countSteps ("Changed Look To Scaler");
    recorder.log.clear();
    entries[0].action();

    EXPECT_EQ (look->getScaler(), screenFront);
    EXPECT_TRUE (look->getFocals().isEmpty());
    EXPECT_EQ (countSteps ("Changed Look To Scaler"), steps + 1);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescription(), "Changed Look To Scaler");

    EXPECT_FALSE (controller->isSelected (firstId));
    EXPECT_FALSE (controller->isSelected (secondId));
    EXPECT_TRUE (controller->isSelected (keptId));
    EXPECT_TRUE (controller->isSelected (sliceA1));
    EXPECT_TRUE (recorder.log.contains ("selection")) << "the panels that follow the selection hear of it";
    EXPECT_EQ (list.getFocalRows().size(), 1);
}
