/*
 * Drives the inspector's position panel through simulated clicks and typing and checks what it
 * does to the stage, what its fields show, which undo steps it records, where keyboard focus goes,
 * how names and kinds follow the selection and how it lays out. Each test adds focals placed from
 * the stage centre or uses slices A, B and C, selects them by uid, types into a field and then
 * compares the frame bounds, the item transforms and the field texts. The count of undo
 * descriptions taken before and after an entry shows whether that entry was applied or refused.
 */
#include "tests/ui/panels/InspectorTestSupport.h"
#include "tests/ui/toolkit/DrawnText.h"

using namespace InspectorTest;

namespace
{
    // Fixture that adds shortcuts to the inspector's position panel and its fields to
    // InspectorTestBase.
    class PositionPanelTest : public InspectorTestBase
    {
    protected:
        PositionComponent& panel()      { return inspector.getPositionPanel(); }

        // Compares the point a two-part field holds within 0.01, and streams its title so a
        // failure names the field that was wrong.
        void expectShown (PointComponent& point, juce::Point<float> expected)
        {
            EXPECT_NEAR (point.getPoint().x, expected.x, 0.01f) << point.getTitleLabel().getText();
            EXPECT_NEAR (point.getPoint().y, expected.y, 0.01f) << point.getTitleLabel().getText();
        }

        // The rotation field's value in degrees: typing 90 gives an item a rotation of half pi
        // radians.
        float shownRotation()           { return panel().getRotationField().editor->getValue(); }
    };
}

// A focal placed with its top-left on the stage centre shows top-left (0, 0) and centre (100, 50),
// so its default outline is 200 x 100 and its scale reads 100 percent.
TEST_F (PositionPanelTest, ShowsTheFrameRelativeToTheStageCentre)
{
    auto* focal = addPlacedFocal (centre, centre);
    select ({ focal->getUid() });

    ASSERT_TRUE (panel().isVisible());
    expectShown (panel().getCentreField(), { 100, 50 });
    expectShown (panel().getTopLeftField(), { 0, 0 });
    expectShown (panel().getSizeField(), { 200, 100 });
    expectShown (panel().getScaleField(), { 100, 100 });
    EXPECT_FLOAT_EQ (shownRotation(), 0.0f);

    // Typed values are stage coordinates too.
    typePoint (panel().getTopLeftField(), "10", "20");
    // The centre moves with the top-left by the same amount: (10, 20) plus half of 200 x 100 gives
    // (110, 70).
    EXPECT_EQ (frameBounds().getTopLeft(), juce::Point<float> (centre + 10, centre + 20));
    expectShown (panel().getCentreField(), { 110, 70 });

    typePoint (panel().getCentreField(), "0", "0");
    EXPECT_EQ (frameBounds().getCentre(), juce::Point<float> (centre, centre));
    // Centring on (0, 0) puts the top-left half the size away, at (-100, -50).
    expectShown (panel().getTopLeftField(), { -100, -50 });

    // A scale of 0 is refused by the stage: nothing moves.
    auto before = frameBounds();
    // Only the X part of the scale field is typed into, and the whole point must keep showing 100
    // percent.
    type (panel().getScaleField().getXComponent(), "0");
    EXPECT_EQ (frameBounds(), before);
    expectShown (panel().getScaleField(), { 100, 100 });
}

// With proportions linked, a width of 400 doubles the 200 x 100 outline to 400 x 200, so both
// scale parts read 200 percent.
TEST_F (PositionPanelTest, SizeAndScaleScaleTheOutlineBeforeItsPlacement)
{
    auto* focal = addPlacedFocal (centre, centre);
    select ({ focal->getUid() });

    // Linked: the height follows the width.
    type (panel().getSizeField().getXComponent(), "400");
    expectShown (panel().getSizeField(), { 400, 200 });
    expectShown (panel().getScaleField(), { 200, 200 });
    EXPECT_NEAR (frameBounds().getWidth(), 400.0f, 0.01f);

    // Unlinked, the scale changes one axis.
    mouse.click (panel().getProportionsToggle());
    // The toggle click must clear the controller's flag, or the Y scale below would drag the X
    // along with it.
    EXPECT_FALSE (controller.keepProportions);
    // The X scale stays at 200 percent while Y goes to 50 percent of the 100-unit outline height,
    // so the size reads 400 x 50.
    type (panel().getScaleField().getYComponent(), "50");
    expectShown (panel().getScaleField(), { 200, 50 });
    expectShown (panel().getSizeField(), { 400, 50 });
    EXPECT_NEAR (frameBounds().getHeight(), 50.0f, 0.01f);
}

// Two focals 400 units apart, so that a rotation of both together turns them about a shared frame
// centre.
TEST_F (PositionPanelTest, RotationSetsOneItemAndTurnsSeveral)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    auto* firstItem = canvas->findItem (first->getUid());
    auto* secondItem = canvas->findItem (second->getUid());
    ASSERT_NE (firstItem, nullptr);

    select ({ first->getUid() });
    type (panel().getRotationField(), "90");
    EXPECT_NEAR (firstItem->getRotation(), juce::MathConstants<float>::halfPi, 1.0e-4f);
    EXPECT_NEAR (shownRotation(), 90.0f, 1.0e-3f);

    // For one item the value is its rotation, not an amount to add.
    type (panel().getRotationField(), "45");
    // Typing 45 after 90 leaves a quarter pi rather than three quarters of pi, so the value
    // replaces the rotation instead of adding to it.
    EXPECT_NEAR (firstItem->getRotation(), juce::MathConstants<float>::halfPi / 2.0f, 1.0e-4f);
    type (panel().getRotationField(), "90");

    // With several items selected, the typed angle turns each one: the first goes from half pi to
    // pi, and the second from 0 to half pi.
    select ({ first->getUid(), second->getUid() });
    auto frameCentre = frameBounds().getCentre();
    EXPECT_FLOAT_EQ (shownRotation(), 0.0f) << "the frame of several is not turned";

    type (panel().getRotationField(), "90");
    EXPECT_NEAR (firstItem->getRotation(), juce::MathConstants<float>::pi, 1.0e-4f);
    EXPECT_NEAR (secondItem->getRotation(), juce::MathConstants<float>::halfPi, 1.0e-4f);
    // The frame centre stays within one unit, so the turn is about the frame's centre and not
    // about each item's own centre.
    EXPECT_NEAR (frameBounds().getCentre().x, frameCentre.x, 1.0f);
    EXPECT_NEAR (frameBounds().getCentre().y, frameCentre.y, 1.0f);
    EXPECT_FLOAT_EQ (shownRotation(), 0.0f) << "the field goes back to the frame's rotation";
}

// Locked items refuse every entry, and each field goes back to the value that still holds.
TEST_F (PositionPanelTest, ARefusedEntryShowsTheValuesInEffectAgain)
{
    auto* focal = addPlacedFocal (centre, centre);
    select ({ focal->getUid() });
    controller.setLocked (Ids { focal->getUid() }, true);
    ASSERT_TRUE (manager().isSelectionLocked());

    typePoint (panel().getTopLeftField(), "10", "20");
    EXPECT_EQ (frameBounds().getTopLeft(), juce::Point<float> (centre, centre));
    expectShown (panel().getTopLeftField(), { 0, 0 });

    type (panel().getRotationField(), "45");
    EXPECT_FLOAT_EQ (shownRotation(), 0.0f);

    type (panel().getSizeField().getXComponent(), "300");
    expectShown (panel().getSizeField(), { 200, 100 });
}

// The zoom factor is the canvas width divided by the width of all items, then slice B is selected
// by a click at its outline's centre.
TEST_F (PositionPanelTest, AFieldKeepsTheFocusAfterReturnAndEscapeAndTheStageTakesItWhenWorkedOn)
{
    // The stage as the main window shows it, with slice B picked by a click on it.
    zoomport.zoomToFit ((float) (92680 / canvas->getItemsBounds().getWidth()));
    auto* slice = canvas->findItem (sliceB);
    ASSERT_NE (slice, nullptr);
    mouse.clickAt (*canvas, slice->getTransformedOutline().getBounds().getCentre());
    ASSERT_EQ (controller.getSelectedIds(), Ids ({ sliceB }));
    EXPECT_TRUE (manager().widget.hasKeyboardFocus (false)) << "a click on the stage gives it the arrow keys";

    auto& field = *panel().getCentreField().getXComponent().editor;
    mouse.click (field);
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    keyboard.type ("100");
    keyboard.pressReturn();
    EXPECT_NEAR (frameBounds().getCentre().x, centre + 100.0f, 0.01f);
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "Return";

    // The keys that follow still reach the field, not the selection.
    auto placed = frameBounds();
    // The undo count shows that the arrow key and digit typed after Return change only the field's
    // text and record no step.
    auto steps = FileLess::getUndoManager().getUndoDescriptions().size();
    keyboard.press (juce::KeyPress (juce::KeyPress::rightKey));
    keyboard.type ("5");
    EXPECT_TRUE (field.getText().contains ("5"));
    EXPECT_EQ (frameBounds(), placed);
    EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions().size(), steps);

    keyboard.pressEscape();
    // Escape drops the unapplied digit and goes back to "100", the value last applied by Return.
    EXPECT_EQ (field.getText(), "100");
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "Escape";

    // Working on the stage again takes the keys back to the selection.
    mouse.clickAt (*canvas, frameBounds().getCentre());
    EXPECT_TRUE (manager().widget.hasKeyboardFocus (false));
    // Once the stage has focus again, the right arrow is taken and nudges the selection one unit
    // to the right.
    EXPECT_TRUE (keyboard.press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NEAR (frameBounds().getX(), placed.getX() + 1.0f, 0.01f);
}

// The canvas runs from 0 to 92680 canvas units, -46340 to 46340 as the panel
// shows them: a typed value that would put any point of a selected item
// off it is refused like a non-finite one, in every field. The slices
// stand at canvas (45380, 45800) plus their stage place; B is 200 x 100.
TEST_F (PositionPanelTest, AValueThatWouldPutAnItemOffTheCanvasIsRefusedLikeANonFiniteOne)
{
    // Besides a focal on the stage centre, the bar and two small focals are placed at (0, 0) and
    // (1800, 0), so their top edges lie on the canvas's top edge.
    auto focalId = addPlacedFocal (centre, centre)->getUid();
    // A long bar along the canvas's top edge, and two small ones at its ends.
    auto barId = addPlacedFocal (0.0f, 0.0f, 2000.0f, 100.0f)->getUid();
    auto leftId = addPlacedFocal (0.0f, 0.0f, 200.0f, 100.0f)->getUid();
    auto rightId = addPlacedFocal (1800.0f, 0.0f, 200.0f, 100.0f)->getUid();

    using Field = std::function<NumberComponent& (PositionComponent&)>;
    // One accessor per editable number, so a table row can name the field it types into.
    const Field centreX = [] (PositionComponent& p) -> NumberComponent& { return p.getCentreField().getXComponent(); };
    const Field centreY = [] (PositionComponent& p) -> NumberComponent& { return p.getCentreField().getYComponent(); };
    const Field topLeftX = [] (PositionComponent& p) -> NumberComponent& { return p.getTopLeftField().getXComponent(); };
    const Field topLeftY = [] (PositionComponent& p) -> NumberComponent& { return p.getTopLeftField().getYComponent(); };
    const Field sizeW = [] (PositionComponent& p) -> NumberComponent& { return p.getSizeField().getXComponent(); };
    const Field sizeH = [] (PositionComponent& p) -> NumberComponent& { return p.getSizeField().getYComponent(); };
    const Field scaleW = [] (PositionComponent& p) -> NumberComponent& { return p.getScaleField().getXComponent(); };
    const Field scaleH = [] (PositionComponent& p) -> NumberComponent& { return p.getScaleField().getYComponent(); };
    const Field rotation = [] (PositionComponent& p) -> NumberComponent& { return p.getRotationField(); };

    // What every field of the panel shows.
    auto shownTexts = [&]
    {
        juce::StringArray texts;

        // Every field's text is gathered, so a refused entry can be shown to leave the whole panel
        // untouched.
        for (auto& field : { centreX, centreY, topLeftX, topLeftY, sizeW, sizeH, scaleW, scaleH, rotation })
            texts.add (field (panel()).editor->getText());

        return texts;
    };

    // Typed text may be an expression such as "46340-1800+1", which the field works out before
    // applying it. Example: B's top-left at 46140 puts its right edge at 46140 + 200 = 46340, the
    // canvas edge, so that row is accepted.
    struct Case { const char* name; Ids ids; Field field; const char* typed; bool refused; };
    // The rows run in order on the same items, so an accepted row leaves its item moved for the
    // rows after it. The bar's row: a 2000 x 100 bar centred at (1000, 50) turned a quarter
    // becomes 2000 tall, and its top reaches 50 - 1000 = -950, off the canvas.
    const Case cases[] = {
        { "slice Center x far off", { sliceB }, centreX, "100000", true },
        { "slice Center y far off", { sliceB }, centreY, "-99999999*99999999", true },
        { "slice TopLeft x, right edge one past", { sliceB }, topLeftX, "46141", true },
        { "slice TopLeft x, right edge on the canvas's", { sliceB }, topLeftX, "46140", false },
        { "slice TopLeft y, top one past", { sliceB }, topLeftY, "-46341", true },
        { "slice TopLeft y, top on the canvas's", { sliceB }, topLeftY, "-46340", false },
        { "slice TopLeft x beyond any reach", { sliceB }, topLeftX, "100000000-46340", true },
        { "slice Size w, linked", { sliceB }, sizeW, "100000", true },
        { "slice Size h, linked", { sliceB }, sizeH, "100000", true },
        { "slice Scale % w, a million", { sliceB }, scaleW, "1000000", true },
        { "slice Scale % h, a million", { sliceB }, scaleH, "1000000", true },
        { "focal Size w", { focalId }, sizeW, "99999999*99999999", true },
        { "focal Center x", { focalId }, centreX, "46300", true },
        { "focal TopLeft x beyond any reach", { focalId }, topLeftX, "-100100000", true },
        { "focal Rotation, the bar turned up past the top", { barId }, rotation, "90", true },
        { "focal Rotation within the canvas", { focalId }, rotation, "90", false },
        // A would stay on the canvas, C (1800 units right of A's left) would not: neither moves.
        { "two slices TopLeft x", { sliceA, sliceC }, topLeftX, "46340-1800+1", true },
        { "two slices Scale % h", { sliceA, sliceC }, scaleH, "10000", true },
        // The left one would turn up past the top about the frame's centre.
        { "two focals Rotation", { leftId, rightId }, rotation, "90", true },
        { "two focals TopLeft y, down", { leftId, rightId }, topLeftY, "-46000", false },
    };

    // Each row selects its items and records their transforms, the field's text, every field's
    // text and the undo count before typing.
    for (const auto& c : cases)
    {
        select (c.ids);
        juce::Array<juce::AffineTransform> placements;

        for (auto id : c.ids)
            placements.add (canvas->findItem (id)->getTransform());

        auto& field = c.field (panel());
        auto shown = field.editor->getText();
        auto allShown = shownTexts();
        auto steps = FileLess::getUndoManager().getUndoDescriptions().size();

        type (field, c.typed);

        // An accepted row needs its first item to have moved and exactly one new undo step.
        if (! c.refused)
        {
            EXPECT_NE (canvas->findItem (c.ids[0])->getTransform(), placements[0]) << c.name;
            EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions().size(), steps + 1) << c.name;
            continue;
        }

        // A refused row needs every selected item to stay where it was, even those that would have
        // stayed on the canvas.
        for (int i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ (canvas->findItem (c.ids[i])->getTransform(), placements[i]) << c.name << ", item " << i;

        EXPECT_EQ (field.editor->getText(), shown) << c.name;
        EXPECT_EQ (shownTexts(), allShown) << c.name;
        EXPECT_EQ (FileLess::getUndoManager().getUndoDescriptions().size(), steps) << c.name;
    }

    // Every item that was typed into stands on the canvas.
    const auto canvasArea = juce::Rectangle<float> (92680.0f, 92680.0f);

    // All seven items are checked against the canvas square from 0 to 92680, including those
    // changed by the accepted rows.
    for (auto id : { sliceA, sliceB, sliceC, focalId, barId, leftId, rightId })
        EXPECT_TRUE (canvasArea.contains (canvas->findItem (id)->getTransformedOutline().getBounds())) << id;
}

// A picture written to disk becomes the guide, so that the guide can be selected alone and
// together with a slice.
TEST_F (PositionPanelTest, NamesAndKindsFollowTheSelection)
{
    auto* first = addPlacedFocal (centre, centre);
    auto* second = addPlacedFocal (centre + 400, centre);
    controller.setGuideImage (writePicture ("guide.png"));
    auto guideId = controller.getGuide()->getUid();

    struct Case { const char* what; Ids ids; const char* name; bool kindShown; const char* kind; bool editable; };

    // Only a single focal's name can be edited, and only by a single click. A slice shows its kind
    // but not an editable name, while the guide and any selection of several items show no kind.
    const Case cases[] = {
        { "two focals", { first->getUid(), second->getUid() }, "Multiple Items", false, "", false },
        { "one focal",  { first->getUid() }, "Focal 1", true, "focal", true },
        { "one slice",  { sliceB }, "B", true, "slice", false },
        { "the guide",  { guideId }, "Guide", false, "", false },
        { "a slice and the guide", { sliceA, guideId }, "Multiple Items", false, "", false },
    };

    for (const auto& c : cases)
    {
        select (c.ids);
        EXPECT_EQ (panel().getNameLabel().getText(), c.name) << c.what;
        EXPECT_EQ (panel().getKindLabel().isVisible(), c.kindShown) << c.what;

        if (c.kindShown)
        {
            EXPECT_EQ (panel().getKindLabel().getText(), c.kind) << c.what;
        }

        EXPECT_EQ (panel().getNameLabel().isEditableOnSingleClick(), c.editable) << c.what;
        EXPECT_FALSE (panel().getNameLabel().isEditableOnDoubleClick()) << c.what;
    }
}

// The name label opens its text editor on a single click, and Return commits the text.
TEST_F (PositionPanelTest, ASingleClickRenamesTheFocal)
{
    auto* focal = addPlacedFocal (centre, centre);
    select ({ focal->getUid() });

    mouse.click (panel().getNameLabel());
    auto* editor = panel().getNameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("Drum Riser", false);
    keyboard.pressReturn();
    // Handles any messages posted by the commit before the name and the undo step are checked.
    ToolkitTest::handleMessagesPostedSoFar();

    EXPECT_EQ (focal->getName(), "Drum Riser");
    EXPECT_EQ (lastUndoStep(), "Focal Name Changed");

    // Leaving the field keeps the edit as well.
    mouse.click (panel().getNameLabel());
    ASSERT_NE (panel().getNameLabel().getCurrentTextEditor(), nullptr);
    panel().getNameLabel().getCurrentTextEditor()->setText ("Catwalk", false);
    // Taking focus away from every component, with no Return, must commit the typed name too.
    juce::Component::unfocusAllComponents();
    ToolkitTest::handleMessagesPostedSoFar();
    EXPECT_EQ (focal->getName(), "Catwalk");
}

// The toggle starts on, because proportions are kept by default.
TEST_F (PositionPanelTest, TheToggleLinksSizeAndScaleAndShiftOnlyInvertsItsLook)
{
    auto* focal = addPlacedFocal (centre, centre);
    select ({ focal->getUid() });
    auto& toggle = panel().getProportionsToggle();
    ASSERT_TRUE (toggle.getToggleState());

    // The tools-changed broadcast makes the panel read the Shift state again. With Shift held, the
    // toggle looks off while the fields and the controller stay linked.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    controller.fireToolsChanged();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (panel().getSizeField().linked);
    EXPECT_TRUE (controller.keepProportions);

    // Clearing the modifiers again keeps Shift from leaking into the later steps.
    juce::ModifierKeys::currentModifiers = {};
    controller.fireToolsChanged();
    EXPECT_TRUE (toggle.getToggleState());

    // Only a real click changes the controller's flag and unlinks both the size and the scale
    // fields.
    mouse.click (toggle);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (controller.keepProportions);
    EXPECT_FALSE (panel().getSizeField().linked);
    EXPECT_FALSE (panel().getScaleField().linked);
}

// After B is moved to the stage centre, Reset must bring it back to its earlier X and Y as a
// single "Reset Slices" step.
TEST_F (PositionPanelTest, ResetPutsTheSelectedSlicesBackWhereArenaHasThem)
{
    select ({ sliceB });
    auto before = frameBounds();
    typePoint (panel().getTopLeftField(), "0", "0");
    ASSERT_NE (frameBounds(), before);

    ASSERT_TRUE (panel().getResetButton().isVisible());
    mouse.click (panel().getResetButton());

    EXPECT_EQ (lastUndoStep(), "Reset Slices");
    EXPECT_NEAR (frameBounds().getX(), before.getX(), 0.01f);
    EXPECT_NEAR (frameBounds().getY(), before.getY(), 0.01f);
}

// The inspector is 350 pixels wide, and each child's bounds are fixed in pixels within that 350 x
// 260 panel.
TEST_F (PositionPanelTest, LayoutAtTheInspectorsWidth)
{
    select ({ sliceA });
    ASSERT_EQ (panel().getBounds().getWidth(), 350);
    ASSERT_EQ (panel().getHeight(), 260);

    EXPECT_EQ (panel().getKindLabel().getBounds(), juce::Rectangle<int> (280, 25, 60, 30));
    EXPECT_EQ (panel().getNameLabel().getBounds(), juce::Rectangle<int> (10, 10, 270, 60));
    EXPECT_EQ (panel().getTitleLabel().getBounds(), juce::Rectangle<int> (10, 70, 100, 30));
    EXPECT_EQ (panel().getResetButton().getBounds(), juce::Rectangle<int> (320, 70, 20, 20));
    EXPECT_EQ (panel().getCentreField().getBounds(), juce::Rectangle<int> (10, 100, 330, 30));
    EXPECT_EQ (panel().getScaleField().getBounds(), juce::Rectangle<int> (10, 190, 330, 30));
    EXPECT_EQ (panel().getProportionsToggle().getBounds(), juce::Rectangle<int> (85, 175, 15, 30));
    EXPECT_EQ (panel().getRotationLabel().getBounds(), juce::Rectangle<int> (10, 220, 125, 30));
    EXPECT_EQ (panel().getRotationField().getBounds(), juce::Rectangle<int> (135, 220, 89, 30));
    EXPECT_EQ (panel().getTitleLabel().getText(), "Transform");
}

// With a 100 x 100 outline the size in units equals the scale in percent, so one typed scale gives
// four linked values of the same seven characters, such as "8888.88".
TEST_F (PositionPanelTest, WideValuesReadClearOfTheLinkToggleAndItsBracket)
{
    // A 100 x 100 focal scaled so that the size and the scale both show four
    // digits and two decimals in all four linked fields.
    auto* focal = addPlacedFocal (centre, centre, 100.0f, 100.0f);
    select ({ focal->getUid() });
    const auto toggle = panel().getProportionsToggle().getBounds().toFloat();
    const auto bracket = panel().getBracketBounds();

    for (auto* typed : { "1592.35", "8888.88" })
    {
        type (panel().getScaleField().getXComponent(), typed);
        ASSERT_NEAR (panel().getSizeField().getPoint().y, juce::String (typed).getFloatValue(), 0.02f);

        for (auto* point : { &panel().getSizeField(), &panel().getScaleField() })
        {
            for (auto* field : { &point->getXComponent(), &point->getYComponent() })
            {
                auto& editor = *field->editor;
                const auto what = point->getTitleLabel().getText() + " " + editor.getText();
                ASSERT_EQ (editor.getText().length(), 7) << what;

                // The painted text's bounds are taken in panel coordinates to compare them with
                // the toggle and the bracket.
                const auto text = panel().getLocalArea (&editor, editor.getTextBounds ({ 0, editor.getTotalNumChars() })
                                                                     .getBounds()).toFloat();
                EXPECT_FALSE (text.intersects (toggle)) << what;
                EXPECT_FALSE (text.intersects (bracket)) << what;
                EXPECT_TRUE (panel().getLocalArea (&editor, editor.getLocalBounds()).toFloat().contains (text))
                    << what << " reads whole in its field";
            }
        }
    }
}

// A top-left 1234567.5 left and 1234567 below the centre is too wide for the field, which shows it
// with six significant digits as "-1.23457e+06" and "1.23457e+06".
TEST_F (PositionPanelTest, LongNamesAndSevenDigitValuesReadWhole)
{
    // Its top-left 1234567.5 left of the stage centre and 1234567 below it.
    auto* focal = addPlacedFocal (centre - 1234567.5f, centre + 1234567.0f);
    select ({ focal->getUid() });

    struct Shown { NumberComponent& field; const char* text; };
    const Shown values[] = {
        { panel().getTopLeftField().getXComponent(), "-1.23457e+06" },
        { panel().getTopLeftField().getYComponent(), "1.23457e+06" },
    };

    for (const auto& shown : values)
    {
        auto& editor = *shown.field.editor;
        EXPECT_EQ (editor.getText(), shown.text);
        EXPECT_TRUE (ToolkitTest::drawsWhole (editor, shown.text));

        // With the keys: the value in full, as whole.
        editor.grabKeyboardFocus();
        EXPECT_TRUE (ToolkitTest::drawsWhole (editor, editor.getText()));
        juce::Component::unfocusAllComponents();
    }

    for (auto* name : { "Centre", "Downstage Left Projector", "Focal Focal Focal Centre", "Wide Wall Over The Main Stage" })
    {
        focal->setName (name);
        // setName is called on the focal directly, so the modelChanged broadcast is what makes the
        // panel read the new name.
        controller.broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
        ASSERT_EQ (panel().getNameLabel().getText(), name);
        EXPECT_TRUE (ToolkitTest::drawsWhole (panel().getNameLabel(), name));
    }
}
