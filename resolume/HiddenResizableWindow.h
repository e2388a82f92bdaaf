#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preview window: no taskbar entry and no native window buttons or
// frame; it is resized through the framework's corner resizer.
class HiddenResizableWindow : public juce::ResizableWindow
{
public:
    explicit HiddenResizableWindow (const juce::String& title);

    int getDesktopWindowStyleFlags() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiddenResizableWindow)
};
