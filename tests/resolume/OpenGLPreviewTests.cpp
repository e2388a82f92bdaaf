/*
 * Tests the OpenGL preview and its hidden host window. The preview's close button sits 5 pixels in
 * from the top-right corner at up to 20 by 20 and shrinks as the preview does. Clicking it calls
 * onClose only when one is set, and the preview lets clicks pass to its children but takes none
 * itself. The button also reaches the renderer as an overlay image with an area given in fractions
 * of the preview's size. The window tests check the desktop style flags: no taskbar entry and no
 * native buttons, with a title bar only in native mode.
 */
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"

#include <gtest/gtest.h>

TEST (OpenGLPreview, TheCloseButtonSitsInTheTopRightCornerAndShrinksWithThePreview)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // Each size is paired with the bounds the button must get. At 640 by 20 the 5-pixel top margin
    // leaves room for only 10 pixels of height. When the width cannot hold the button plus its
    // margins, as at 8, the width drops to zero at the left margin. At 1 by 1 both sides are zero.
    const Case cases[] = {
        { 640, 360, { 615, 5, 20, 20 } },
        { 640, 20,  { 615, 5, 20, 10 } },
        { 8, 100,   { 5, 5, 0, 20 } },
        { 1, 1,     { 5, 5, 0, 0 } },
    };

    for (auto& c : cases)
    {
        // A fresh preview for each case, so no bounds carry over from the previous size.
        OpenGLPreview preview;
        preview.setSize (c.w, c.h);
        EXPECT_EQ (preview.getCloseButton().getBounds(), c.expected) << c.w << "x" << c.h;
    }
}

TEST (OpenGLPreview, ClickingTheCloseButtonCallsOnCloseOnceAndNothingWhenUnset)
{
    OpenGLPreview preview;
    preview.setSize (640, 360);

    preview.getCloseButton().triggerClick();
    // JUCE delivers triggerClick asynchronously, so the message loop must run before onClose could
    // have been called.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // unset: nothing happens

    int closes = 0;
    preview.onClose = [&] { ++closes; };
    preview.getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The first click, made while onClose was unset, must not be counted here.
    EXPECT_EQ (closes, 1);

    // The preview itself takes no clicks, its close button does.
    bool self = true, children = false;
    preview.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (OpenGLPreview, OnlyTheEmbeddedOnePixelPreviewPaintsTheWindowBackground)
{
    OpenGLPreview preview;
    preview.getCloseButton().setVisible (false);
    // The colour the 1-by-1 case is expected to fill with.
    auto background = preview.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    // The last argument clears the image, so unpainted pixels stay fully transparent.
    juce::Image canvas (juce::Image::ARGB, 2, 2, true);
    {
        juce::Graphics g (canvas);
        preview.setSize (1, 1);
        preview.paint (g);
    }
    EXPECT_EQ (canvas.getPixelAt (0, 0), background);

    // Cleared so a pixel left by the first paint cannot satisfy the second check.
    canvas.clear (canvas.getBounds());
    {
        juce::Graphics g (canvas);
        preview.setSize (2, 2);
        preview.paint (g);
    }
    // juce::Colour() is transparent black, so at 2 by 2 paint must leave the canvas untouched.
    EXPECT_EQ (canvas.getPixelAt (0, 0), juce::Colour());
}

// The preview's context paints no components: the renderer draws the close
// button's picture over its place in the window.
TEST (OpenGLPreview, TheCloseButtonIsHandedToTheRendererAsAPictureOfItsPlace)
{
    OpenGLPreview preview;
    preview.setSize (640, 360);
    auto& renderer = preview.getRenderer();
    auto& button = dynamic_cast<SvgButton&> (preview.getCloseButton());

    // The overlay area is normalised to the preview: the 615, 5, 20, 20 button in a 640 by 360
    // preview becomes 615/640, 5/360, 20/640, 20/360.
    auto area = renderer.getWindowOverlayArea (PreviewRenderer::closeButtonOverlay);
    EXPECT_FLOAT_EQ (area.getX(), 615.0f / 640.0f);
    EXPECT_FLOAT_EQ (area.getY(), 5.0f / 360.0f);
    EXPECT_FLOAT_EQ (area.getWidth(), 20.0f / 640.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 20.0f / 360.0f);

    // The picture shows the button in its colour for the state it is in.
    auto countPixelsOf = [] (const juce::Image& picture, juce::Colour colour)
    {
        int count = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                count += picture.getPixelAt (x, y) == colour ? 1 : 0;

        return count;
    };

    auto normal = button.getColourForState (false, false), hovered = button.getColourForState (true, false);
    ASSERT_NE (normal, hovered);
    // More than 40 matching pixels shows the picture holds the button drawn in its normal colour,
    // with some margin for antialiased edges.
    EXPECT_GT (countPixelsOf (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay), normal), 40);

    // Changing the button's state must redraw the picture, so no normal-colour pixels remain and
    // hovered ones appear.
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (countPixelsOf (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay), normal), 0);
    EXPECT_GT (countPixelsOf (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay), hovered), 40);

    // It follows the preview's size, and goes with the button.
    preview.setSize (320, 180);
    // After resizing to 320 wide the button sits at 320 - 20 - 5 = 295.
    EXPECT_FLOAT_EQ (renderer.getWindowOverlayArea (PreviewRenderer::closeButtonOverlay).getX(), 295.0f / 320.0f);

    button.setVisible (false);
    EXPECT_FALSE (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay).isValid());
    button.setVisible (true);
    EXPECT_TRUE (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay).isValid());

    // At 1 by 1 the button has zero size, so there is no image to hand over.
    preview.setSize (1, 1);
    EXPECT_FALSE (renderer.getWindowOverlayImage (PreviewRenderer::closeButtonOverlay).isValid());
}

TEST (HiddenResizableWindow, HasNoTaskbarEntryNorNativeButtons)
{
    HiddenResizableWindow window ("Preview");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getName(), "Preview");

    // The flags are checked with and without a native title bar: the taskbar and button bits stay
    // clear either way, and only the title bar bit follows the mode.
    for (bool native : { false, true })
    {
        window.setUsingNativeTitleBar (native);
        auto flags = window.getDesktopWindowStyleFlags();
        EXPECT_EQ (flags & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_EQ (flags & (juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowHasMinimiseButton
                            | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowIsResizable), 0);
        EXPECT_EQ ((flags & juce::ComponentPeer::windowHasTitleBar) != 0, native);
    }

    // Checks the live peer's flags too, not just the flags the window would request.
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
}

// Resizable, it tells the system so, and a window manager gives it a frame to
// resize it by; still no taskbar entry nor native buttons.
TEST (HiddenResizableWindow, AResizableOneOffersTheSystemItsFrameAndShowsItsCorner)
{
    HiddenResizableWindow window ("Preview");
    window.setUsingNativeTitleBar (true);
    window.setResizable (true, true);
    window.setSize (300, 200);

    ASSERT_NE (window.getPeer(), nullptr);
    auto flags = window.getPeer()->getStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowIsResizable, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_EQ (flags & (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasCloseButton
                        | juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);

    // The framework would hide its corner beside a native title bar.
    auto* corner = window.getCornerResizer();
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    // An 18-pixel corner in the bottom-right of a 300 by 200 window starts at 300 - 18 = 282 and
    // 200 - 18 = 182.
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (282, 182, 18, 18));
}
