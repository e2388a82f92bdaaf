#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a window's painted image alive through idle spells, so that the
// first thing the user does after a pause answers as fast as the rest.
//
// The framework's X11 window frees the image it paints into after three
// seconds without a repaint, and makes a new one when the window next
// paints, at the size of everything that repaint covers. A selection
// repaints the item on the stage and the inspector at the window's edge, so
// the new image spans most of a full-screen window, and each of its pages
// is faulted in as it is first cleared: on a show-sized stage that cost
// the first click after a pause more than a frame.
//
// The keeper repaints one pixel of the window (it looks the same) whenever
// the window has not painted for a while, which keeps the image in use. It
// waits for the window's own paints: an idle window costs one tiny paint
// every two seconds, a busy one nothing.
class WindowImageKeeper final : private juce::Timer
{
public:
    static constexpr int defaultIdleMs = 2000;

    explicit WindowImageKeeper (juce::Component& window, int idleMs = defaultIdleMs);
    ~WindowImageKeeper() override;

    // The window calls this at the end of each of its paints (from
    // paintOverChildren, which every paint of a window reaches).
    void windowPainted();

private:
    void timerCallback() override;

    juce::Component& window;
    const int idleMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowImageKeeper)
};
