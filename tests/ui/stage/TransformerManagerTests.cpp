/*
 * Exercises TransformerManager, which keeps the selection among stage items and drives its widget,
 * a frame with move, scale-handle and rotate draggers, to move, scale and rotate them. A fixture
 * puts items on a canvas in a desktop window, routes canvas presses through selectAt and the
 * widget's move drag, and wires the manager's snapping to a ToolController both ways. The
 * manager's drag, transform and end callbacks are logged as strings, so tests check the order of
 * events as well as the placed bounds. Some tests call the widget's handlers directly to make
 * exact steps.
 */
#include "ui/stage/TransformerManager.h"

#include "app/StageController.h"
#include "app/ToolController.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/stage/StageMouse.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Point = juce::Point<float>;
    using Items = juce::Array<TransformableComponent*>;
    using Type = TransformerManager::TransformType;

    // Tolerance for points and rectangles, in canvas units.
    constexpr float tolerance = 1.0e-3f;

    // A stage item: a rectangle that may be scaled and rotated, which counts
    // the clicks offered to it.
    struct TestItem : public TransformableComponent
    {
        // Sets the outline as a rectangle, which resets the placement, then the scalable and
        // rotatable flags that decide which handles the widget shows.
        explicit TestItem (juce::Rectangle<float> r, bool canScale = true, bool canRotate = true)
        {
            setRectangleOutline (r);
            scalable = canScale;
            rotatable = canRotate;
        }

        // Counts every offer of a click; returning takesClick says whether the click was taken,
        // and when it is not, the manager offers it on.
        bool clickThrough (const juce::MouseEvent&) override
        {
            ++clicks;
            return takesClick;
        }

        // Keeps the outline and replaces only the placement, so setOutline's fallbacks for bad
        // placements still apply.
        void place (juce::AffineTransform t, float rotation)
        {
            setOutline (getOutline(), { t, rotation });
        }

        int clicks = 0;
        bool takesClick = false;
    };

    // Stands in for the stage canvas: presses that miss the widget's draggers
    // select and start a move, as on the stage.
    struct TestCanvas : public juce::Component
    {
        explicit TestCanvas (TransformerManager& m) : manager (m) {}

        bool hasSelection() const { return ! manager.getSelectedItems().isEmpty(); }

        // Selection comes first so a press on an unselected item selects and moves it in one
        // gesture; a press on nothing clears the selection and starts no move.
        void mouseDown (const juce::MouseEvent& e) override
        {
            manager.selectAt (items, e);

            if (hasSelection())
                manager.widget.startMoveDrag (e);
        }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (hasSelection())
                manager.widget.continueMoveDrag (e);
        }

        void mouseUp (const juce::MouseEvent& e) override
        {
            // A plain click has no drag to end, so no "ended" is logged for it.
            if (hasSelection() && e.mouseWasDraggedSinceMouseDown())
                manager.widget.endMoveDrag (e);
        }

        TransformerManager& manager;
        Items items;
    };

    void expectNear (Point actual, Point expected, const juce::String& what = {})
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR (actual.y, expected.y, tolerance) << what;
    }

    void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float within = tolerance)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), within);
        EXPECT_NEAR (actual.getY(), expected.getY(), within);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), within);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), within);
    }

    // The manager is passed here too: it is itself a TransformableComponent whose outline and
    // placement make the frame.
    juce::Rectangle<float> placedBounds (const TransformableComponent& item)
    {
        return item.getTransformedOutline().getBounds();
    }

    void setModifiers (juce::ModifierKeys mods)
    {
        // Writes the global modifier state the manager reads during its steps, which is why SetUp
        // and TearDown reset it.
        juce::ModifierKeys::currentModifiers = mods;
    }

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
}

//==============================================================================
// A window with a canvas holding a few items and the manager's widget on top;
// the magnet of a real tool part is wired to the manager the way the stage
// canvas wires it, so Ctrl and the nudges go through the same round trip.
class TransformerManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setModifiers ({});
        X11ErrorTolerance::install();

        canvas.setBounds (0, 0, 1000, 800);
        // The stage centre the snap targets report, here the canvas centre (500, 400).
        manager.setStageCentre (canvas.getLocalBounds().getCentre());
        window.setBounds (0, 0, 1000, 800);
        window.addAndMakeVisible (canvas);
        window.setVisible (true);
        // On the desktop the window gets mouse and key events through its peer.
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);

        // The two callbacks form the round trip: a snapping change in the manager sets the tools,
        // and a change in the tools feeds snapping and keep-proportions back to the manager.
        manager.onSnappingChanged = [this] (bool v) { tools.setSnapping (v); };
        tools.toolsCallback = [this]
        {
            manager.setSnapping (tools.isSnapping());
            manager.setKeepProportions (tools.isKeepProportions());
        };

        manager.onDragStarted = [this] { log.add ("started"); };
        // The type is logged as a number; the tests below see 0 for a move and 1 for a scale.
        manager.onTransforming = [this] (Type t) { log.add ("transforming " + juce::String ((int) t)); };
        manager.onTransformEnded = [this] { log.add ("ended"); };

        // Every test starts with the magnet off and the message loop run once so the window is up.
        setMagnet (false);
        pump();
    }

    void TearDown() override
    {
        setModifiers ({});
        window.removeFromDesktop();
    }

    TestItem& addItem (juce::Rectangle<float> r, bool canScale = true, bool canRotate = true)
    {
        auto* item = ownedItems.add (new TestItem (r, canScale, canRotate));
        canvas.addAndMakeVisible (item);
        // The canvas list keeps the order of adding and is what selectAt searches.
        canvas.items.add (item);

        // The widget stays in front of the items, as on the stage.
        canvas.addChildComponent (manager.widget);
        // The widget covers the whole canvas so its draggers can be reached anywhere on it.
        manager.widget.setBounds (canvas.getLocalBounds());
        return *item;
    }

    void setMagnet (bool on)
    {
        tools.snapping = on;
        // Sets the tool's flag and fires its change, which reaches the manager through
        // toolsCallback.
        tools.fireToolsChanged();
    }

    void select (Items selection)
    {
        // The whole canvas list goes along, so the manager knows every item and not only the
        // chosen ones.
        manager.setSelection (canvas.items, selection);
    }

    static void pump (int ms = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // A press event on the canvas, for picking without going through the window.
    juce::MouseEvent pressEventAt (Point p, juce::ModifierKeys mods = {})
    {
        auto now = juce::Time::getCurrentTime();
        // Left button down, the canvas as both event and originating component, one click; lets
        // selectAt and the widget's drags run without the window.
        return { juce::Desktop::getInstance().getMainMouseSource(), p,
                 mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &canvas, &canvas, now, p, now, 1, false };
    }

    juce::Component window;
    TransformerManager manager;
    TestCanvas canvas { manager };
    juce::OwnedArray<TestItem> ownedItems;
    ToolController tools;
    juce::StringArray log;
    StageTest::Mouse mouse { window };
};

//==============================================================================
TEST_F (TransformerManagerTest, PicksTheItemInFrontWhateverTheListOrder)
{
    auto& back = addItem ({ 100, 100, 200, 200 });
    auto& front = addItem ({ 150, 150, 200, 200 });

    canvas.items = { &front, &back };
    manager.selectAt (canvas.items, pressEventAt ({ 200, 200 }));
    // Both items lie under (200, 200); front was added later and sits above back, so it wins
    // whatever the list order.
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &front }));

    canvas.items = { &back, &front };
    manager.selectAt (canvas.items, pressEventAt ({ 200, 200 }));
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &front }));

    // Bringing back to the front reverses the choice, and only the picked item keeps its selected
    // flag.
    back.toFront (false);
    manager.selectAt (canvas.items, pressEventAt ({ 200, 200 }));
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &back }));
    EXPECT_TRUE (back.isSelected());
    EXPECT_FALSE (front.isSelected());

    // Hidden items are never picked.
    back.setVisible (false);
    // (120, 120) lies on back only, and back is hidden, so nothing is picked and the selection
    // empties.
    manager.selectAt (canvas.items, pressEventAt ({ 120, 120 }));
    EXPECT_TRUE (manager.getSelectedItems().isEmpty());
}

TEST_F (TransformerManagerTest, ShiftTogglesAndAPressOnNothingClears)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });

    manager.selectAt (canvas.items, pressEventAt ({ 150, 150 }));
    manager.selectAt (canvas.items, pressEventAt ({ 350, 150 }, shift));
    // Shift adds b rather than replacing a.
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &a, &b }));
    EXPECT_TRUE (a.isSelected() && b.isSelected());

    // Membership comes from the selection list, not from the item's flag,
    // which a twin link may have set.
    a.setSelected (false);
    manager.selectAt (canvas.items, pressEventAt ({ 150, 150 }, shift));
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &b }));

    manager.selectAt (canvas.items, pressEventAt ({ 350, 150 }, shift));
    // Removing the last member empties the selection and hides the widget.
    EXPECT_TRUE (manager.getSelectedItems().isEmpty());
    EXPECT_FALSE (b.isSelected());
    EXPECT_FALSE (manager.widget.isVisible());

    manager.selectAt (canvas.items, pressEventAt ({ 150, 150 }));
    EXPECT_TRUE (manager.widget.isVisible());

    manager.selectAt (canvas.items, pressEventAt ({ 700, 700 }));
    EXPECT_TRUE (manager.getSelectedItems().isEmpty());
    // A press on empty canvas clears the selection, and the manager's list of all items is empty
    // too.
    EXPECT_TRUE (manager.getAllItems().isEmpty());
    EXPECT_FALSE (a.isSelected());
    EXPECT_FALSE (manager.widget.isVisible());
}

TEST_F (TransformerManagerTest, APressOnTheCanvasSelectsThroughTheWindow)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    addItem ({ 300, 100, 100, 100 });

    mouse.press ({ 150, 150 });
    mouse.release ({ 150, 150 });
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &a }));
    // Through the window the press also hands the manager the canvas list.
    EXPECT_EQ (manager.getAllItems(), canvas.items);

    mouse.press ({ 700, 700 });
    mouse.release ({ 700, 700 });
    EXPECT_TRUE (manager.getSelectedItems().isEmpty());
}

TEST_F (TransformerManagerTest, RubberBandSelectsCrossedAndEnclosedItems)
{
    auto& big = addItem ({ 100, 100, 400, 400 });
    auto& small = addItem ({ 600, 100, 50, 50 });
    auto& hidden = addItem ({ 600, 300, 50, 50 });
    hidden.setVisible (false);

    struct Case { juce::Rectangle<int> band; Items expected; };
    const Case cases[] = {
        { { 450, 50, 300, 400 }, { &big, &small } },   // crosses big's right edge, encloses small
        { { 590, 90, 70, 70 }, { &small } },           // encloses small
        { { 200, 200, 50, 50 }, {} },                  // wholly inside big
        { { 590, 290, 100, 100 }, {} },                // only the hidden one
    };

    for (auto& c : cases)
    {
        // Each band replaces the previous selection, as the empty results after a non-empty one
        // show.
        manager.selectInRectangle (canvas.items, c.band);
        EXPECT_EQ (manager.getSelectedItems(), c.expected) << c.band.toString();
    }
}

TEST_F (TransformerManagerTest, FrameFollowsOneItemExactlyAndSeveralAxisAligned)
{
    auto& a = addItem ({ 0, 0, 100, 50 });
    auto& b = addItem ({ 400, 400, 100, 100 });
    auto placement = juce::AffineTransform::rotation (0.5f, 50, 25).translated (200, 100);
    a.place (placement, 0.5f);

    select ({ &a });
    // With one item the frame is the item's own outline, (0, 0, 100, 50), under the item's
    // placement and rotation.
    EXPECT_EQ (manager.getTransform(), placement);
    EXPECT_FLOAT_EQ (manager.getRotation(), 0.5f);
    EXPECT_EQ (manager.widget.getFrame(), juce::Rectangle<float> (0, 0, 100, 50));
    EXPECT_EQ (manager.widget.getFrameTransform(), placement);

    select ({ &a, &b });
    // With several the frame is axis-aligned and unturned, spanning the union of the placed
    // bounds.
    EXPECT_TRUE (manager.getTransform().isIdentity());
    EXPECT_EQ (manager.getRotation(), 0.0f);
    auto expected = placedBounds (a).getUnion (placedBounds (b));
    expectNear (placedBounds (manager), expected);

    // The selection comes to the front, then the widget.
    EXPECT_EQ (canvas.getIndexOfChildComponent (&manager.widget), canvas.getNumChildComponents() - 1);
    EXPECT_EQ (canvas.getIndexOfChildComponent (&b), canvas.getNumChildComponents() - 2);
}

//==============================================================================
TEST_F (TransformerManagerTest, DraggingMovesOneItemInItsOwnAxes)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    juce::Array<Transform> told;
    a.onTransformChanged = [&told] (Transform t) { told.add (t); };

    mouse.drag ({ 150, 150 }, { 180, 170 });
    expectNear (placedBounds (a), { 130, 120, 100, 100 });
    // The drag logs its start, three move steps and its end, in that order.
    EXPECT_EQ (log.joinIntoString (","), "started,transforming 0,transforming 0,transforming 0,ended");
    ASSERT_FALSE (told.isEmpty());
    // The last reported placement carries the whole offset of (30, 20).
    expectNear (Point (told.getLast().transform.getTranslationX(), told.getLast().transform.getTranslationY()), { 30, 20 });

    // Turned by 90 degrees: the mouse still carries the item across the canvas.
    a.place (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 150, 150), juce::MathConstants<float>::halfPi);
    select ({ &a });
    auto before = a.getCentre();
    mouse.drag ({ 150, 150 }, { 190, 160 });
    // Though the item is turned a quarter, its centre follows the mouse's (40, 10) in canvas axes
    // and the turn is kept.
    expectNear (a.getCentre(), before + Point (40, 10));
    EXPECT_FLOAT_EQ (a.getRotation(), juce::MathConstants<float>::halfPi);
}

TEST_F (TransformerManagerTest, DraggingSeveralItemsMovesThemAllAndRefitsTheFrame)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 300, 50, 50 });
    select ({ &a, &b });

    mouse.drag ({ 150, 150 }, { 160, 130 });
    // Both items move by the same (10, -20); the frame is refitted to span 110 to 360 and 80 to
    // 330.
    expectNear (placedBounds (a), { 110, 80, 100, 100 });
    expectNear (placedBounds (b), { 310, 280, 50, 50 });
    expectNear (placedBounds (manager), { 110, 80, 250, 250 });
}

TEST (TransformerManagerDirections, ShiftRestrictsAMoveToEightDirections)
{
    struct Case { juce::Point<int> offset, expected; };
    // Offsets go to the nearest horizontal, vertical or diagonal: (-4, 12) lies 18.4 degrees off
    // vertical and stays vertical, while (-5, 12) at 22.6 degrees passes the 22.5 degree midpoint
    // and becomes the diagonal (-9, 9). A diagonal result may be a unit shorter per axis than the
    // offset, as (7, -7) gives (6, -6); zero stays zero.
    const Case cases[] = {
        { { 10, -3 }, { 10, 0 } },  { { 7, -7 }, { 6, -6 } },   { { 3, 1 }, { 3, 0 } },
        { { -10, 0 }, { -10, 0 } }, { { 0, 10 }, { 0, 10 } },  { { 0, -10 }, { 0, -10 } },
        { { -4, 12 }, { 0, 12 } },  { { -5, 12 }, { -9, 9 } },  { { -20, -19 }, { -19, -19 } }, { { 0, 0 }, { 0, 0 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (TransformerManager::restrictToEightDirections (c.offset), c.expected) << c.offset.toString();
}

TEST_F (TransformerManagerTest, ShiftDragMovesAlongTheNearestDirection)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    mouse.drag ({ 150, 150 }, { 160, 147 }, shift);
    // The offset (10, -3) is restricted to (10, 0), so the item moves only along x.
    expectNear (placedBounds (a), { 110, 100, 100, 100 });
}

//==============================================================================
TEST_F (TransformerManagerTest, SnapsTheGrabbedPointOntoOtherItems)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    addItem ({ 400, 100, 100, 100 });
    setMagnet (true);

    // The centre is grabbed; it lands 5 left of and 3 below the other item's
    // left edge and centre line, and is pulled onto them.
    mouse.press ({ 150, 150 });
    mouse.dragTo ({ 250, 150 });
    mouse.dragTo ({ 395, 153 });
    // The guides are the other item's left edge at x = 400 and its centre line at y = 150, both
    // met by the grabbed centre.
    EXPECT_EQ (manager.getXGuides(), juce::Array<float> ({ 400.0f }));
    EXPECT_EQ (manager.getYGuides(), juce::Array<float> ({ 150.0f }));
    mouse.release ({ 395, 153 });

    // The centre is pulled from (395, 153) to (400, 150), so the 100 square spans 350 to 450
    // across.
    expectNear (placedBounds (a), { 350, 100, 100, 100 });
    // Snapping during the drag leaves the tool's magnet flag on.
    EXPECT_TRUE (tools.snapping);
}

TEST_F (TransformerManagerTest, SnapCorrectionIsTurnedIntoAnItemsOwnAxes)
{
    // A 50 x 50 outline shown twice as large and turned by 90 degrees,
    // centred at (150, 150).
    auto& a = addItem ({ 0, 0, 50, 50 });
    addItem ({ 400, 100, 100, 100 });
    auto quarter = juce::MathConstants<float>::halfPi;
    // Scaled by 2, turned about (50, 50) and moved by 100: the outline's centre (25, 25) goes to
    // (50, 50), stays there under the turn and ends at (150, 150).
    a.place (juce::AffineTransform::scale (2.0f).rotated (quarter, 50, 50).translated (100, 100), quarter);
    expectNear (a.getCentre(), { 150, 150 });
    setMagnet (true);

    mouse.drag ({ 150, 150 }, { 396, 148 });
    // The canvas correction of (4, 2) has to pass through the item's scale and turn to land the
    // centre on (400, 150); the rotation is untouched.
    expectNear (a.getCentre(), { 400, 150 });
    EXPECT_FLOAT_EQ (a.getRotation(), quarter);
}

TEST_F (TransformerManagerTest, CtrlInvertsTheMagnetForTheDragOnly)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    addItem ({ 400, 100, 100, 100 });
    setMagnet (true);

    mouse.press ({ 150, 150 }, ctrl);
    mouse.dragTo ({ 250, 150 });
    mouse.dragTo ({ 395, 153 });
    // Ctrl turns the manager's snapping off for this drag alone, so no guides appear.
    EXPECT_FALSE (manager.isSnapping());
    EXPECT_TRUE (manager.getXGuides().isEmpty());
    EXPECT_TRUE (manager.getYGuides().isEmpty());
    mouse.release ({ 395, 153 });

    // Unsnapped, the item moves the full (245, 3).
    expectNear (placedBounds (a), { 345, 103, 100, 100 });
    EXPECT_TRUE (tools.snapping) << "the magnet setting itself is unchanged";

    // With the magnet off, Ctrl snaps.
    setMagnet (false);
    // With the magnet off Ctrl turns snapping on: the centre, carried from (395, 153) to (401,
    // 153), is pulled to (400, 150).
    mouse.drag ({ 395, 153 }, { 401, 153 }, ctrl);
    expectNear (placedBounds (a), { 350, 100, 100, 100 });
    EXPECT_FALSE (tools.snapping);
}

//==============================================================================
TEST_F (TransformerManagerTest, ScalesWithAndWithoutKeepingProportions)
{
    // Handle 8 (bottom right) of a 200 x 100 frame dragged 120 to the right.
    struct Case { bool keep; juce::ModifierKeys mods; juce::Rectangle<float> expected; };
    // k is the ratio of the distances from the fixed opposite corner (100, 100) to the dragged
    // point (420, 200) and to the handle (300, 200): 335.3 over 223.6, about 1.5.
    auto k = std::hypot (320.0f, 100.0f) / std::hypot (200.0f, 100.0f);
    const Case cases[] = {
        { false, {}, { 100, 100, 320, 100 } },
        { false, alt, { -20, 100, 440, 100 } },                       // about the centre
        { true, {}, { 100, 100, 200 * k, 100 * k } },
    };

    for (auto& c : cases)
    {
        // A fresh item each pass; select replaces the previous selection.
        auto& a = addItem ({ 100, 100, 200, 100 });
        manager.setKeepProportions (c.keep);
        select ({ &a });
        log.clear();

        mouse.drag ({ 300, 200 }, { 420, 200 }, c.mods);
        expectNear (placedBounds (a), c.expected, 0.01f);
        expectNear (placedBounds (manager), c.expected, 0.01f);
        EXPECT_EQ (log.joinIntoString (","), "started,transforming 1,transforming 1,transforming 1,ended");
    }
}

TEST_F (TransformerManagerTest, ACornerDraggedPastTheOppositeOneIsIgnored)
{
    auto& a = addItem ({ 100, 100, 200, 100 });
    manager.setKeepProportions (false);
    select ({ &a });
    log.clear();

    mouse.press ({ 300, 200 });
    // Handle 8 at x = 40, left of the fixed left edge at 100, would turn the frame inside out, so
    // the step is dropped and only start and end are logged.
    mouse.dragTo ({ 40, 200 });
    mouse.release ({ 40, 200 });
    expectNear (placedBounds (a), { 100, 100, 200, 100 });
    expectNear (placedBounds (manager), { 100, 100, 200, 100 });
    EXPECT_EQ (log.joinIntoString (","), "started,ended");
}

TEST_F (TransformerManagerTest, ASnapThatWouldTurnTheFrameInsideOutLeavesTheStepOut)
{
    auto& a = addItem ({ 100, 100, 200, 100 });
    addItem ({ 85, 400, 10, 10 });
    tools.setKeepProportions (false);
    setMagnet (true);
    select ({ &a });

    // Handle 8 dragged left: first to x = 250, then to x = 105, where the
    // other item's edge at x = 95 would pull it past the opposite side.
    auto left = juce::MathConstants<float>::halfPi;
    // The press is on handle 8's point, the frame's bottom right at (300, 200).
    manager.widget.startMoveDrag (pressEventAt ({ 300, 200 }));
    // Moved 50 in the test's left direction, the right edge goes from 300 to 250.
    manager.widget.onScale (8, left, 50);
    expectNear (placedBounds (a), { 100, 100, 150, 100 }, 0.01f);

    // The ignored step leaves the item as the earlier step set it, 150 wide.
    manager.widget.onScale (8, left, 195);
    expectNear (placedBounds (a), { 100, 100, 150, 100 }, 0.01f);
    EXPECT_EQ (manager.getTransform(), a.getTransform()) << "the frame stays with the item";

    manager.widget.onDragEnded();
    // Ending the drag refits the frame to the item as it stands.
    expectNear (placedBounds (manager), { 100, 100, 150, 100 }, 0.01f);
}

TEST_F (TransformerManagerTest, ScalingOneTurnedItemKeepsItsTurn)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto quarter = juce::MathConstants<float>::halfPi;
    a.place (juce::AffineTransform::rotation (quarter, 150, 150), quarter);
    manager.setKeepProportions (false);
    select ({ &a });

    // Turned by 90 degrees, the item's handle 5 (its right middle) lies at the
    // bottom middle of the canvas frame; dragging it down by 50 widens the item.
    expectNear (manager.widget.getHandlePoints()[5], { 150, 200 });
    auto grab = manager.widget.getHandleDragger (5).getBounds().getCentre().toFloat();
    mouse.drag (grab, grab + Point (0, 50));

    // The item grows 50 along its own x axis, which shows as 150 high on the canvas; the top stays
    // at 100 because the opposite side is fixed.
    expectNear (placedBounds (a), { 100, 100, 100, 150 });
    EXPECT_FLOAT_EQ (a.getRotation(), quarter);
    // Unturned, the outline is 150 by 100.
    expectNear (a.getUnrotatedOutline().getBounds().withZeroOrigin(), { 0, 0, 150, 100 });
}

TEST_F (TransformerManagerTest, ScalingSeveralItemsScalesTheirLayout)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });
    manager.setKeepProportions (false);
    select ({ &a, &b });

    // The frame's bottom right at (400, 200) goes to 500: its width 300 becomes 400 about the left
    // edge at 100, a factor of 4/3. a keeps x = 100 and is 133.333 wide; b's left goes from 300 to
    // 100 + 200 * 4/3 = 366.667.
    mouse.drag ({ 400, 200 }, { 500, 200 });
    expectNear (placedBounds (a), { 100, 100, 133.333f, 100 }, 0.01f);
    expectNear (placedBounds (b), { 366.667f, 100, 133.333f, 100 }, 0.01f);
    expectNear (placedBounds (manager), { 100, 100, 400, 100 }, 0.01f);
}

//==============================================================================
TEST (TransformerManagerRotation, ShiftRoundsToFifteenDegreeSteps)
{
    struct Case { float angle, expected; };
    // A step is 15 degrees, 0.2617994 radians. 0.2 is 0.76 steps and rounds to one, 0.1 is 0.38
    // and rounds to none; 0.1308997 is half a step and rounds up; 3.1 is 11.8 steps and rounds to
    // 12, which is pi.
    const Case cases[] = { { 0.2f, 0.2617994f }, { 0.1f, 0.0f }, { -0.2f, -0.2617994f },
                           { 0.8f, 0.7853982f }, { 0.1308997f, 0.2617994f }, { 3.1f, 3.1415928f } };

    for (auto& c : cases)
        EXPECT_NEAR (TransformerManager::roundToRotationStep (c.angle), c.expected, 1.0e-6f) << c.angle;
}

TEST_F (TransformerManagerTest, RotatingOneItemSetsItsRotation)
{
    auto& a = addItem ({ 150, 150, 100, 100 });
    select ({ &a });

    // The rotate handle sits 37.5 units above the top middle; dragged round to
    // the right of the centre it turns the item by a quarter.
    auto handle = manager.widget.getHandlePoints()[TransformerWidget::rotateHandle];
    // The top at 150, less 37.5, is 112.5.
    expectNear (handle, { 200, 112.5f });
    auto grab = manager.widget.getRotateDragger().getBounds().getCentre().toFloat();
    // From about (200, 112.5) the grab ends near (288, 200.5), to the right of the centre (200,
    // 200): a quarter turn from straight above.
    mouse.drag (grab, grab + Point (88, 88));
    EXPECT_NEAR (a.getRotation(), juce::MathConstants<float>::halfPi, 1.0e-5f);
    // The item turns about its centre, which stays.
    expectNear (a.getCentre(), { 200, 200 });
    EXPECT_NEAR (manager.getRotation(), a.getRotation(), 1.0e-6f);

    // The angle is absolute: from 0.5, the handle at 0.8 leaves 0.8.
    a.place (juce::AffineTransform::rotation (0.5f, 200, 200), 0.5f);
    select ({ &a });
    manager.widget.onDragStarted();
    // onRotate takes the angle the handle points at, not a change from the start.
    manager.widget.onRotate (0.8f);
    manager.widget.onDragEnded();
    EXPECT_FLOAT_EQ (a.getRotation(), 0.8f);
    EXPECT_LT (a.getCentre().getDistanceFrom ({ 200, 200 }), 1.0f);

    // Shift is read when onRotate runs, so setting the global modifiers is enough.
    setModifiers (shift);
    manager.widget.onRotate (0.2f);
    EXPECT_NEAR (a.getRotation(), 0.2617994f, 1.0e-6f);
    manager.widget.onRotate (0.1f);
    EXPECT_NEAR (a.getRotation(), 0.0f, 1.0e-6f);
}

TEST_F (TransformerManagerTest, RotatingSeveralItemsTurnsThemAboutTheFrameCentre)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });
    select ({ &a, &b });

    manager.widget.onDragStarted();
    // During the gesture the frame itself is turned by 0.3.
    manager.widget.onRotate (0.3f);
    EXPECT_FLOAT_EQ (manager.getRotation(), 0.3f);
    manager.widget.onDragEnded();

    auto turn = juce::AffineTransform::rotation (0.3f, 250, 150);
    EXPECT_FLOAT_EQ (a.getRotation(), 0.3f);
    EXPECT_FLOAT_EQ (b.getRotation(), 0.3f);
    // Each item's centre turns about the frame centre (250, 150), the midpoint of the span 100 to
    // 400.
    expectNear (placedBounds (a).getCentre(), Point (150, 150).transformedBy (turn));
    expectNear (placedBounds (b).getCentre(), Point (350, 150).transformedBy (turn));

    // Afterwards the frame is axis-aligned around both again.
    EXPECT_EQ (manager.getRotation(), 0.0f);
    EXPECT_TRUE (manager.getTransform().isIdentity());
    // The refitted frame matches the turned union within 0.5.
    expectNear (placedBounds (manager), placedBounds (a).getUnion (placedBounds (b)), 0.5f);
}

//==============================================================================
TEST_F (TransformerManagerTest, ALockedMemberStopsEveryGesture)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });
    b.setLocked (true);
    select ({ &a, &b });

    // One locked member locks the whole selection: the widget shows, but none of its draggers.
    EXPECT_TRUE (manager.isSelectionLocked());
    EXPECT_TRUE (manager.widget.isVisible());
    EXPECT_FALSE (manager.widget.getMoveDragger().isVisible());
    EXPECT_FALSE (manager.widget.getRotateDragger().isVisible());
    EXPECT_FALSE (manager.widget.getHandleDragger (8).isVisible());

    log.clear();
    // Every route is tried: the widget's callbacks, an arrow key and the three setters.
    manager.widget.onMove ({ 10, 10 });
    manager.widget.onScale (8, 0.0f, 40);
    manager.widget.onRotate (0.5f);
    manager.widget.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    manager.setPosition ({ 0, 0 });
    manager.setScale ({ 2, 2 });
    manager.setRotation (1.0f);

    // A press on the locked item itself selects it alone and tries to move it.
    mouse.drag ({ 350, 150 }, { 400, 200 });
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &b }));

    expectNear (placedBounds (a), { 100, 100, 100, 100 });
    expectNear (placedBounds (b), { 300, 100, 100, 100 });
    EXPECT_EQ (a.getRotation(), 0.0f);
    // None of these reached a transform callback.
    EXPECT_FALSE (log.contains ("transforming 0") || log.contains ("transforming 1") || log.contains ("transforming 2"));
}

TEST_F (TransformerManagerTest, ItemsThatCannotScaleOrRotateHideThoseHandles)
{
    auto& a = addItem ({ 100, 100, 100, 100 }, true, true);
    auto& b = addItem ({ 300, 100, 100, 100 }, false, true);
    auto& c = addItem ({ 500, 100, 100, 100 }, true, false);

    struct Case { Items selection; bool scale, rotate; };
    // Scale handles show only when every selected item can scale and the rotate dragger only when
    // every one can rotate; the move dragger shows in each case.
    const Case cases[] = { { { &a }, true, true }, { { &a, &b }, false, true },
                           { { &a, &c }, true, false }, { { &b, &c }, false, false } };

    for (auto& s : cases)
    {
        select (s.selection);
        EXPECT_TRUE (manager.widget.getMoveDragger().isVisible());
        EXPECT_EQ (manager.widget.getHandleDragger (0).isVisible(), s.scale);
        EXPECT_EQ (manager.widget.getRotateDragger().isVisible(), s.rotate);
    }
}

//==============================================================================
TEST_F (TransformerManagerTest, ArrowKeysNudgeWithoutSnappingAndCommit)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    addItem ({ 215, 100, 100, 100 });
    setMagnet (true);

    // A field beside the canvas has the keys, as the inspector's may.
    juce::TextEditor field;
    window.addAndMakeVisible (field);
    field.setBounds (700, 0, 100, 24);
    window.toFront (true);
    // Focus is asked for again inside the pump until the field holds it.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { if (! field.hasKeyboardFocus (false)) field.grabKeyboardFocus();
                                               return field.hasKeyboardFocus (false); }));

    select ({ &a });
    // Waits until the widget shows; showing it must not pull the focus away.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return manager.widget.isShowing(); }));
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "a selection made elsewhere leaves the focus there";

    // Worked on, the selection takes the arrow keys.
    mouse.press ({ 150, 150 });
    mouse.release ({ 150, 150 });
    ASSERT_TRUE (manager.widget.hasKeyboardFocus (false)) << "the selection takes the arrow keys";

    auto* peer = window.getPeer();
    log.clear();
    // The keys go through the window's peer as real presses, and each must be consumed.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));

    // 5 from the other item's edge, but a nudge is exact.
    expectNear (placedBounds (a), { 110, 101, 100, 100 });
    // Each nudge is its own step and commit: a move, then "ended".
    EXPECT_EQ (log.joinIntoString (","), "transforming 0,ended,transforming 0,ended");
    EXPECT_TRUE (tools.snapping);
    // The nudges change neither the tool's snapping nor the manager's.
    EXPECT_TRUE (manager.isSnapping());
}

TEST_F (TransformerManagerTest, AClickIsOfferedToTheSelectionFirstThenToEveryItem)
{
    auto& a = addItem ({ 100, 100, 200, 200 });
    auto& b = addItem ({ 150, 150, 50, 50 });
    select ({ &a });

    // Not taken by the selection, the click goes to every item from the last.
    mouse.press ({ 160, 160 });
    mouse.release ({ 160, 160 });
    // The press was offered to a as the selection, then to b and a as canvas items from the last:
    // a twice, b once.
    EXPECT_EQ (a.clicks, 2);
    EXPECT_EQ (b.clicks, 1);
    // The press started a move drag; without a drag there is no "ended".
    EXPECT_EQ (log.joinIntoString (","), "started");

    a.takesClick = true;
    mouse.press ({ 160, 160 });
    mouse.release ({ 160, 160 });
    // Taken at the first offer, the click goes no further: a gets one more, b none.
    EXPECT_EQ (a.clicks, 3);
    EXPECT_EQ (b.clicks, 1);
}

// The focals of a Look not shown stay on the stage as hidden items: a click
// on the frame that reached one would select or edit what cannot be seen.
TEST_F (TransformerManagerTest, AClickIsNotOfferedToHiddenItems)
{
    auto& a = addItem ({ 100, 100, 200, 200 });
    auto& hidden = addItem ({ 150, 150, 50, 50 });
    hidden.takesClick = true;
    hidden.setVisible (false);
    select ({ &a });

    mouse.press ({ 160, 160 });
    mouse.release ({ 160, 160 });
    // The hidden item is skipped though it would take the click, and a still gets both offers.
    EXPECT_EQ (hidden.clicks, 0);
    EXPECT_EQ (a.clicks, 2);
}

//==============================================================================
TEST_F (TransformerManagerTest, SetPositionPutsTheTopLeftOnThePoint)
{
    auto& a = addItem ({ 100, 100, 100, 50 });
    auto& b = addItem ({ 300, 300, 50, 50 });
    a.place (juce::AffineTransform::rotation (0.4f, 150, 125), 0.4f);

    select ({ &a });
    log.clear();
    // The top-left of the turned item's placed bounds goes to the point, fractions included, even
    // near 46340.
    manager.setPosition ({ 46340.5f, 46000.25f });
    EXPECT_NEAR (placedBounds (a).getX(), 46340.5f, 0.01f);
    EXPECT_NEAR (placedBounds (a).getY(), 46000.25f, 0.01f);
    // One step and one commit per call.
    EXPECT_EQ (log.joinIntoString (","), "transforming 0,ended");

    select ({ &a, &b });
    manager.setPosition ({ 10, 20 });
    // With several items the union's top-left goes to the point, and the frame's with it.
    expectNear (placedBounds (a).getUnion (placedBounds (b)).getTopLeft(), { 10, 20 });
    expectNear (placedBounds (manager).getTopLeft(), { 10, 20 });
}

TEST_F (TransformerManagerTest, SetScaleIsAbsoluteForOneItemAndRelativeForSeveral)
{
    auto& a = addItem ({ 100, 100, 100, 50 });
    auto& b = addItem ({ 300, 100, 100, 50 });
    a.place (juce::AffineTransform::rotation (0.4f, 150, 125), 0.4f);

    select ({ &a });
    manager.setScale ({ 2, 3 });
    manager.setScale ({ 2, 3 });
    // Setting (2, 3) twice gives the same size: for one item the factors are the item's size, not
    // a change, and centre and turn are kept.
    expectNear (a.getUnrotatedOutline().getBounds().withZeroOrigin(), { 0, 0, 200, 150 }, 0.01f);
    expectNear (a.getCentre(), { 150, 125 });
    EXPECT_FLOAT_EQ (a.getRotation(), 0.4f);

    a.place ({}, 0.0f);
    select ({ &a, &b });
    manager.setScale ({ 2, 2 });
    manager.setScale ({ 2, 2 });
    // For several each call multiplies: two calls of 2 scale the layout by 4 about the frame
    // centre (250, 125), so x 100 to 400 becomes -350 to 850 and y 100 to 150 becomes 25 to 225.
    expectNear (placedBounds (manager), { -350, 25, 1200, 200 }, 0.01f);
    // b's 300 to 400 becomes 450 to 850.
    expectNear (placedBounds (b), { 450, 25, 400, 200 }, 0.01f);
}

TEST_F (TransformerManagerTest, TinyOrMissingScalesChangeNothingButStillReport)
{
    auto& a = addItem ({ 100, 100, 100, 50 });
    select ({ &a });

    // Factors too small, negative or NaN are each dropped, yet each call still reports a scale
    // step and an end.
    for (auto s : { Point (0.0005f, 1), Point (1, 0.001f), Point (-2, 2), Point (std::nanf (""), 1) })
    {
        log.clear();
        manager.setScale (s);
        expectNear (placedBounds (a), { 100, 100, 100, 50 });
        EXPECT_EQ (log.joinIntoString (","), "transforming 1,ended") << s.toString();
    }
}

TEST_F (TransformerManagerTest, SetRotationIsAbsoluteForOneItemAndRelativeForSeveral)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });

    select ({ &a });
    manager.setRotation (0.5f);
    // Repeated, the single item stays at 0.5 and has turned about its centre.
    manager.setRotation (0.5f);
    EXPECT_FLOAT_EQ (a.getRotation(), 0.5f);
    expectNear (a.getCentre(), { 150, 150 });

    select ({ &a, &b });
    manager.setRotation (0.25f);
    manager.setRotation (0.25f);
    // For several each call adds 0.25: a from 0.5 to 1.0, b from 0 to 0.5; afterwards the frame is
    // unturned.
    EXPECT_FLOAT_EQ (a.getRotation(), 1.0f);
    EXPECT_FLOAT_EQ (b.getRotation(), 0.5f);
    EXPECT_EQ (manager.getRotation(), 0.0f);
}

//==============================================================================
TEST_F (TransformerManagerTest, AFrameWithoutSizeIgnoresStepsThatWouldDivideByZero)
{
    // A collapsed slice: all its points on one spot, or on one line.
    auto& dot = addItem ({ 200, 200, 0, 0 });
    auto& line = addItem ({ 400, 200, 0, 100 });
    // A third item gives the magnet something to find.
    addItem ({ 600, 600, 10, 10 });

    // After any step both the item's and the frame's matrices must stay invertible and the frame's
    // centre finite.
    auto expectFinite = [this] (TransformableComponent& item)
    {
        EXPECT_TRUE ((Transform { item.getTransform(), 0.0f }.isInvertible()));
        EXPECT_TRUE ((Transform { manager.getTransform(), 0.0f }.isInvertible()));
        EXPECT_TRUE (std::isfinite (manager.getCentre().x) && std::isfinite (manager.getCentre().y));
    };

    for (auto* item : { &dot, &line })
    {
        for (auto keep : { true, false })
        {
            manager.setKeepProportions (keep);
            select ({ item });
            auto before = item->getTransform();

            for (int handle = 0; handle < 9; ++handle)
            {
                for (auto mods : { juce::ModifierKeys(), alt })
                {
                    setModifiers (mods);
                    // All nine handles, with and without Alt, each with the same direction and
                    // distance, through the manager directly.
                    manager.scale (handle, 0.7f, 30);
                    expectFinite (*item);
                }
            }

            setModifiers ({});
            // Commits what the steps left, so setScale below starts from it.
            manager.commitGesture();

            // Nothing can scale a dot; a line has no width to take a scale from.
            if (item == &dot)
            {
                EXPECT_EQ (item->getTransform(), before);
            }

            before = item->getTransform();
            manager.setScale ({ 2, 2 });
            // setScale on a frame without width or without any size leaves the item as it was.
            EXPECT_EQ (item->getTransform(), before);
            expectFinite (*item);
        }
    }

    // Moving with the magnet on: where the grabbed point would snap, the
    // correction cannot be turned into a frame without width, so that step
    // is ignored; the others move the line.
    setMagnet (true);
    // Unplaced again, the line runs from (400, 200) to (400, 300).
    line.place ({}, 0.0f);
    select ({ &line });
    manager.widget.startMoveDrag (pressEventAt ({ 400, 250 }));
    // The press at its midpoint must have started a drag for onMove to act.
    ASSERT_NE (manager.widget.getActiveHandle(), -1);

    manager.widget.onMove ({ 50, 0 });
    // A step of 50 with nothing in reach moves the line to x = 450.
    expectNear (placedBounds (line).getTopLeft(), { 450, 200 });

    int ignoredSteps = 0;

    for (int x = 0; x < 300; x += 7)
    {
        log.clear();
        // Steps of 7 from 0 to 294 sweep the line across the other items' points.
        manager.widget.onMove ({ x, 0 });
        expectFinite (line);

        // The frame never leaves the item it frames.
        EXPECT_EQ (manager.getTransform(), line.getTransform()) << x;

        // An ignored step logs nothing.
        if (log.isEmpty())
            ++ignoredSteps;
    }

    EXPECT_GT (ignoredSteps, 0) << "some steps came near the other items' points";

    manager.widget.onDragEnded();
    expectFinite (line);
}

TEST_F (TransformerManagerTest, AHandleOnItsPivotGivesNoFactor)
{
    auto& a = addItem ({ 100, 100, 200, 100 });
    select ({ &a });

    for (auto keep : { true, false })
    {
        manager.setKeepProportions (keep);
        setModifiers (alt);
        // With Alt handle 4 sits on its own pivot: keeping proportions gives (0, 0), otherwise (1,
        // 1), leaving both axes unchanged.
        EXPECT_EQ (manager.computeScaleFactors (4, { 10, 10 }), keep ? Point() : Point (1, 1));
        setModifiers ({});
        // Indices outside 0 to 8 give (0, 0).
        EXPECT_EQ (manager.computeScaleFactors (-1, { 10, 10 }), Point());
        EXPECT_EQ (manager.computeScaleFactors (9, { 10, 10 }), Point());
    }
}

//==============================================================================
TEST_F (TransformerManagerTest, RemovedItemsLeaveTheSelectionAndTheFrameRefits)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });
    select ({ &a, &b });

    // removeItems drops b from the selection and the list of all items and clears its flag; the
    // frame refits to a alone.
    manager.removeItems ({ &b });
    EXPECT_EQ (manager.getSelectedItems(), Items ({ &a }));
    EXPECT_FALSE (manager.getAllItems().contains (&b));
    EXPECT_FALSE (b.isSelected());
    expectNear (placedBounds (manager), { 100, 100, 100, 100 });

    // addItem and removeItem work on the list of all items one at a time.
    manager.addItem (&b);
    EXPECT_TRUE (manager.getAllItems().contains (&b));
    manager.removeItem (&b);
    EXPECT_FALSE (manager.getAllItems().contains (&b));
}

TEST_F (TransformerManagerTest, SnapTargetsAreTheUnselectedShowingItems)
{
    auto& a = addItem ({ 100, 100, 100, 100 });
    auto& b = addItem ({ 300, 100, 100, 100 });
    auto& c = addItem ({ 500, 100, 100, 100 });
    c.setVisible (false);

    select ({ &a });
    // a is selected and c hidden, so of the three only b is a target.
    EXPECT_EQ (manager.getSnapTargets().getNumTargets(), 1);
    EXPECT_EQ (manager.getSnapTargets().getStageCentre(), canvas.getLocalBounds().getCentre()) << "the stage's, not b's";

    // Visible items on a stage that does not show do not show either.
    canvas.setVisible (false);
    select ({ &b });
    // On a hidden canvas no item is showing, so with b selected there are no targets left.
    EXPECT_EQ (manager.getSnapTargets().getNumTargets(), 0);
}

TEST_F (TransformerManagerTest, TheStagePartKeepsTheManager)
{
    StageController stage;
    stage.setTransformerManager (&manager);
    // The controller returns the manager it was given.
    EXPECT_EQ (stage.getTransformerManager(), &manager);
}
