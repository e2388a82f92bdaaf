/*
 * Tests the inspector's focal panel. Its option rows show the values that the selected focals
 * share. A choice in a row writes every selected focal, and the twin where one exists, as a single
 * undo step named "Change Focal Options". Each test adds focals to the current Look with
 * addPlacedFocal, selects them through the controller, then reads the rows or picks an entry with
 * choose. choose notifies synchronously, so the write has already happened when it returns. The
 * later tests check that a choice made after an undo reaches the focal rebuilt from the document,
 * and that it writes nothing when its focal was undone.
 */
#include "tests/ui/panels/InspectorTestSupport.h"

using namespace InspectorTest;

namespace
{
    class FocalPanelTest : public InspectorTestBase
    {
    protected:
        FocalComponent& panel()                 { return inspector.getFocalPanel(); }
        // shownIndex is -1 when the row's combo box has no selected item, which is how a row shows
        // values that differ between the selected focals.
        LabeledComboBox& row (int index)        { return panel().getRow (index); }
        int shownIndex (int index)              { return row (index).getComboBox().getSelectedItemIndex(); }

        // Searches every Look by id each time it is called, so a test reads the focal that exists
        // now, after undo or redo. Returns nullptr when no Look holds the id.
        FocalSlice* findFocal (juce::int64 id)
        {
            for (auto* look : controller.getLooks())
                if (auto* focal = look->findFocal (id))
                    return focal;

            return nullptr;
        }
    };
}

// The flips differ (1 and 2) while the mirror is shared (1). So the flip row shows empty text and
// index -1, while the mirror row shows "On".
TEST_F (FocalPanelTest, RowsShowSharedValuesAndAChoiceWritesEverySelectedFocalInOneStep)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    auto* other = addPlacedFocal (centre, centre + 400);
    first->flip = 1;
    second->flip = 2;
    first->mirror = second->mirror = 1;
    select ({ first->getUid(), second->getUid() });

    EXPECT_EQ (row (FocalComponent::flipRow).getComboBox().getText(), "");
    EXPECT_EQ (shownIndex (FocalComponent::flipRow), -1);
    EXPECT_EQ (row (FocalComponent::mirrorRow).getComboBox().getText(), "On");
    EXPECT_EQ (row (FocalComponent::layoutRow).getComboBox().getText(), "Perspective");

    // The count is taken before the choice to show that a choice for two focals adds exactly one
    // step, not one per focal.
    auto stepsBefore = countUndoSteps ("Change Focal Options");
    choose (row (FocalComponent::flipRow), 3);

    EXPECT_EQ (first->flip, 3);
    EXPECT_EQ (second->flip, 3);
    EXPECT_EQ (other->flip, 0) << "not selected";
    EXPECT_EQ (countUndoSteps ("Change Focal Options"), stepsBefore + 1);
    // Once both focals hold flip 3, the row shows that entry's text.
    EXPECT_EQ (row (FocalComponent::flipRow).getComboBox().getText(), "X and Y");
}

// Only the first focal has cover 1. The second, left at 0, covers completely, so for the pair both
// Extend and Orientation hide and the panel stays 200 high.
TEST_F (FocalPanelTest, ExtendAndOrientationShowOnlyWhereTheyApply)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    first->cover = 1;
    select ({ first->getUid(), second->getUid() });

    EXPECT_FALSE (row (FocalComponent::extendRow).isVisible()) << "one focal covers completely";
    EXPECT_FALSE (row (FocalComponent::orientationRow).isVisible());
    EXPECT_EQ (panel().getHeight(), 200);

    select ({ first->getUid() });
    EXPECT_TRUE (row (FocalComponent::extendRow).isVisible());
    EXPECT_EQ (panel().getHeight(), 230);
    // Extend starts at x 20 and is 320 wide, against the twin row's 10 and 330. It keeps the same
    // right edge, indented by 10, and the rows are 30 apart (160, 190).
    EXPECT_EQ (row (FocalComponent::extendRow).getBounds(), juce::Rectangle<int> (20, 160, 320, 30)) << "indented";
    EXPECT_EQ (row (FocalComponent::twinRow).getBounds(), juce::Rectangle<int> (10, 190, 330, 30));

    // A twin for it: "Orientation" shows while every selected focal is twinned.
    choose (row (FocalComponent::twinRow), 1);
    // The twin exists as soon as the choice returns. Orientation adds a further 30-pixel row, 230
    // + 30 = 260.
    EXPECT_NE (first->getTwinFocal(), nullptr);
    EXPECT_TRUE (row (FocalComponent::orientationRow).isVisible());
    EXPECT_EQ (panel().getHeight(), 260);
}

TEST_F (FocalPanelTest, TwinOnGivesAnExistingTwinTheFocalsOrientation)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* plain = addPlacedFocal (centre + 400, centre);
    first->twin = 1;
    // The twin pointer is read only after changeFocalOptions has acted on twin = 1. The assertion
    // stops the test if no twin came of it.
    controller.changeFocalOptions();
    auto* twin = first->getTwinFocal();
    ASSERT_NE (twin, nullptr);
    first->twinOrientation = 0;
    twin->twinOrientation = 1;

    select ({ first->getUid(), plain->getUid() });
    // Index -1 here because the first focal is twinned and the plain one is not.
    EXPECT_EQ (shownIndex (FocalComponent::twinRow), -1);
    choose (row (FocalComponent::twinRow), 1);

    EXPECT_EQ (plain->twin, 1);
    EXPECT_EQ (twin->twin, 1);
    // The existing twin takes its focal's orientation 0 in place of the 1 it was given above.
    EXPECT_EQ (twin->twinOrientation, 0);

    // "Orientation" reaches the twin too.
    ASSERT_EQ (first->getTwinFocal(), twin);
    select ({ first->getUid() });
    choose (row (FocalComponent::orientationRow), 1);
    EXPECT_EQ (first->twinOrientation, 1);
    EXPECT_EQ (twin->twinOrientation, 1);
}

TEST_F (FocalPanelTest, AChoiceAfterUndoWritesTheRebuiltFocals)
{
    auto* focal = addPlacedFocal (centre, centre);
    auto id = focal->getUid();

    // Selected and committed, as a click on the stage or in a list commits.
    select ({ id });
    // The focal is committed so that the undo below has a document state to rebuild it from.
    controller.commit();

    choose (row (FocalComponent::flipRow), 2);
    ASSERT_EQ (focal->flip, 2);

    // Undo rebuilds every focal from the document: the focal shown is gone,
    // and the rows show its rebuilt self.
    ASSERT_TRUE (controller.undo());
    // The pointer held from before is not used after undo. The focal is fetched again by id, and
    // the flip row must show whatever flip the rebuilt focal holds.
    auto* rebuilt = findFocal (id);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (shownIndex (FocalComponent::flipRow), rebuilt->flip);

    choose (row (FocalComponent::mirrorRow), 1);
    // The rebuilt focal is looked up again after the choice, before its mirror is read.
    rebuilt = findFocal (id);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->mirror, 1);
    EXPECT_EQ (shownIndex (FocalComponent::mirrorRow), 1);
}

TEST_F (FocalPanelTest, AChoiceAfterItsFocalWasUndoneWritesNothing)
{
    select ({ sliceA });
    controller.addFocal();
    // The new focal is taken as the first selected id; the assertion below checks that a focal
    // with that id exists.
    auto id = controller.getSelectedIds().getFirst();
    ASSERT_NE (findFocal (id), nullptr);
    ASSERT_TRUE (panel().isVisible());

    // Undoing "Add Focal" deletes the focal; the choice finds nothing to write.
    ASSERT_TRUE (controller.undo());
    ASSERT_EQ (findFocal (id), nullptr);
    // The step count is taken after the undo, so only a step added by the flip choice could change
    // it.
    auto steps = countUndoSteps ("Change Focal Options");

    choose (row (FocalComponent::flipRow), 2);
    EXPECT_EQ (countUndoSteps ("Change Focal Options"), steps);
}

TEST_F (FocalPanelTest, InputAreaForOneFocalOfAPresetLook)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    auto names = controller.getPresetSliceNames (presetName);
    // At least three names are needed so that the two focals get different slices (indices 1 and
    // 2).
    ASSERT_GE (names.size(), 3);

    auto* look = controller.getCurrentLook();
    look->setRoiFile (presetName);
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    first->setInputSlice (controller.getPresetSlice (presetName, names[1]));
    second->setInputSlice (controller.getPresetSlice (presetName, names[2]));

    select ({ first->getUid(), second->getUid() });
    EXPECT_FALSE (row (FocalComponent::inputAreaRow).isVisible()) << "two focals of a preset Look";

    select ({ first->getUid() });
    ASSERT_TRUE (row (FocalComponent::inputAreaRow).isVisible());
    EXPECT_EQ (row (FocalComponent::inputAreaRow).getLabel().getText(), "Input Area");
    // The row lists exactly the preset's slices, so index 1 matches names[1] set on the first
    // focal. With the row shown, the panel is 230, one 30-pixel row over 200.
    EXPECT_EQ (row (FocalComponent::inputAreaRow).getComboBox().getNumItems(), names.size());
    EXPECT_EQ (shownIndex (FocalComponent::inputAreaRow), 1);
    EXPECT_EQ (panel().getHeight(), 230);

    choose (row (FocalComponent::inputAreaRow), 2);
    ASSERT_NE (first->getInputSlice(), nullptr);
    EXPECT_EQ (first->getInputSlice()->getName(), names[2]);
    EXPECT_EQ (lastUndoStep(), "Change Focal Options");
}

TEST_F (FocalPanelTest, OneUndoTakesBackOneChoice)
{
    // The canvas answers the choice by refreshing the focals' coverage; that
    // belongs to the same step, or the first Ctrl+Z would seem to do nothing.
    auto* focal = addPlacedFocal (centre, centre);
    auto id = focal->getUid();
    // Flip 1 is committed before the choice, so undo has a known value to go back to.
    focal->flip = 1;
    controller.commit();
    select ({ id });

    choose (row (FocalComponent::flipRow), 3);
    ASSERT_EQ (focal->flip, 3);
    EXPECT_EQ (lastUndoStep(), "Change Focal Options");

    // A single undo must restore flip 1 and redo must give 3 again. Both are read through a fresh
    // lookup by id.
    ASSERT_TRUE (controller.undo());
    auto* restored = findFocal (id);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->flip, 1);

    ASSERT_TRUE (controller.redo());
    restored = findFocal (id);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->flip, 3);
}
