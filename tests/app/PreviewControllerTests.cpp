#include "app/KorvController.h"
#include "platform/XEventQueueWatch.h"
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"
#include "tests/resolume/PreviewTestSupport.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

using namespace PreviewTestSupport;
using platform::SharedFrame::Channel;

namespace
{
    juce::Path rectangle (juce::Rectangle<float> r)
    {
        juce::Path path;
        path.addRectangle (r);
        return path;
    }

    ArenaScreen screenWith (juce::int64 id, juce::Array<juce::Rectangle<float>> inputs)
    {
        ArenaScreen screen;
        screen.uniqueId = id;
        screen.name = "Screen";

        for (auto& r : inputs)
        {
            ArenaSliceRecord record;
            record.uniqueId = id * 100 + screen.slices.size();
            record.name = "Slice";
            record.inputRect = rectangle (r);
            record.outputShape = record.inputRect;
            screen.slices.add (record);
        }

        return screen;
    }

    juce::File writePicture (const juce::File& file, juce::Colour colour)
    {
        juce::Image picture (juce::Image::RGB, 40, 20, false);
        picture.clear (picture.getBounds(), colour);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        return file;
    }

    // The side bar stand-in: a window on the desktop, so an embedded preview
    // shows and keeps its OpenGL context running.
    struct SideBar : public juce::Component
    {
        SideBar()
        {
            addAndMakeVisible (panel);
            setBounds (1500, 100, 300, 600);
            addToDesktop (0);
            setVisible (true);
        }

        juce::Component panel;
    };

    // The preview window as the X server shows it.
    struct WindowOnScreen
    {
        explicit WindowOnScreen (juce::Component& w)
            : window (w), id ((unsigned long) (juce::pointer_sized_uint) w.getWindowHandle()) {}

        juce::Rectangle<int> bounds()     { return probe.boundsOf (id).value_or (juce::Rectangle<int>()); }

        // Shown where the framework put it, and painted: the framework sends
        // the window's bounds once more with its first paint, in the same
        // display frame as it tells the frame's listeners.
        bool waitUntilShown()
        {
            int frames = 0;
            juce::VBlankAttachment frameClock (&window, [&] { ++frames; });
            return pumpUntil ([&] { return frames >= 2 && bounds() == window.getScreenBounds(); });
        }

        juce::Component& window;

        // As in the program: the render thread's buffer swaps read the
        // window's events into the X library's queue, where nothing else
        // would wake the message loop for them.
        platform::XEventQueueWatch eventQueueWatch;

        X11Probe probe;
        const unsigned long id;
    };

    class PreviewControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            useOwnSenderScope();
            controller.previewCallback = [this] { ++previewCallbacks; };
        }

        void TearDown() override
        {
            controller.closePreview();
            folder.deleteRecursively();
        }

        // One slice filling the stage's left half; the visible bounds are then
        // 1920 x 1080 with their 80-pixel margins, a 16:9 output.
        void useSixteenByNineStage()
        {
            controller.setStageSize (1760, 920);
            controller.setScreens ({ screenWith (1, { juce::Rectangle<float> (0, 0, 1760, 920) }) });
        }

        OpenGLPreview* preview() const      { return controller.getPreview(); }
        HiddenResizableWindow* window() const { return controller.getPreviewWindow(); }

        KorvController controller { KorvController::StartupJobs::skip };
        SideBar sideBar;
        int previewCallbacks = 0;
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("guides", {}) };
    };
}

TEST_F (PreviewControllerTest, TheSwitchesMoveThePreviewBetweenTheSideBarAndItsWindow)
{
    useSixteenByNineStage();
    controller.setEmbedParent (&sideBar);

    // NDI alone: a 1 x 1 child at the back of the side bar.
    controller.setSwitch (PreviewController::ndiSwitch, true);
    ASSERT_NE (preview(), nullptr);
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (sideBar.getIndexOfChildComponent (preview()), 0);
    EXPECT_EQ (preview()->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_TRUE (preview()->isVisible());
    EXPECT_TRUE (preview()->getRenderer().isOutputEnabled (PreviewRenderer::ndiOutput));
    EXPECT_FALSE (preview()->getRenderer().isOutputEnabled (PreviewRenderer::windowOutput));
    EXPECT_EQ (preview()->getRenderer().getOutputSize(), juce::Rectangle<int> (0, 0, 1920, 1080));
    EXPECT_EQ (previewCallbacks, 1);
    auto* component = preview();

    // The window: 640 x 360, centred on the main display, always on top.
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (preview(), component);
    EXPECT_EQ (window()->getContentComponent(), component);
    EXPECT_EQ (component->getWidth(), 640);
    EXPECT_EQ (component->getHeight(), 360);
    EXPECT_EQ (window()->getName(), "Preview");
    EXPECT_TRUE (window()->isAlwaysOnTop());
    EXPECT_TRUE (window()->isVisible());
    auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE (window()->getBounds().getCentre().getDistanceFrom (userArea.getCentre()), 1);
    EXPECT_EQ (sideBar.getIndexOfChildComponent (component), -1);
    EXPECT_TRUE (component->getRenderer().isOutputEnabled (PreviewRenderer::windowOutput));
    EXPECT_EQ (previewCallbacks, 2);

    // Off and on again: the window comes back where and as large as it was.
    window()->setBounds (100, 120, 480, 270);
    auto before = window()->getBounds();
    controller.setSwitch (PreviewController::windowSwitch, false);
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (preview(), component);
    EXPECT_EQ (sideBar.getIndexOfChildComponent (component), 0);
    EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_EQ (controller.savedWindowBounds, before);

    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (window()->getBounds(), before);

    // The close button turns the window off; NDI keeps the preview embedded.
    component->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return window() == nullptr; }));
    EXPECT_FALSE (controller.windowed);
    EXPECT_EQ (preview(), component);
    EXPECT_EQ (sideBar.getIndexOfChildComponent (component), 0);
    EXPECT_TRUE (component->getRenderer().isOutputEnabled (PreviewRenderer::ndiOutput));

    // Everything off: nothing is left, and the callback still runs.
    auto callbacks = previewCallbacks;
    controller.setSwitch (PreviewController::ndiSwitch, false);
    EXPECT_EQ (preview(), nullptr);
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (sideBar.getNumChildComponents(), 1);
    EXPECT_EQ (previewCallbacks, callbacks + 1);
}

TEST_F (PreviewControllerTest, WithoutVisibleSlicesTheOutputIsASquareOf160)
{
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (preview()->getRenderer().getOutputSize(), juce::Rectangle<int> (0, 0, 160, 160));
    EXPECT_EQ (window()->getWidth(), window()->getHeight());

    // The window keeps the output's shape when resized.
    window()->setBounds (window()->getX(), window()->getY(), 300, 200);
    if (auto* constrainer = window()->getConstrainer())
        constrainer->checkComponentBounds (window());
    EXPECT_EQ (window()->getWidth(), window()->getHeight());
}

TEST_F (PreviewControllerTest, ClosingTheOnlyOutputDeletesThePreviewSafely)
{
    // As in the preview-only mode: no side bar, only the window.
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (preview(), nullptr);
    auto callbacks = previewCallbacks;

    preview()->getCloseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return preview() == nullptr; }));
    EXPECT_EQ (window(), nullptr);
    EXPECT_FALSE (controller.windowed);
    EXPECT_EQ (previewCallbacks, callbacks + 1);
}

TEST_F (PreviewControllerTest, ASideBarDeletedFirstLeavesNoDanglingParent)
{
    auto bar = std::make_unique<SideBar>();
    controller.setEmbedParent (bar.get());
    controller.setSwitch (PreviewController::spoutSwitch, true);
    ASSERT_EQ (preview()->getParentComponent(), bar.get());

    controller.closePreview();
    bar.reset();

    controller.setSwitch (PreviewController::ndiSwitch, true);
    ASSERT_NE (preview(), nullptr);
    EXPECT_EQ (preview()->getParentComponent(), nullptr);
}

TEST_F (PreviewControllerTest, TheGuideIsHandedOverWithItsOpacityAndHiddenAsZero)
{
    useSixteenByNineStage();
    controller.setSwitch (PreviewController::spoutSwitch, true);
    auto& renderer = preview()->getRenderer();
    EXPECT_FALSE (renderer.getGuideImage().isValid());

    controller.setGuideImage (writePicture (folder.getChildFile ("stage.png"), juce::Colours::blue));
    ASSERT_TRUE (controller.hasGuide());
    EXPECT_EQ (renderer.getGuideImage().getWidth(), 40);
    EXPECT_FLOAT_EQ (renderer.getGuideOpacity(), 0.15f);

    controller.setGuideOpacity (0.5f);
    EXPECT_FLOAT_EQ (renderer.getGuideOpacity(), 0.5f);

    controller.setHidden (controller.getGuide()->getUid(), true);
    controller.updatePreview();
    EXPECT_FLOAT_EQ (renderer.getGuideOpacity(), 0.0f);

    controller.removeGuide();
    EXPECT_FALSE (renderer.getGuideImage().isValid());
}

TEST_F (PreviewControllerTest, TheEmbeddedPreviewPublishesTheCompositionThroughTheStageSlices)
{
    PatternPublisher arena ({ "--size", "64x32", "--pattern", "solid:ff0000" });
    ASSERT_TRUE (arena.started);

    // A 16 x 16 stage with one 8 x 16 slice on its left: the output is
    // (-80, -80, 168, 176), the slice covers x 80..88, y 80..96 of it.
    controller.setStageSize (16, 16);
    controller.setScreens ({ screenWith (1, { juce::Rectangle<float> (0, 0, 8, 16) }) });
    controller.setEmbedParent (&sideBar);
    controller.setSwitch (PreviewController::spoutSwitch, true);

    platform::SharedFrame::Frame frame;
    platform::SharedFrameReader reader (Channel::spout, PreviewRenderer::previewSenderName);
    ASSERT_TRUE (pumpUntil ([&] { return reader.readFrame (frame) && frame.width == 168
                                          && pixelAt (frame, 84, 88).getRed() > 240; }));
    EXPECT_EQ (frame.height, 176);
    EXPECT_EQ (pixelAt (frame, 84, 88).getARGB(), 0xffff0000u);
    EXPECT_EQ (pixelAt (frame, 92, 88).getAlpha(), 0);   // right of the slice
    EXPECT_EQ (pixelAt (frame, 84, 70).getAlpha(), 0);   // above it

    // Turning Spout off deletes the preview and releases the sender.
    controller.setSwitch (PreviewController::spoutSwitch, false);
    EXPECT_EQ (preview(), nullptr);
    EXPECT_TRUE (pumpUntil ([] { return ! platform::SharedFrameReader::isRegistered (Channel::spout, PreviewRenderer::previewSenderName); }));
}

// Without a window manager the window has no title bar nor frame, and the
// picture covers all of it: the corner resizer is what the user has, drawn
// over the picture and dragged with the real pointer.
TEST_F (PreviewControllerTest, ACornerDragResizesTheWindowInTheOutputsShape)
{
    useSixteenByNineStage();
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (window(), nullptr);

    WindowOnScreen screen (*window());
    ASSERT_TRUE (screen.probe.isAvailable());
    ASSERT_TRUE (screen.waitUntilShown());
    const auto before = screen.bounds();
    ASSERT_EQ (before.getWidth(), 640);
    ASSERT_EQ (before.getHeight(), 360);

    auto isLightGrey = [] (juce::Colour c)
    {
        return c.getRed() > 150 && std::abs (c.getRed() - c.getGreen()) < 10 && std::abs (c.getRed() - c.getBlue()) < 10;
    };
    auto lightGreyPixels = [&] (const juce::Image& picture)
    {
        int count = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                count += isLightGrey (picture.getPixelAt (x, y)) ? 1 : 0;

        return count;
    };

    const auto corner = before.withTrimmedLeft (before.getWidth() - 18).withTrimmedTop (before.getHeight() - 18);
    EXPECT_TRUE (pumpUntil ([&] { return lightGreyPixels (screen.probe.grab (corner)) > 10; })) << "no resizer shows in the corner";

    // A user's drag: press in the corner, move out in steps, release.
    const auto start = before.getBottomRight() - juce::Point<int> (4, 4);
    ASSERT_TRUE (screen.probe.press (start));

    for (int step = 1; step <= 8; ++step)
        screen.probe.moveTo (start + juce::Point<int> (step * 40, step * 10));

    screen.probe.release();

    // 320 wider and 80 higher: the width the user dragged to, the output's shape.
    const auto expected = before.withSize (960, 540);
    EXPECT_TRUE (pumpUntil ([&] { return screen.bounds() == expected; })) << screen.bounds().toString();
    EXPECT_EQ (window()->getScreenBounds(), expected) << window()->getScreenBounds().toString();
    EXPECT_EQ (preview()->getScreenBounds(), expected) << preview()->getScreenBounds().toString();
}

// A window manager, or a tool such as xdotool, sets the size as it likes;
// the window then takes the output's shape again: the side changed more,
// for its length, keeps it. One after the other, from 640 x 360.
TEST_F (PreviewControllerTest, ASizeSetFromOutsideEndsInTheOutputsShape)
{
    useSixteenByNineStage();
    controller.setSwitch (PreviewController::windowSwitch, true);
    ASSERT_NE (window(), nullptr);

    WindowOnScreen screen (*window());
    ASSERT_TRUE (screen.probe.isAvailable());
    ASSERT_TRUE (screen.waitUntilShown());
    const auto topLeft = screen.bounds().getPosition();

    struct Case { int width, height; int expectedWidth, expectedHeight; };
    const Case cases[] = {
        { 1200, 300,  1200, 675 },     // wider and lower: the width stays
        { 640, 360,   640, 360 },      // a size in the shape is taken as it comes
        { 1200, 300,  1200, 675 },     // the same wrong size again is mended again
        { 1200, 800,  1422, 800 },     // higher only: the height stays
        { 1040, 800,  1040, 585 },     // narrower only: the width stays, not the old one
        { 50, 50,     178, 100 },      // below the smallest size
    };

    for (auto& c : cases)
    {
        ASSERT_TRUE (screen.probe.resize (screen.id, c.width, c.height));
        const juce::Rectangle<int> expected (topLeft.x, topLeft.y, c.expectedWidth, c.expectedHeight);
        EXPECT_TRUE (pumpUntil ([&] { return screen.bounds() == expected && window()->getScreenBounds() == expected; }))
            << c.width << "x" << c.height << " ended as " << screen.bounds().toString();
        EXPECT_EQ (preview()->getScreenBounds(), expected) << preview()->getScreenBounds().toString();
    }
}
