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
    auto bounds = getBounds();

    if (! keepsToConstrainer (bounds))
    {
        triggerAsyncUpdate();
        return;
    }

    // A size reached other than by a correction of ours (the user's drag, a
    // fitting size set from outside) ends the stand-off with a window manager
    // that insists: a wrong size met later is corrected again.
    if (bounds != correctedTo)
        correctedFrom = {};

    previousBounds = bounds;
}

void HiddenResizableWindow::handleAsyncUpdate()
{
    auto bounds = getBounds();

    if (keepsToConstrainer (bounds) || bounds == correctedFrom)
    {
        previousBounds = bounds;
        return;
    }

    correctedFrom = bounds;
    correctedTo = withConstrainedSize (bounds);
    setBounds (correctedTo);
}

juce::Rectangle<int> HiddenResizableWindow::withConstrainedSize (juce::Rectangle<int> bounds)
{
    auto previous = previousBounds.isEmpty() ? bounds : previousBounds;

    // The side changed more, for its length, is the one that was meant: it
    // keeps its length and the other follows, so that a window made
    // narrower by its side alone does not spring back to its old width.
    auto widthChange = std::abs (bounds.getWidth() - previous.getWidth()) / (double) previous.getWidth();
    auto heightChange = std::abs (bounds.getHeight() - previous.getHeight()) / (double) previous.getHeight();
    auto keepWidth = widthChange >= heightChange;

    auto constrained = bounds;
    getConstrainer()->checkBounds (constrained, previous, {}, false, false, ! keepWidth, keepWidth);

    // Only the size: where the window is stays the business of whoever put it there.
    return constrained.withPosition (bounds.getPosition());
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
