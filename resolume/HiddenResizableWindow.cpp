#include "resolume/HiddenResizableWindow.h"

HiddenResizableWindow::HiddenResizableWindow (const juce::String& title)
    : juce::ResizableWindow (title, false)
{
    // Added here rather than by the base, whose constructor would not see our style flags.
    addToDesktop (getDesktopWindowStyleFlags());
}

HiddenResizableWindow::~HiddenResizableWindow()
{
    cancelPendingUpdate();
}

int HiddenResizableWindow::getDesktopWindowStyleFlags() const
{
    auto flags = juce::ResizableWindow::getDesktopWindowStyleFlags()
               & (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowHasTitleBar);

    // Without it a window manager offers no resizable frame.
    if (isResizable())
        flags |= juce::ComponentPeer::windowIsResizable;

    return flags;
}

void HiddenResizableWindow::resized()
{
    juce::ResizableWindow::resized();

    // The framework hides its corner resizer whenever the native title bar is
    // used, trusting the system's frame; there may be none.
    if (resizableCorner != nullptr)
        resizableCorner->setVisible (! isFullScreen() && ! isKioskMode());

    // A size the framework set went through the constrainer already; one set
    // from outside (a window manager, another program) is brought within it
    // once the system's own resize is over: set now, it would not reach the
    // system while the framework takes the system's size in.
    if (keepsToConstrainer (getBounds()))
        previousBounds = getBounds();
    else
        triggerAsyncUpdate();
}

void HiddenResizableWindow::handleAsyncUpdate()
{
    auto bounds = getBounds();

    if (keepsToConstrainer (bounds) || bounds == correctedFrom)
    {
        previousBounds = bounds;
        return;
    }

    // Only the size: where the window is stays the business of whoever put
    // it there. The side changed more keeps its length.
    correctedFrom = bounds;
    getConstrainer()->checkBounds (bounds, previousBounds.isEmpty() ? bounds : previousBounds, {},
                                   false, false, false, false);
    setBounds (bounds);
}

bool HiddenResizableWindow::keepsToConstrainer (juce::Rectangle<int> bounds)
{
    auto* constrainer = getConstrainer();

    if (constrainer == nullptr || isFullScreen() || isMinimised() || isKioskMode() || bounds.isEmpty())
        return true;

    auto w = bounds.getWidth(), h = bounds.getHeight();

    if (w < constrainer->getMinimumWidth() || w > constrainer->getMaximumWidth()
         || h < constrainer->getMinimumHeight() || h > constrainer->getMaximumHeight())
        return false;

    // Whole pixels: the shape holds when either side follows from the other.
    auto aspect = constrainer->getFixedAspectRatio();
    return aspect <= 0.0 || juce::roundToInt (w / aspect) == h || juce::roundToInt (h * aspect) == w;
}
