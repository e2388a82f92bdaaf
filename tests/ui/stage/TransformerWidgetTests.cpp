/*
 * Tests a widget that draws a selection frame with nine handle points and a rotate handle, and
 * turns mouse drags and arrow keys into move, scale, rotate and nudge callbacks. The fixture puts
 * a real window on the desktop holding a recording canvas, with the widget stretched over that
 * canvas. Every widget callback appends its name to one ordered log and its arguments to parallel
 * arrays, so a test drives the mouse or keyboard and then compares the log. Drawing is checked on
 * pixels of canvas snapshots, which can also be saved as PNG files. A final group checks that the
 * area the widget says it draws holds every painted pixel, and that showing or hiding it repaints
 * only there.
 */
#include "ui/stage/TransformerWidget.h"

#include "tests/ui/stage/ScreenWatch.h"
#include "tests/ui/stage/StageMouse.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Point = juce::Point<float>;

    // Stands in for the stage canvas: paints a dark background and records
    // the events the widget hands on to it.
    struct RecordingCanvas : public juce::Component
    {
        void paint (juce::Graphics& g) override        { g.fillAll (juce::Colours::black); }
        // Each handler records its event name before calling the optional hook, so the order in
        // forwarded is the order the widget passed events on, even when no hook is set.
        void mouseDown (const juce::MouseEvent& e) override { forwarded.add ("down"); if (onDown) onDown (e); }
        void mouseDrag (const juce::MouseEvent& e) override { forwarded.add ("drag"); if (onDrag) onDrag (e); }
        void mouseUp (const juce::MouseEvent& e) override   { forwarded.add ("up"); if (onUp) onUp (e); }

        // Only the event names are kept, in order, so a test can compare them as one comma-joined
        // string.
        juce::StringArray forwarded;
        // Optional hooks that let a test route the canvas's own mouse events back into the widget,
        // as the canvas-started drag test does.
        std::function<void (const juce::MouseEvent&)> onDown, onDrag, onUp;
    };

    // Everything the widget reported, in order.
    struct Calls
    {
        // Gets one entry per callback in call order; the arrays below hold only the arguments, so
        // the log is what proves the sequence.
        juce::StringArray log;
        // Both arrays hold whole offsets. Moves are measured from the press point and not from the
        // previous drag event.
        juce::Array<juce::Point<int>> moves, nudges;
        juce::Array<int> scaleHandles, scaleDistances;
        juce::Array<float> scaleAngles, rotations;
    };

    // A tolerance of 1e-3 absorbs float rounding in transformed handle points while still catching
    // a half-pixel error such as 62 against 62.5.
    void expectNear (Point actual, Point expected, const char* what)
    {
        EXPECT_NEAR (actual.x, expected.x, 1.0e-3f) << what;
        EXPECT_NEAR (actual.y, expected.y, 1.0e-3f) << what;
    }

    // Builds a juce::Array from a braced list, so EXPECT_EQ can compare a recorded array with
    // literal values in one line.
    template <typename PointType>
    juce::Array<PointType> listOf (std::initializer_list<PointType> items)
    {
        juce::Array<PointType> result;

        for (auto& item : items)
            result.add (item);

        return result;
    }

    // Gives the square a handle dragger should occupy: side 2 * size, centred on the truncated
    // point. For example (200, 62.5) with size 15 gives (185, 47, 30, 30).
    juce::Rectangle<int> handleBounds (Point p, int size)
    {
        return { (int) p.x - size, (int) p.y - size, 2 * size, 2 * size };
    }

    // Saves nothing unless the environment variable names a directory, so ordinary test runs write
    // no files.
    void saveSnapshotIfAsked (const juce::Image& image, const juce::String& name)
    {
        auto dir = juce::SystemStats::getEnvironmentVariable ("KORV_SNAPSHOT_DIR", {});

        if (dir.isEmpty())
            return;

        juce::File file (juce::File (dir).getChildFile (name + ".png"));
        // The old file is deleted first because FileOutputStream appends to an existing file, and
        // the PNG would otherwise be written after the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// A real window on the (virtual) display with the canvas and the widget in
// it; mouse events go through the window's peer, as the system's would.
class TransformerWidgetTest : public ::testing::Test
{
protected:
    // The canvas and widget are sized before the window is shown. pump() then lets the window come
    // up before callbacks are wired, so no event from showing it reaches the log.
    void SetUp() override
    {
        canvas.setBounds (0, 0, 800, 600);
        canvas.addAndMakeVisible (widget);
        widget.setBounds (canvas.getLocalBounds());

        // Installed before the window is added to the desktop, since adding it is what first talks
        // to the display.
        X11ErrorTolerance::install();
        window.setBounds (0, 0, 800, 600);
        window.addAndMakeVisible (canvas);
        window.setVisible (true);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        pump();

        // Each lambda captures this, so the callbacks write into the calls member of the running
        // test. A test that resets calls with {} keeps receiving into the fresh object.
        widget.onDragStarted = [this] { calls.log.add ("started"); };
        widget.onMove = [this] (juce::Point<int> o) { calls.log.add ("move"); calls.moves.add (o); };
        widget.onNudge = [this] (juce::Point<int> s) { calls.log.add ("nudge"); calls.nudges.add (s); };
        widget.onScale = [this] (int h, float a, int d)
        {
            calls.log.add ("scale");
            calls.scaleHandles.add (h);
            calls.scaleAngles.add (a);
            calls.scaleDistances.add (d);
        };
        widget.onRotate = [this] (float a) { calls.log.add ("rotate"); calls.rotations.add (a); };
        widget.onDragEnded = [this] { calls.log.add ("ended"); };
        widget.onClick = [this] (const juce::MouseEvent&) { calls.log.add ("click"); };

        // A 200 x 100 frame whose corners are at (100, 100) and (300, 200).
        widget.setFrame ({ 100, 100, 200, 100 }, {}, true, true, true);
    }

    void TearDown() override
    {
        // The modifier state is static and outlives the fixture; clearing it stops a button or key
        // held at the end of one test from affecting the next.
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    // Runs the message loop for ms milliseconds so that queued paints, focus changes and peer
    // events are delivered before the test checks anything.
    static void pump (int ms = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    juce::Image snapshot (const juce::String& name)
    {
        // Renders the canvas with its children, so the widget is drawn over the canvas's black
        // background at scale 1.
        auto image = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
        saveSnapshotIfAsked (image, name);
        return image;
    }

    juce::Component window;
    RecordingCanvas canvas;
    TransformerWidget widget;
    Calls calls;
    // Declared last, so it is constructed after window, which it takes by reference.
    StageTest::Mouse mouse { window };
};

//==============================================================================
TEST (TransformerWidgetHandleSize, FollowsTheZoomAndNeverVanishes)
{
    struct Case { float zoom; int size; };
    // The size is 15 divided by the zoom, truncated: 2.0 gives 7.5 → 7 and 8.0 gives 1.875 → 1. It
    // is held at 1 from below (40 → 1) and at 1000000 from above (1e-12). A zoom of zero, below
    // zero, NaN or infinite falls back to 15.
    const Case cases[] = { { 1.0f, 15 }, { 0.1f, 150 }, { 2.0f, 7 }, { 8.0f, 1 }, { 15.5f, 1 }, { 40.0f, 1 },
                           { 0.0f, 15 }, { -3.0f, 15 }, { std::nanf (""), 15 }, { INFINITY, 15 },
                           { 1.0e-12f, 1000000 } };

    for (auto& c : cases)
        EXPECT_EQ (TransformerWidget::handleSizeForZoom (c.zoom), c.size) << c.zoom;
}

TEST_F (TransformerWidgetTest, HandleSizeComesFromTheCanvasZoom)
{
    struct Case { juce::AffineTransform canvasTransform; int size; };
    // The size follows the canvas transform's scale factor alone. A transform that also rotates by
    // 0.3 and translates, scaled by 2, still gives 7 like a plain scale of 2.
    const Case cases[] = { { {}, 15 },
                           { juce::AffineTransform::scale (0.1f), 150 },
                           { juce::AffineTransform::scale (8.0f), 1 },
                           { juce::AffineTransform::scale (20.0f), 1 },
                           { juce::AffineTransform::rotation (0.3f).scaled (2.0f).translated (50, 20), 7 } };

    for (auto& c : cases)
    {
        canvas.setTransform (c.canvasTransform);
        widget.update();
        EXPECT_EQ (widget.getHandleSize(), c.size);
        // Dragger 0 is checked alongside the size, since its width should be twice the size after
        // update().
        EXPECT_EQ (widget.getHandleDragger (0).getWidth(), 2 * c.size);
    }
}

TEST_F (TransformerWidgetTest, HandlePointsCoverTheFrameAndTheRotateHandleSitsAboveIt)
{
    auto points = widget.getHandlePoints();
    // The first nine points are the 3 x 3 grid of corners, edge midpoints and centre in row order
    // (index 4 is the centre). Index 9 is the rotate handle: 2.5 handle sizes, 2.5 * 15 = 37.5,
    // above the top edge at 100, so y = 62.5.
    const Point expected[] = { { 100, 100 }, { 200, 100 }, { 300, 100 }, { 100, 150 }, { 200, 150 },
                               { 300, 150 }, { 100, 200 }, { 200, 200 }, { 300, 200 }, { 200, 62.5f } };

    for (size_t i = 0; i < points.size(); ++i)
        expectNear (points[i], expected[i], juce::String ((int) i).toRawUTF8());
}

TEST_F (TransformerWidgetTest, RotateHandleKeepsItsCanvasDistanceWhateverTheFramePlacement)
{
    // The distance of 37.5 is kept in canvas units beyond the transformed top edge. Turned 90
    // degrees the top edge lies at 200 + 50 = 250, giving x = 287.5. Scaled by 2 it lies at 150 -
    // 100 = 50, giving y = 12.5. Scaled and turned it lies at 200 + 100 = 300, giving 337.5.
    auto centre = Point (200, 150);
    struct Case { juce::AffineTransform transform; Point rotateHandle; };
    const Case cases[] = {
        // Turned by 90 degrees the top edge faces right.
        { juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, centre.x, centre.y), { 287.5f, 150 } },
        // Twice the size: the handle stays 37.5 units beyond the edge.
        { juce::AffineTransform::scale (2.0f, 2.0f, centre.x, centre.y), { 200, 12.5f } },
        { juce::AffineTransform::scale (2.0f, 2.0f, centre.x, centre.y)
              .followedBy (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, centre.x, centre.y)),
          { 337.5f, 150 } },
    };

    for (auto& c : cases)
    {
        widget.setFrame ({ 100, 100, 200, 100 }, c.transform, true, true, true);
        expectNear (widget.getHandlePoints()[TransformerWidget::rotateHandle], c.rotateHandle, "rotate handle");
        // The dragger box stays 15 units in half-size because the canvas zoom, not the frame
        // transform, sets the handle size.
        EXPECT_EQ (widget.getRotateDragger().getBounds(), handleBounds (c.rotateHandle, 15));
    }
}

TEST_F (TransformerWidgetTest, DegenerateFramesStayFiniteAndPlaceable)
{
    // An empty selection frame, a frame collapsed by its transform, and a
    // transform that is not a number: nothing may become NaN or be truncated
    // from a non-finite value.
    struct Case { juce::Rectangle<float> frame; juce::AffineTransform transform; bool finite; };
    // The NaN transform is marked not finite, so its handle points are not checked. For every
    // case, including that one, the child bounds must still have no negative width and stay within
    // a bounded range.
    const Case cases[] = {
        { {}, {}, true },
        { { 46340, 46340, 0, 0 }, {}, true },
        { { 100, 100, 200, 100 }, juce::AffineTransform::scale (0.0f), true },
        { { 100, 100, 200, 100 }, juce::AffineTransform::scale (1.0e-30f), true },
        { { 100, 100, 200, 100 }, juce::AffineTransform (NAN, 0, 0, 0, 1, 0), false },
    };

    for (auto& c : cases)
    {
        widget.setFrame (c.frame, c.transform, true, true, true);
        auto points = widget.getHandlePoints();

        if (c.finite)
        {
            for (auto& p : points)
                EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
        }

        for (auto* child : widget.getChildren())
            EXPECT_TRUE (child->getBounds().getWidth() >= 0 && std::abs (child->getX()) < 200000000);

        // Passes when the move dragger keeps an identity transform or the frame transform is not
        // singular, so a singular frame transform must leave the move dragger untransformed.
        EXPECT_TRUE (widget.getMoveDragger().getTransform().isIdentity() || ! c.transform.isSingularity());
        snapshot ("degenerate"); // painting must not trip over it either
    }

    // An empty frame's rotate handle is 2.5 handle sizes above its point.
    widget.setFrame ({}, {}, true, true, true);
    // The empty frame sits at the origin, so the rotate handle is 37.5 above it at y = -37.5.
    expectNear (widget.getHandlePoints()[TransformerWidget::rotateHandle], { 0, -37.5f }, "empty frame");
}

TEST_F (TransformerWidgetTest, LaysOutDraggersByTheFlags)
{
    auto points = widget.getHandlePoints();

    // The move dragger covers the frame itself, while each handle dragger is a 30 x 30 box on its
    // point. Index 4 is hidden because a press near the centre moves the frame.
    EXPECT_EQ (widget.getMoveDragger().getBounds(), juce::Rectangle<int> (100, 100, 200, 100));
    EXPECT_TRUE (widget.getMoveDragger().isVisible());
    EXPECT_TRUE (widget.getRotateDragger().isVisible());

    for (int i = 0; i < TransformerWidget::numHandleDraggers; ++i)
    {
        if (i == TransformerWidget::centreHandle)
        {
            EXPECT_FALSE (widget.getHandleDragger (i).isVisible());
            continue;
        }

        EXPECT_TRUE (widget.getHandleDragger (i).isVisible()) << i;
        EXPECT_EQ (widget.getHandleDragger (i).getBounds(), handleBounds (points[(size_t) i], 15)) << i;
    }

    struct Case { bool movable, scalable, rotatable, moveShown, rotateShown, handlesShown; };
    // The handle case shown is index 0 only; the centre handle stays hidden whatever the flags.
    const Case cases[] = { { true, false, true, true, true, false },
                           { false, true, true, false, false, true },   // rotating needs moving too
                           { true, true, false, true, false, true },
                           { false, false, false, false, false, false } };

    for (auto& c : cases)
    {
        widget.setFrame ({ 100, 100, 200, 100 }, {}, c.movable, c.scalable, c.rotatable);
        EXPECT_EQ (widget.getMoveDragger().isVisible(), c.moveShown);
        EXPECT_EQ (widget.getRotateDragger().isVisible(), c.rotateShown);
        EXPECT_EQ (widget.getHandleDragger (0).isVisible(), c.handlesShown);
        EXPECT_FALSE (widget.getHandleDragger (TransformerWidget::centreHandle).isVisible());
    }

    // The move dragger carries the frame's placement.
    auto turned = juce::AffineTransform::rotation (0.5f, 200, 150);
    // The fractional frame is rounded to (100, 100, 200, 100) for the bounds, while the rotation
    // is carried as the dragger's own transform rather than being folded into its bounds.
    widget.setFrame ({ 100.4f, 99.6f, 200.2f, 100.5f }, turned, true, true, true);
    EXPECT_EQ (widget.getMoveDragger().getBounds(), juce::Rectangle<int> (100, 100, 200, 100));
    EXPECT_EQ (widget.getMoveDragger().getTransform(), turned);
}

//==============================================================================
TEST_F (TransformerWidgetTest, PressPicksTheNearestHandlePoint)
{
    // (200, 150) is the frame centre, nearest point 4, which marks a move press, not a scale
    // handle.
    mouse.press ({ 200, 150 });
    EXPECT_EQ (widget.getActiveHandle(), TransformerWidget::centreHandle);
    mouse.release ({ 200, 150 });
    EXPECT_EQ (widget.getActiveHandle(), -1) << "cleared on release";

    // (295, 195) lies nearest the bottom-right corner (300, 200), which is index 8 in the
    // row-ordered grid.
    mouse.press ({ 295, 195 });
    EXPECT_EQ (widget.getActiveHandle(), 8);
    mouse.release ({ 295, 195 });

    // (200, 60) is 2.5 from the rotate handle at (200, 62.5) and 40 from the top midpoint, so the
    // rotate handle wins.
    mouse.press ({ 200, 60 });
    EXPECT_EQ (widget.getActiveHandle(), TransformerWidget::rotateHandle);
    mouse.release ({ 200, 60 });

    // The canvas hands on a press that lies far from every handle point.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event is built by hand on the canvas at (700, 550), farther than any handle point, so no
    // real press reaches the widget's draggers.
    juce::MouseEvent far (source, { 700, 550 }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          &canvas, &canvas, juce::Time::getCurrentTime(), { 700, 550 }, juce::Time::getCurrentTime(),
                          1, false);
    widget.startMoveDrag (far);
    EXPECT_EQ (widget.getActiveHandle(), -1);
    // Each still press and release gave started then click with no ended, and the hand-made move
    // start adds one started with the active handle left at -1.
    EXPECT_EQ (calls.log.joinIntoString (","), "started,click,started,click,started,click,started");
}

TEST_F (TransformerWidgetTest, ClickWithoutMovingIsAClickHoweverLongThePress)
{
    // Only movement makes a drag: the framework also counts a press held
    // longer than 300 ms as dragged, which must not turn a click into nothing.
    struct Case { const char* name; int holdMs; bool wiggle; };
    const Case cases[] = {
        { "quick and still", 0, false },
        { "quick, moved below the threshold", 0, true },
        { "held still", 800, false },
        { "held, moved below the threshold", 800, true },
    };

    for (const auto& c : cases)
    {
        // The log is cleared per case so each case must produce exactly started,click on its own.
        calls = {};
        mouse.press ({ 150, 120 });
        mouse.wait (c.holdMs);

        if (c.wiggle)
        {
            mouse.dragTo ({ 151, 121 });
            EXPECT_FALSE (widget.isDraggingNow()) << c.name;
        }

        mouse.wait (c.holdMs);
        mouse.release (c.wiggle ? Point (151, 121) : Point (150, 120));

        EXPECT_EQ (calls.log.joinIntoString (","), "started,click") << c.name;
        EXPECT_FALSE (widget.isDraggingNow()) << c.name;
    }
}

TEST_F (TransformerWidgetTest, DraggingTheFrameReportsOffsetsInFrameCoordinates)
{
    mouse.press ({ 150, 120 });
    mouse.dragTo ({ 170, 125 });
    EXPECT_TRUE (widget.isDraggingNow());
    mouse.dragTo ({ 180, 140 });
    mouse.release ({ 180, 140 });

    EXPECT_EQ (calls.log.joinIntoString (","), "started,move,move,ended");
    // Offsets run from the press at (150, 120): (170, 125) gives (20, 5) and (180, 140) gives (30,
    // 20), so the second is not a step from the first.
    EXPECT_EQ (calls.moves, listOf<juce::Point<int>> ({ { 20, 5 }, { 30, 20 } }));
    EXPECT_FALSE (widget.isDraggingNow());

    // A frame shown at twice its size reports half the canvas movement.
    calls = {};
    // With the frame scaled by 2 about the origin it covers (200, 200) to (600, 400), so (300,
    // 300) lands on the move dragger. A 40 x 20 canvas drag becomes 20 x 10.
    widget.setFrame ({ 100, 100, 200, 100 }, juce::AffineTransform::scale (2.0f), true, true, true);
    mouse.press ({ 300, 300 });
    mouse.dragTo ({ 340, 320 });
    mouse.release ({ 340, 320 });
    EXPECT_EQ (calls.moves, listOf<juce::Point<int>> ({ { 20, 10 } }));
}

TEST_F (TransformerWidgetTest, DraggingAHandleReportsDirectionAndLength)
{
    // Pressing exactly on the bottom-right corner picks handle 8.
    mouse.press ({ 300, 200 });
    EXPECT_EQ (widget.getActiveHandle(), 8);
    mouse.dragTo ({ 330, 240 });
    mouse.release ({ 330, 240 });

    ASSERT_EQ (calls.scaleHandles, juce::Array<int> { 8 });
    // The drag from (300, 200) to (330, 240) is (30, 40), whose length is 50.
    EXPECT_EQ (calls.scaleDistances, juce::Array<int> { 50 });

    // The transformer turns (angle, distance) back into the drag vector by
    // rotating a quarter turn: it must give (30, 40).
    auto c = calls.scaleAngles[0] + juce::MathConstants<float>::halfPi;
    // The reported angle is a quarter turn behind the drag direction, so adding halfPi and scaling
    // by 50 must rebuild (30, 40).
    expectNear ({ std::cos (c) * 50.0f, std::sin (c) * 50.0f }, { 30, 40 }, "drag vector");
    EXPECT_EQ (calls.log.joinIntoString (","), "started,scale,ended");
}

TEST_F (TransformerWidgetTest, DraggingTheRotateHandleReportsItsAngleAboutTheCentre)
{
    struct Case { Point to; float angle; };
    // Angles are measured about the centre (200, 150) from straight up: right gives halfPi, below
    // gives pi, and up-left along the diagonal gives -pi/4.
    const Case cases[] = { { { 300, 150 }, juce::MathConstants<float>::halfPi },   // right of the centre
                           { { 200, 250 }, juce::MathConstants<float>::pi },       // below it
                           { { 100, 50 }, -juce::MathConstants<float>::pi / 4 } }; // up and left

    for (auto& c : cases)
    {
        calls = {};
        mouse.press ({ 200, 62 });
        mouse.dragTo (c.to);
        mouse.release (c.to);

        ASSERT_EQ (calls.rotations.size(), 1);
        // Absolute values are compared because straight below lies on the seam where the angle may
        // come out as +pi or -pi.
        EXPECT_NEAR (std::abs (calls.rotations[0]), std::abs (c.angle), 1.0e-4f);
        EXPECT_EQ (calls.log.joinIntoString (","), "started,rotate,ended");
    }
}

TEST_F (TransformerWidgetTest, RotateHandleOnTheCentreGivesAFiniteAngle)
{
    // A frame collapsed to a point; the rotate handle is dragged right onto it.
    widget.setFrame ({ 200, 150, 0, 0 }, {}, true, true, true);
    // A frame collapsed to (200, 150) still puts its rotate handle 37.5 above the point, at y =
    // 112.5.
    auto handle = widget.getHandlePoints()[TransformerWidget::rotateHandle];
    expectNear (handle, { 200, 112.5f }, "rotate handle of a point");

    mouse.press (handle);
    mouse.dragTo ({ 200, 150 });
    mouse.release ({ 200, 150 });

    ASSERT_EQ (calls.rotations.size(), 1);
    // Dragging onto the centre leaves no direction to measure, and the widget must then report
    // exactly 0 instead of NaN.
    EXPECT_EQ (calls.rotations[0], 0.0f);
}

TEST_F (TransformerWidgetTest, MiddleButtonDragOnAHandleOnlyPans)
{
    // The press is on corner handle 8 but with the middle button, so the whole gesture should go
    // to the canvas and no handle becomes active.
    mouse.press ({ 300, 200 }, {}, StageTest::Mouse::middle);
    mouse.dragTo ({ 350, 260 });
    mouse.dragTo ({ 380, 290 });
    EXPECT_EQ (widget.getActiveHandle(), -1);
    EXPECT_FALSE (widget.isDraggingNow());
    mouse.release ({ 380, 290 });

    // The canvas saw the press, both drags and the release in order, which shows the widget handed
    // on each event instead of consuming it.
    EXPECT_EQ (canvas.forwarded.joinIntoString (","), "down,drag,drag,up");
    EXPECT_FALSE (calls.log.contains ("started"));
    EXPECT_FALSE (calls.log.contains ("scale"));
    EXPECT_TRUE (calls.moves.isEmpty());
}

TEST_F (TransformerWidgetTest, MoveDragCanBeStartedFromTheCanvas)
{
    // As the stage does with a press on an item that the frame does not cover
    // yet: the canvas's own press and drag become a drag of the frame.
    canvas.onDown = [this] (const juce::MouseEvent& e) { widget.startMoveDrag (e); };
    canvas.onDrag = [this] (const juce::MouseEvent& e) { widget.continueMoveDrag (e); };
    canvas.onUp = [this] (const juce::MouseEvent& e) { widget.endMoveDrag (e); };

    // The frame is scaled by 2 about (100, 100), covering (100, 100) to (500, 300), so a press at
    // (600, 450) misses it and reaches the canvas, whose hooks drive the move.
    widget.setFrame ({ 100, 100, 200, 100 }, juce::AffineTransform::scale (2.0f, 2.0f, 100, 100), true, true, true);
    mouse.press ({ 600, 450 });
    mouse.dragTo ({ 620, 470 });
    mouse.dragTo ({ 640, 490 });
    mouse.release ({ 640, 490 });

    // The frame is shown at twice its size: its own coordinates move half as far.
    EXPECT_EQ (calls.log.joinIntoString (","), "started,move,move,ended");
    // Canvas offsets (20, 20) and (40, 40) from the press are halved to frame offsets (10, 10) and
    // (20, 20).
    EXPECT_EQ (calls.moves, listOf<juce::Point<int>> ({ { 10, 10 }, { 20, 20 } }));
}

//==============================================================================
TEST_F (TransformerWidgetTest, ArrowKeysNudgeAndEndTheGesture)
{
    using K = juce::KeyPress;
    struct Case { K key; juce::Point<int> step; };
    // Shift alone gives a step of 10. Shift with Ctrl or Alt is expected to step by 1, so the
    // larger step applies only to plain Shift.
    const Case cases[] = {
        { K (K::rightKey), { 1, 0 } },
        { K (K::leftKey), { -1, 0 } },
        { K (K::upKey), { 0, -1 } },
        { K (K::downKey), { 0, 1 } },
        { K (K::rightKey, juce::ModifierKeys::shiftModifier, 0), { 10, 0 } },
        { K (K::upKey, juce::ModifierKeys::shiftModifier, 0), { 0, -10 } },
        { K (K::rightKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, 0), { 1, 0 } },
        { K (K::leftKey, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier, 0), { -1, 0 } },
    };

    // Reach the widget through the window, as a key typed by the user would.
    window.toFront (true);
    // The window is brought to the front first because focus on the widget counts only while its
    // window is active.
    widget.grabKeyboardFocus();
    pump();
    auto* peer = window.getPeer();
    ASSERT_TRUE (widget.hasKeyboardFocus (false)) << "the widget must take the keyboard focus";

    for (auto& c : cases)
    {
        calls = {};
        // Sent through the peer so the key takes the same route as a typed one. Each nudge must be
        // followed at once by ended, as a single-step gesture.
        EXPECT_TRUE (peer->handleKeyPress (c.key));
        EXPECT_EQ (calls.nudges, listOf<juce::Point<int>> ({ c.step })) << c.key.getTextDescription();
        EXPECT_EQ (calls.log.joinIntoString (","), "nudge,ended");
    }

    calls = {};
    // Letter keys, with or without Shift, are left unhandled so they can reach other key
    // listeners.
    EXPECT_FALSE (peer->handleKeyPress (K ('a', {}, 'a')));
    EXPECT_FALSE (peer->handleKeyPress (K ('A', juce::ModifierKeys::shiftModifier, 'A')));
    // Return is sent straight to keyPressed, skipping the peer, and must still be refused.
    EXPECT_FALSE (widget.keyPressed (K (K::returnKey)));
    EXPECT_TRUE (calls.log.isEmpty());
}

//==============================================================================
TEST_F (TransformerWidgetTest, DrawsTheFrameAndHandles)
{
    widget.setHandleColour (juce::Colours::white);
    auto image = snapshot ("frame-and-handles");

    auto points = widget.getHandlePoints();

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == (size_t) TransformerWidget::centreHandle)
            continue;

        // Every handle except the centre must show the handle colour at its exact point.
        EXPECT_EQ (image.getPixelAt ((int) points[i].x, (int) points[i].y), juce::Colours::white) << (int) i;
    }

    // Inside the frame, at the centre and at (200, 130), the background shows through, so the
    // frame is drawn as an outline only.
    EXPECT_EQ (image.getPixelAt (200, 150), juce::Colours::black) << "no handle at the centre";
    EXPECT_EQ (image.getPixelAt (200, 130), juce::Colours::black) << "inside the frame";
    EXPECT_NE (image.getPixelAt (150, 100), juce::Colours::black) << "the frame's top edge";
    EXPECT_NE (image.getPixelAt (300, 170), juce::Colours::black) << "the frame's right edge";
    // (150, 90) is above the top edge and between the handles at 100 and 200, so nothing is drawn
    // there.
    EXPECT_EQ (image.getPixelAt (150, 90), juce::Colours::black);

    // A turned frame is drawn turned, handles and all.
    widget.setFrame ({ 100, 100, 200, 100 }, juce::AffineTransform::rotation (0.5f, 200, 150), true, true, true);
    image = snapshot ("turned-frame");
    points = widget.getHandlePoints();

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == (size_t) TransformerWidget::centreHandle)
            continue;

        EXPECT_EQ (image.getPixelAt ((int) points[i].x, (int) points[i].y), juce::Colours::white) << (int) i;
    }

    // After a 0.5 turn the untransformed top-right corner (300, 100) lies outside the drawn frame.
    EXPECT_EQ (image.getPixelAt (300, 100), juce::Colours::black) << "the unturned corner is empty";

    // Without scaling or rotating only the frame remains.
    widget.setFrame ({ 100, 100, 200, 100 }, {}, true, false, false);
    image = snapshot ("frame-only");
    // 10 left of the top-left corner falls inside where a size-15 handle would be, so black there
    // shows the handles are gone.
    EXPECT_EQ (image.getPixelAt (100 - 10, 100), juce::Colours::black);
    // (200, 62) is next to where the rotate handle would sit, at y = 62.5.
    EXPECT_EQ (image.getPixelAt (200, 62), juce::Colours::black);
}

TEST_F (TransformerWidgetTest, DrawsGuidesAndTheActiveHandleWhileDragging)
{
    mouse.press ({ 300, 200 });
    mouse.dragTo ({ 330, 240 });
    // The guides lie at y = 400 and x = 500, both away from the frame, so any white there comes
    // from the guides.
    widget.setGuides (true, { 400 }, { 500 });
    auto image = snapshot ("dragging-with-guides");

    EXPECT_EQ (image.getPixelAt (10, 400), juce::Colours::white) << "horizontal guide";
    EXPECT_EQ (image.getPixelAt (500, 10), juce::Colours::white) << "vertical guide";
    // The widget does not move the frame itself, so the active handle is still drawn around (300,
    // 200), and (308, 208) falls inside its box.
    EXPECT_EQ (image.getPixelAt (308, 208), juce::Colours::white) << "active handle";
    // (92, 92) lies in handle 0's box; black there means only the dragged handle is drawn during a
    // drag.
    EXPECT_EQ (image.getPixelAt (92, 92), juce::Colours::black) << "the other handles are hidden";

    widget.setGuides (false, { 400 }, { 500 });
    image = snapshot ("dragging-without-guides");
    EXPECT_EQ (image.getPixelAt (10, 400), juce::Colours::black);
    // With the guides switched off, neither the guide line nor the active handle pixel at (308,
    // 208) is drawn.
    EXPECT_EQ (image.getPixelAt (308, 208), juce::Colours::black);

    widget.setGuides (true, { 400 }, { 500 });
    mouse.release ({ 330, 240 });
    image = snapshot ("after-release");
    EXPECT_EQ (image.getPixelAt (10, 400), juce::Colours::black) << "the guides end with the drag";
    // The guides were switched back on before the release, so their disappearance comes from
    // ending the drag.
    EXPECT_NE (image.getPixelAt (92, 92), juce::Colours::black) << "the handles are back";
}

TEST (TransformerWidgetColour, HandlesStartAsABrighterEditorBackground)
{
    TransformerWidget widget;
    auto base = widget.findColour (juce::TextEditor::backgroundColourId);
    // Shrinks each channel's distance to 255 by a factor of 1.12 and truncates: a channel of 31 is
    // 224 short of 255, and 224 / 1.12 = 200, so it becomes 55.
    auto brighter = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) / 1.12f); };
    auto handle = widget.getHandleColour();

    EXPECT_EQ (handle.getRed(), brighter (base.getRed()));
    EXPECT_EQ (handle.getGreen(), brighter (base.getGreen()));
    EXPECT_EQ (handle.getBlue(), brighter (base.getBlue()));
    // Alpha is left as the editor background's.
    EXPECT_EQ (handle.getAlpha(), base.getAlpha());
}

//==============================================================================
TEST (Dragger, StopsCallingListenersOnceDeleted)
{
    struct Recorder : public Dragger::Listener
    {
        // A listener whose optional hook runs before the position is recorded, so a hook that
        // deletes the dragger still lets this listener log its event.
        void dragStarted (Dragger*, const juce::MouseEvent& e) override  { if (onStart) onStart(); positions.add (e.position); }
        void dragging (Dragger*, const juce::MouseEvent&) override       {}
        std::function<void()> onStart;
        juce::Array<Point> positions;
    };

    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    auto dragger = std::make_unique<Dragger>();
    dragger->setBounds (10, 20, 30, 30);
    parent.addAndMakeVisible (*dragger);

    Recorder first, second;
    // The first listener deletes the dragger from inside its own callback, so the dragger must not
    // call the second listener on freed state.
    first.onStart = [&dragger] { dragger.reset(); };
    dragger->listeners.add (&first);
    dragger->listeners.add (&second);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto now = juce::Time::getCurrentTime();
    juce::MouseEvent e (source, { 15, 25 }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &parent, &parent, now, { 15, 25 }, now, 1, false);

    // Called directly rather than through a window, so the event reaches the dragger with the
    // parent as its source component.
    dragger->mouseDown (e);

    EXPECT_EQ (dragger, nullptr);
    // (15, 25) in the parent minus the dragger's origin (10, 20) gives (5, 5).
    EXPECT_EQ (first.positions, listOf<Point> ({ { 5, 5 } })) << "the event is made relative to the dragger";
    EXPECT_TRUE (second.positions.isEmpty());
}

// The widget covers the whole stage, so what it repaints must be only what it
// draws; but every pixel it draws, anti-aliasing included, must lie in it or
// old drawings would stay on screen. Painted at the canvas's zoom, as the
// screen shows it.
TEST_F (TransformerWidgetTest, TheDrawnAreaHoldsEveryPixelDrawnAndLittleMore)
{
    struct Case { float zoom; juce::AffineTransform frameTransform; bool dragging; };
    const Case cases[] = { { 1.0f, {}, false },
                           { 0.36f, {}, false },
                           { 0.36f, juce::AffineTransform::rotation (0.5f, 200.0f, 150.0f), false },
                           { 2.5f, juce::AffineTransform::rotation (-0.2f, 200.0f, 150.0f), false },
                           { 0.36f, {}, true },
                           { 1.0f, {}, true } };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.zoom) + (c.dragging ? " dragging" : "");
        canvas.setTransform (juce::AffineTransform::scale (c.zoom));
        widget.setFrame ({ 100, 100, 200, 100 }, c.frameTransform, true, true, true);

        if (c.dragging)
        {
            // A drag on the frame; the guides are those a snap would show.
            auto centre = canvas.localPointToGlobal (Point (200, 150));
            mouse.press (centre);
            mouse.dragTo (centre + Point (30, 0));
            widget.setGuides (true, { 250.0f }, { 420.0f });
            ASSERT_TRUE (widget.isDraggingNow()) << label;
        }

        auto drawn = widget.getDrawnArea();
        // The image is sized to the whole widget at the zoom, e.g. ceil(800 * 0.36) = 288 by
        // ceil(600 * 0.36) = 216, so nothing drawn is clipped away unseen.
        const auto size = (int) std::ceil (800.0f * c.zoom);
        juce::Image image (juce::Image::ARGB, size, (int) std::ceil (600.0f * c.zoom), true);

        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.zoom));
            widget.paintEntireComponent (g, false);
        }

        int painted = 0, outside = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Any alpha above zero counts as painted, so faint anti-aliased edge pixels must
                // also fall inside the drawn area.
                if (image.getPixelAt (x, y).getAlpha() == 0)
                    continue;

                ++painted;
                // The pixel centre is divided by the zoom to get back to widget coordinates. At
                // zoom 0.36, pixel (36, 36) maps to (101.4, 101.4), whose integer point is (101,
                // 101).
                const auto inWidget = Point ((float) x + 0.5f, (float) y + 0.5f) / c.zoom;

                if (! drawn.containsPoint (inWidget.toInt()))
                    ++outside;
            }
        }

        EXPECT_GT (painted, 0) << label;
        EXPECT_EQ (outside, 0) << label;

        // Far less than the widget, unless guides cross it.
        if (c.dragging)
            mouse.release (canvas.localPointToGlobal (Point (230, 150)));
        else
            EXPECT_LT (drawn.getBounds().getWidth() * drawn.getBounds().getHeight(), 800 * 600 / 3) << label;
    }
}

// The widget covers the whole canvas, and the framework repaints a component
// shown or hidden whole: the widget repaints only where it draws the frame,
// and the screen shows the frame come and go all the same.
TEST_F (TransformerWidgetTest, ShowingOrHidingRepaintsOnlyWhereTheFrameIsDrawn)
{
    StageTest::ScreenWatch watch { window };
    // The test stops here if the screen cannot be read back or the window is never exposed, so
    // later checks never run on a screen that is not there.
    ASSERT_TRUE (watch.canSeeTheScreen());
    ASSERT_TRUE (watch.waitUntilExposed());

    const auto frameArea = widget.getDrawnArea().getBounds();
    ASSERT_FALSE (frameArea.isEmpty());

    // The sequence hides, shows and hides again, so both directions are checked and the second
    // hide starts from a shown state.
    for (auto show : { false, true, false })
    {
        // Before each change, pending paints are drawn and earlier ones forgotten, so only paints
        // caused by setVisible are counted.
        ASSERT_TRUE (watch.waitUntilScreenIsFresh()) << watch.getLastStalePixels() << " stale pixels";
        ASSERT_TRUE (watch.paintWhatWaits());
        watch.forgetPaints();

        widget.setVisible (show);

        EXPECT_TRUE (watch.waitUntilScreenIsFresh()) << show << ": " << watch.getLastStalePixels() << " stale pixels";
        EXPECT_GT (watch.getNumPaints(), 0) << show;
        // Every counted paint must fall within the frame's drawn bounds taken before the first
        // change, not the whole canvas the widget covers.
        EXPECT_TRUE (frameArea.contains (watch.getPaintedArea()))
            << show << ": painted " << watch.getPaintedArea().toString() << ", frame " << frameArea.toString();
    }
}
