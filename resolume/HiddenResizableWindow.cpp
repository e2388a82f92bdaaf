#include "resolume/HiddenResizableWindow.h"

HiddenResizableWindow::HiddenResizableWindow (const juce::String& title)
    : juce::ResizableWindow (title, false)
{
    // Added here rather than by the base, whose constructor would not see our style flags.
    addToDesktop (getDesktopWindowStyleFlags());
}

int HiddenResizableWindow::getDesktopWindowStyleFlags() const
{
    return juce::ResizableWindow::getDesktopWindowStyleFlags()
         & (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowHasTitleBar);
}
