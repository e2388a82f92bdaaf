#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preview window: no taskbar entry and no native window buttons. It is
// resized from its corner: by the framework's corner resizer, which shows
// whether or not a native title bar is used (without a window manager there
// is no title bar nor frame at all), and by the frame a window manager gives
// it. Whoever sets its size, it ends within its constrainer's limits and shape.
class HiddenResizableWindow : public juce::ResizableWindow,
                              private juce::AsyncUpdater
{
public:
    explicit HiddenResizableWindow (const juce::String& title);
    ~HiddenResizableWindow() override;

    int getDesktopWindowStyleFlags() const override;

    // The corner the user resizes the window by; null unless the window is
    // resizable from its corner. Setting another constrainer makes it anew.
    juce::Component* getCornerResizer() const noexcept     { return resizableCorner.get(); }

protected:
    void resized() override;

private:
    void handleAsyncUpdate() override;
    bool keepsToConstrainer (juce::Rectangle<int> bounds);
    juce::Rectangle<int> withConstrainedSize (juce::Rectangle<int> bounds);

    // The size before the last change, so that a change of one side keeps
    // that side and the other follows.
    juce::Rectangle<int> previousBounds;

    // The last correction: the bounds the window was brought back from, met
    // again before any other size, are left alone rather than fought over
    // with a window manager that insists.
    juce::Rectangle<int> correctedFrom, correctedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiddenResizableWindow)
};
