/*
 * Tests a viewport that zooms and pans a 10000 x 10000 recording content inside a real 1000 x 800
 * desktop window. The fixture hooks the viewport's zoom and pan callbacks into arrays and its
 * space-bar query into a flag, then sets the content; that fit is the starting state of every
 * test. Tests drive the viewport with simulated mouse events, key presses and direct calls. They
 * then compare where content points land on the screen before and after. The content's click
 * interception is captured once the content is set, so pan mode's switching of it can be checked
 * against that baseline.
 */
#include "ui/stage/ZoomportComponent.h"

#include "tests/ui/stage/StageMouse.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <gtest/gtest.h>

namespace
{
    using Point = juce::Point<float>;

    // A content that records what the viewport tells it.
    struct RecordingContent : ZoomableComponent
    {
        // Keeps every band the viewport reports, in order, so tests can check how many arrived and
        // their area in content coordinates.
        void rubberBandSelected (juce::Rectangle<int> area, juce::ModifierKeys) override   { bands.add (area); }
        // Also counted when a zoom step is refused, as the range test expects exactly one report
        // then.
        void zoomChanged() override                                                      { ++zoomReports; }

        juce::Array<juce::Rectangle<int>> bands;
        int zoomReports = 0;
    };

    // A window whose only child is the zoomport, filling its bounds. It is put on the desktop so
    // screen coordinates and the system mouse position are real, and the destructor takes it off
    // again.
    struct ViewportWindow : juce::Component
    {
        ViewportWindow()
        {
            X11ErrorTolerance::install();
            setBounds (0, 0, 1000, 800);
            zoomport.setBounds (getLocalBounds());
            addAndMakeVisible (zoomport);
            addToDesktop (juce::ComponentPeer::windowIsTemporary);
            setVisible (true);
        }

        ~ViewportWindow() override
        {
            removeFromDesktop();
        }

        ZoomportComponent zoomport;
    };
}

class ZoomportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears modifier state a previous test may have left, so no button or key counts as held
        // from the start.
        juce::ModifierKeys::currentModifiers = {};
        content = new RecordingContent();
        content->setSize (10000, 10000);
        // The hooks are set before setContent so that the fit setContent performs is already
        // recorded; the fit test asserts that reports is not empty.
        zoomport().onZoomChanged = [this] (float scale) { reports.add (scale); };
        zoomport().onPanModeChanged = [this] (bool pan) { panReports.add (pan); };
        // Pan by space bar asks this lambda, not the keyboard, so tests hold and release the space
        // bar by setting spaceHeld.
        zoomport().isSpaceBarDown = [this] { return spaceHeld; };
        zoomport().setContent (content);
        // Taken after setContent and before any pan, as the baseline that contentTakesItsClicks
        // compares against.
        content->getInterceptsMouseClicks (contentClicksSelf, contentClicksChildren);
        pump();
    }

    // Whether the content takes clicks as it did before any pan.
    bool contentTakesItsClicks() const
    {
        bool self = false, children = false;
        content->getInterceptsMouseClicks (self, children);
        return self == contentClicksSelf && children == contentClicksChildren;
    }

    bool contentIgnoresClicks() const
    {
        // True only when the content refuses clicks both for itself and for its children, which is
        // what pan mode is expected to set.
        bool self = true, children = true;
        content->getInterceptsMouseClicks (self, children);
        return ! self && ! children;
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
    }

    ZoomportComponent& zoomport()   { return window.zoomport; }

    // Runs the message loop for ms milliseconds so queued window, mouse and repaint messages are
    // handled before the test reads any state.
    static void pump (int ms = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Where a content point shows on the screen.
    Point onScreen (Point contentPoint) const
    {
        // Goes through the content's transform, so the result follows every zoom and pan the
        // viewport applies.
        return content->localPointToGlobal (contentPoint);
    }

    Point contentPointAtScreen (Point screenPoint) const
    {
        return content->getLocalPoint (nullptr, screenPoint);
    }

    void moveMouseTo (Point viewportPoint)
    {
        // Moves the system pointer, because zooming about the mouse reads the real mouse position.
        juce::Desktop::setMousePosition (window.zoomport.localPointToGlobal (viewportPoint).roundToInt());
        pump (10);
    }

    ViewportWindow window;
    RecordingContent* content = nullptr;
    juce::Array<float> reports;
    juce::Array<bool> panReports;
    bool spaceHeld = false;
    bool contentClicksSelf = false, contentClicksChildren = false;
    // Declared after window so that it refers to a zoomport that has already been constructed.
    StageTest::Mouse mouse { window.zoomport };
};

//==============================================================================
TEST (ZoomportWheel, DeltasBecomeFactorsWithinHalfAndOneAndAHalf)
{
    // Every case fits factor = 1 + delta held within 0.5 to 1.5: 0.8 gives 1.8, which is cut to
    // 1.5, and -0.7 gives 0.3, which is raised to 0.5.
    const struct { float delta, factor; } cases[] {
        { 0.8f, 1.5f }, { -0.7f, 0.5f }, { 0.1f, 1.1f }, { -0.2f, 0.8f }, { 0.0f, 1.0f }
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (ZoomportComponent::wheelFactor (c.delta), c.factor) << c.delta;
}

TEST_F (ZoomportTest, FitsTheContentCentredIntoThreeQuartersOfTheWidth)
{
    // 1000 px width times 0.75, divided by 10000 content px, gives 0.075.
    EXPECT_NEAR (zoomport().getContentScale(), 1000.0f / 10000.0f * 0.75f, 1.0e-6f);
    ASSERT_FALSE (reports.isEmpty());
    EXPECT_NEAR (reports.getLast(), 0.075f, 1.0e-6f);

    // The content's centre (5000, 5000) must land on the viewport's centre, (500, 400).
    auto centre = window.zoomport.getLocalPoint (content, Point (5000.0f, 5000.0f));
    EXPECT_NEAR (centre.x, 500.0f, 0.01f);
    EXPECT_NEAR (centre.y, 400.0f, 0.01f);

    // A content without width is not fitted: the transform stays.
    auto before = content->getTransform();
    // With zero width, the width-based fit has nothing to divide by, so it is skipped.
    content->setSize (0, 10000);
    zoomport().zoomToFit (2.0f);
    EXPECT_EQ (content->getTransform(), before);
}

TEST_F (ZoomportTest, AFitBeyondTheRangeIsClampedSoZoomingStaysPossible)
{
    // A small content fitted by a large factor would need a scale of 75.
    zoomport().zoomToFit (1000.0f);
    // 1000 / 10000 * 1000 gives 75, which is clamped to maxZoom; the 9 expected next is one Ctrl+-
    // step down from that limit.
    EXPECT_NEAR (zoomport().getContentScale(), ZoomportComponent::maxZoom, 1.0e-3f);

    moveMouseTo ({ 500.0f, 400.0f });
    EXPECT_TRUE (zoomport().keyPressed (juce::KeyPress ('-', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_NEAR (zoomport().getContentScale(), 9.0f, 1.0e-3f);

    // A tiny factor clamps to minZoom, and one Ctrl+= step from there is expected to reach 0.011.
    zoomport().zoomToFit (1.0e-6f);
    EXPECT_NEAR (zoomport().getContentScale(), ZoomportComponent::minZoom, 1.0e-6f);
    EXPECT_TRUE (zoomport().keyPressed (juce::KeyPress ('=', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_NEAR (zoomport().getContentScale(), 0.011f, 1.0e-5f);
}

TEST_F (ZoomportTest, StepsOutsideTheRangeAreRefusedButStillReported)
{
    zoomport().setZoom (9.5f);
    EXPECT_NEAR (zoomport().getContentScale(), 9.5f, 1.0e-3f);

    reports.clearQuick();
    moveMouseTo ({ 300.0f, 300.0f });
    // 9.5 * 1.1 gives 10.45, past the range, so the scale stays at 9.5. onZoomChanged and the
    // content's zoomChanged still each fire once.
    zoomport().zoomAroundMouse (1.1f);
    EXPECT_NEAR (zoomport().getContentScale(), 9.5f, 1.0e-3f);
    ASSERT_EQ (reports.size(), 1);
    EXPECT_NEAR (reports[0], 9.5f, 1.0e-3f);
    EXPECT_EQ (content->zoomReports, 1);

    zoomport().setZoom (0.0105f);
    // 0.0105 * 0.9 gives 0.00945, below the range, so this step is refused too.
    zoomport().zoomAroundMouse (0.9f);
    EXPECT_NEAR (zoomport().getContentScale(), 0.0105f, 1.0e-5f);
}

TEST_F (ZoomportTest, TheWheelAndTheKeysZoomAboutTheMouse)
{
    const Point pointerAt (260.0f, 530.0f);
    moveMouseTo (pointerAt);

    auto screenMouse = window.zoomport.localPointToGlobal (pointerAt);
    // The content point under the pointer before any zoom; check requires it to stay under the
    // pointer within 0.05 px after each step.
    auto underMouse = contentPointAtScreen (screenMouse);

    // The wheel reaches the viewport through the content under the mouse.
    mouse.wheel (pointerAt, 0.8f);
    // A wheel delta of 0.8 gives the factor 1.5 on top of the fitted 0.075.
    EXPECT_NEAR (zoomport().getContentScale(), 0.075f * 1.5f, 1.0e-5f);

    auto check = [&] (const char* step)
    {
        auto nowAt = onScreen (underMouse);
        EXPECT_NEAR (nowAt.x, screenMouse.x, 0.05f) << step;
        EXPECT_NEAR (nowAt.y, screenMouse.y, 0.05f) << step;
    };

    check ("wheel");

    EXPECT_TRUE (zoomport().keyPressed (juce::KeyPress ('=', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_NEAR (zoomport().getContentScale(), 0.075f * 1.5f * 1.1f, 1.0e-5f);
    check ("Ctrl+=");

    EXPECT_TRUE (zoomport().keyPressed (juce::KeyPress ('-', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    check ("Ctrl+-");

    // The event has the zoomport as both its target and its origin, at the pointer position; 1.3
    // is the pinch factor.
    zoomport().mouseMagnify ({ juce::Desktop::getInstance().getMainMouseSource(), pointerAt, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               &zoomport(), &zoomport(), juce::Time::getCurrentTime(), pointerAt, juce::Time::getCurrentTime(), 1, false },
                             1.3f);
    check ("pinch");

    // The modifiers must be exactly Ctrl.
    auto scale = zoomport().getContentScale();
    // Ctrl+Shift and no modifiers are both left unhandled, and the scale does not change.
    EXPECT_FALSE (zoomport().keyPressed (juce::KeyPress ('=', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), nullptr));
    EXPECT_FALSE (zoomport().keyPressed (juce::KeyPress ('=', 0, 0), nullptr));
    EXPECT_FLOAT_EQ (zoomport().getContentScale(), scale);
}

TEST_F (ZoomportTest, ATypedZoomKeepsTheViewportCentre)
{
    auto screenCentre = window.zoomport.localPointToGlobal (Point (500.0f, 400.0f));
    auto atCentre = contentPointAtScreen (screenCentre);
    reports.clearQuick();

    zoomport().setZoom (0.4f);

    EXPECT_NEAR (zoomport().getContentScale(), 0.4f, 1.0e-5f);
    EXPECT_NEAR (onScreen (atCentre).x, screenCentre.x, 0.05f);
    EXPECT_NEAR (onScreen (atCentre).y, screenCentre.y, 0.05f);
    // Unlike wheel and key steps, a typed zoom does not call onZoomChanged.
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (ZoomportTest, TheMiddleButtonPansUntilItIsReleased)
{
    // Outside the fitted content, the press reaches the viewport itself.
    auto anchor = onScreen ({ 0.0f, 0.0f });
    // The fitted content spans x 125 to 875 (750 px centred in 1000), so x 50 is outside it. The
    // drag of (100, 50) moves the content origin by the same amount.
    mouse.drag ({ 50.0f, 400.0f }, { 150.0f, 450.0f }, {}, juce::ModifierKeys::middleButtonModifier);

    EXPECT_NEAR (onScreen ({ 0.0f, 0.0f }).x, anchor.x + 100.0f, 1.0f);
    EXPECT_NEAR (onScreen ({ 0.0f, 0.0f }).y, anchor.y + 50.0f, 1.0f);
    EXPECT_FALSE (zoomport().isPanMode());
    // Pan mode is entered on the middle press and left on its release.
    EXPECT_EQ (panReports, juce::Array<bool> ({ true, false }));
    EXPECT_TRUE (contentTakesItsClicks());
}

TEST_F (ZoomportTest, AHandToolPanOutlivesReleasesAndOtherKeys)
{
    // Hand-tool pan: the content stops taking clicks, so a left press over it reaches the
    // viewport.
    zoomport().setPanMode (true, &zoomport());
    EXPECT_TRUE (contentIgnoresClicks());

    // The content takes no clicks, so a left drag over it pans.
    auto anchor = onScreen ({ 5000.0f, 5000.0f });
    mouse.drag ({ 500.0f, 400.0f }, { 440.0f, 380.0f }, {}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR (onScreen ({ 5000.0f, 5000.0f }).x, anchor.x - 60.0f, 1.0f);
    EXPECT_NEAR (onScreen ({ 5000.0f, 5000.0f }).y, anchor.y - 20.0f, 1.0f);
    EXPECT_TRUE (zoomport().isPanMode());

    // Neither a middle-button release nor a key that is not the space bar
    // ends the hand tool's pan.
    mouse.drag ({ 50.0f, 400.0f }, { 80.0f, 400.0f }, {}, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (zoomport().isPanMode());

    // A key change without the space bar held returns false and leaves the hand tool's pan on.
    EXPECT_FALSE (zoomport().keyStateChanged (true, &zoomport()));
    EXPECT_TRUE (zoomport().isPanMode());

    zoomport().setPanMode (false, &zoomport());
    EXPECT_TRUE (contentTakesItsClicks());
}

TEST_F (ZoomportTest, TheSpaceBarPansWhileHeld)
{
    spaceHeld = true;
    // Holding the space bar is handled (true) and turns pan mode on.
    EXPECT_TRUE (zoomport().keyStateChanged (true, &zoomport()));
    EXPECT_TRUE (zoomport().isPanMode());
    EXPECT_TRUE (contentIgnoresClicks());

    // A middle-button release does not end a pan the space bar holds.
    mouse.drag ({ 50.0f, 400.0f }, { 80.0f, 400.0f }, {}, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (zoomport().isPanMode());

    spaceHeld = false;
    // Releasing the space bar returns false, yet it still ends the pan.
    EXPECT_FALSE (zoomport().keyStateChanged (false, &zoomport()));
    EXPECT_FALSE (zoomport().isPanMode());
    EXPECT_TRUE (contentTakesItsClicks());
}

TEST_F (ZoomportTest, APressPansOrDrawsItsBandToTheEndWhateverTheSpaceBarDoesMeanwhile)
{
    auto space = [this] (bool down)
    {
        spaceHeld = down;
        zoomport().keyStateChanged (down, &zoomport());
    };

    const auto left = juce::ModifierKeys::leftButtonModifier;

    // A pan of the space bar, let go before the press: the drag goes on panning.
    space (true);
    auto anchor = onScreen ({ 5000.0f, 5000.0f });
    // The press starts while the space bar pans, so the whole drag pans: from (500, 400) to (440,
    // 380) moves the content by (-60, -20), and pan mode ends only with the release.
    mouse.send ({ 500.0f, 400.0f }, left);
    mouse.send ({ 480.0f, 400.0f }, left);
    space (false);
    EXPECT_TRUE (zoomport().isPanMode()) << "until the press ends";
    mouse.send ({ 460.0f, 390.0f }, left);
    mouse.send ({ 440.0f, 380.0f }, left);
    EXPECT_FALSE (zoomport().getRubberBand().isVisible());
    mouse.send ({ 440.0f, 380.0f }, {});

    EXPECT_NEAR (onScreen ({ 5000.0f, 5000.0f }).x, anchor.x - 60.0f, 1.0f);
    EXPECT_NEAR (onScreen ({ 5000.0f, 5000.0f }).y, anchor.y - 20.0f, 1.0f);
    EXPECT_FALSE (zoomport().isPanMode());
    EXPECT_TRUE (contentTakesItsClicks());
    EXPECT_TRUE (content->bands.isEmpty());

    // Held again before the release: the pan mode outlives the press.
    space (true);
    // The space bar is released and held again before the mouse release, so pan mode survives the
    // release and ends with the next space release.
    mouse.send ({ 500.0f, 400.0f }, left);
    space (false);
    space (true);
    mouse.send ({ 520.0f, 400.0f }, {});
    EXPECT_TRUE (zoomport().isPanMode());
    space (false);
    EXPECT_FALSE (zoomport().isPanMode());

    // The band of a press outside the content: the space bar pans only later presses.
    anchor = onScreen ({ 5000.0f, 5000.0f });
    // (20, 100) lies outside the content, so this press starts a band. Holding the space bar
    // mid-drag neither pans nor stops the band.
    mouse.send ({ 20.0f, 100.0f }, left);
    mouse.send ({ 40.0f, 130.0f }, left);
    space (true);
    mouse.send ({ 90.0f, 200.0f }, left);
    EXPECT_TRUE (zoomport().getRubberBand().isVisible());
    mouse.send ({ 90.0f, 200.0f }, {});
    space (false);

    EXPECT_EQ (onScreen ({ 5000.0f, 5000.0f }), anchor);
    ASSERT_EQ (content->bands.size(), 1);
    // The band from (20, 100) to (90, 200) is 70 x 100 in viewport pixels. It reaches the content
    // converted into the content's own coordinates.
    EXPECT_EQ (content->bands[0], content->getLocalArea (&zoomport(), juce::Rectangle<int> (20, 100, 70, 100)));
    EXPECT_FALSE (zoomport().getRubberBand().isVisible());
}

TEST_F (ZoomportTest, ItsOwnRubberBandShowsWhileDraggingAndOnlyTellsTheContent)
{
    mouse.press ({ 20.0f, 100.0f });
    mouse.dragTo ({ 60.0f, 160.0f });
    mouse.dragTo ({ 90.0f, 200.0f });

    auto& band = zoomport().getRubberBand();
    EXPECT_TRUE (band.isVisible());
    // Bounds run from the press to the latest drag point, (20, 100) to (90, 200), and the band is
    // drawn half transparent.
    EXPECT_EQ (band.getBounds(), juce::Rectangle<int> (20, 100, 70, 100));
    EXPECT_NEAR (band.getAlpha(), 0.5f, 0.01f);

    mouse.release ({ 90.0f, 200.0f });
    // The release hides the band and hands its area to the content exactly once.
    EXPECT_FALSE (band.isVisible());
    ASSERT_EQ (content->bands.size(), 1);
    EXPECT_EQ (content->bands[0], content->getLocalArea (&zoomport(), juce::Rectangle<int> (20, 100, 70, 100)));
}
