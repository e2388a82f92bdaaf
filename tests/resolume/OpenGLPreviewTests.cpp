#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"

#include <gtest/gtest.h>

TEST (OpenGLPreview, TheCloseButtonSitsInTheTopRightCornerAndShrinksWithThePreview)
{
    struct Case { int w, h; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 640, 360, { 615, 5, 20, 20 } },
        { 640, 20,  { 615, 5, 20, 10 } },
        { 8, 100,   { 5, 5, 0, 20 } },
        { 1, 1,     { 5, 5, 0, 0 } },
    };

    for (auto& c : cases)
    {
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // unset: nothing happens

    int closes = 0;
    preview.onClose = [&] { ++closes; };
    preview.getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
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
    auto background = preview.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    juce::Image canvas (juce::Image::ARGB, 2, 2, true);
    {
        juce::Graphics g (canvas);
        preview.setSize (1, 1);
        preview.paint (g);
    }
    EXPECT_EQ (canvas.getPixelAt (0, 0), background);

    canvas.clear (canvas.getBounds());
    {
        juce::Graphics g (canvas);
        preview.setSize (2, 2);
        preview.paint (g);
    }
    EXPECT_EQ (canvas.getPixelAt (0, 0), juce::Colour());
}

TEST (HiddenResizableWindow, HasNoTaskbarEntryNorNativeButtons)
{
    HiddenResizableWindow window ("Preview");
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getName(), "Preview");

    for (bool native : { false, true })
    {
        window.setUsingNativeTitleBar (native);
        auto flags = window.getDesktopWindowStyleFlags();
        EXPECT_EQ (flags & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_EQ (flags & (juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowHasMinimiseButton
                            | juce::ComponentPeer::windowHasMaximiseButton | juce::ComponentPeer::windowIsResizable), 0);
        EXPECT_EQ ((flags & juce::ComponentPeer::windowHasTitleBar) != 0, native);
    }

    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
}
