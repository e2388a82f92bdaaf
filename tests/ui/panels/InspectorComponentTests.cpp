/*
 * Tests how the inspector stacks its Look, position and focal panels, and sizes itself from the
 * selection: 140 for the Look panel alone, 400 with the position panel, 600 with the focal panel
 * too. Shown captures the settled height and each panel's visibility in one read. expectShown
 * compares that capture to an expected case and tags every failure with the case's name. Further
 * tests cover the Look panel's height with presets, the focal rows resizing the whole inspector,
 * the inspector ignoring the selection while switched off, and Tab order through the position
 * fields.
 */
#include "tests/ui/panels/InspectorTestSupport.h"

using namespace InspectorTest;

namespace
{
    class InspectorPanelsTest : public InspectorTestBase
    {
    protected:
        // The inspector's height, and which panels show, once it settled.
        struct Shown
        {
            int height;
            // reset is the visibility of the position panel's reset button.
            bool position, focal, reset;
        };

        Shown shown()
        {
            return { inspector.getHeight(), inspector.getPositionPanel().isVisible(),
                     inspector.getFocalPanel().isVisible(), inspector.getPositionPanel().getResetButton().isVisible() };
        }

        void expectShown (const char* what, Shown expected)
        {
            auto s = shown();
            EXPECT_EQ (s.height, expected.height) << what;
            EXPECT_EQ (s.position, expected.position) << what;
            EXPECT_EQ (s.focal, expected.focal) << what;

            // The reset button is compared only when the position panel is expected to show, since
            // a hidden panel's button says nothing.
            if (expected.position)
            {
                EXPECT_EQ (s.reset, expected.reset) << what;
            }

            // The width stays 350 for every selection, as set in the fixture's bounds.
            EXPECT_EQ (inspector.getWidth(), 350) << what;
        }
    };
}

TEST_F (InspectorPanelsTest, HeightsAndPanelsForEachKindOfSelection)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    controller.setGuideImage (writePicture ("guide.png"));
    auto guideId = controller.getGuide()->getUid();

    struct Case { const char* what; Ids ids; Shown expected; };

    // The guide in a selection hides the reset button, and so do focals alone. A focal mixed with
    // a slice shows the slice panels without the focal panel, and with reset.
    const Case cases[] = {
        { "nothing",               {},                                     { 140, false, false, false } },
        { "one slice",             { sliceA },                             { 400, true, false, true } },
        { "two slices",            { sliceA, sliceB },                     { 400, true, false, true } },
        { "the guide",             { guideId },                            { 400, true, false, false } },
        { "the guide and a slice", { guideId, sliceA },                    { 400, true, false, false } },
        { "two focals",            { first->getUid(), second->getUid() }, { 600, true, true, false } },
        { "a focal and a slice",   { first->getUid(), sliceC },            { 400, true, false, true } },
        { "nothing again",         {},                                     { 140, false, false, false } },
    };

    // The cases run in order on one fixture, so each selection replaces the last. The final case
    // checks that clearing the selection returns to 140.
    for (const auto& c : cases)
    {
        select (c.ids);
        expectShown (c.what, c.expected);
    }

    // The panels are stacked in that order.
    select ({ first->getUid() });
    // The heights add up to the 600 total: 140 for the Look, 260 for position and 200 for the
    // focal panel.
    EXPECT_EQ (inspector.getLookPanel().getBounds(), juce::Rectangle<int> (0, 0, 350, 140));
    EXPECT_EQ (inspector.getPositionPanel().getBounds(), juce::Rectangle<int> (0, 140, 350, 260));
    EXPECT_EQ (inspector.getFocalPanel().getBounds(), juce::Rectangle<int> (0, 400, 350, 200));
    EXPECT_EQ (inspector.getPositionPanel().getKindLabel().getText(), "focal");

    select ({ sliceA });
    EXPECT_EQ (inspector.getPositionPanel().getKindLabel().getText(), "slice");
}

TEST_F (InspectorPanelsTest, TheLookPanelIsTallerWhileTheLookCouldTakeAPreset)
{
    auto presetName = makePreset ("focal-stage.xml", "Wall.xml");
    // The broadcast makes the inspector update with the new preset present before anything is
    // selected.
    controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
    expectShown ("a manual Look with presets", { 140, false, false, false });

    select ({ sliceA });
    expectShown ("a slice", { 400, true, false, true });

    controller.getCurrentLook()->setRoiFile (presetName);
    controller.regionOfInterestChanged();
    // Bound to a preset, the Look panel drops to 110, and the position panel no longer shows
    // although sliceA was selected.
    expectShown ("a Look with a preset", { 110, false, false, false });

    // A preset that is gone: the Look shows as manual, with its content size.
    controller.getCurrentLook()->setRoiFile ("Gone ROI");
    // The change of preset is announced with regionOfInterestChanged before the heights are read.
    controller.regionOfInterestChanged();
    expectShown ("a Look whose preset is gone", { 140, false, false, false });
    EXPECT_TRUE (inspector.getLookPanel().getContentSize().isVisible());
    EXPECT_EQ (inspector.getLookPanel().getContentSize().getHeight(), 30);
}

TEST_F (InspectorPanelsTest, TheFocalPanelsRowsResizeTheInspector)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    select ({ first->getUid(), second->getUid() });
    ASSERT_EQ (inspector.getHeight(), 600);

    // Both partial: "Extend" shows.
    choose (inspector.getFocalPanel().getRow (FocalComponent::coverRow), 1);
    EXPECT_EQ (inspector.getFocalPanel().getHeight(), 230);
    EXPECT_EQ (inspector.getHeight(), 630);

    choose (inspector.getFocalPanel().getRow (FocalComponent::coverRow), 0);
    EXPECT_EQ (inspector.getHeight(), 600);
}

TEST_F (InspectorPanelsTest, WhileSwitchedOffTheInspectorIgnoresTheSelection)
{
    controller.setInspectorVisible (false);
    EXPECT_FALSE (inspector.isVisible());

    select ({ sliceA });
    EXPECT_FALSE (inspector.getPositionPanel().isVisible());
    // While off, the inspector keeps the Look panel's 140 height however the selection changes.
    EXPECT_EQ (inspector.getHeight(), 140);

    // Switched on, it shows the selection made meanwhile at once.
    controller.setInspectorVisible (true);
    EXPECT_TRUE (inspector.isVisible());
    expectShown ("on switching it on", { 400, true, false, true });
    select ({ sliceB });
    expectShown ("after switching it on", { 400, true, false, true });
}

TEST_F (InspectorPanelsTest, TabWalksTheNumberFieldsInLayoutOrder)
{
    select ({ sliceA });
    auto& position = inspector.getPositionPanel();
    auto* centreX = position.getCentreField().getXComponent().editor.get();
    auto* centreY = position.getCentreField().getYComponent().editor.get();
    auto* topLeftX = position.getTopLeftField().getXComponent().editor.get();

    // Focus is cleared first, so the walk starts from centre X alone.
    juce::Component::unfocusAllComponents();
    centreX->grabKeyboardFocus();
    keyboard.pressTab();
    EXPECT_TRUE (centreY->hasKeyboardFocus (false));
    keyboard.pressTab();
    EXPECT_TRUE (topLeftX->hasKeyboardFocus (false));
    // pressTab (true) is Shift+Tab and steps back from top-left X to centre Y.
    keyboard.pressTab (true);
    EXPECT_TRUE (centreY->hasKeyboardFocus (false));
}
