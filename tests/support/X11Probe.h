#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <sys/types.h>

// Looks at the X display from outside a program, the way a user would: which
// top-level windows a process shows, what they show, and clicks into them.
// libX11 and libXtst are loaded at run time, so tests need no link to them.
class X11Probe
{
public:
    // The display DISPLAY names, or the one named here.
    explicit X11Probe (const juce::String& displayName = {});
    ~X11Probe();

    bool isAvailable() const noexcept   { return display != nullptr; }

    struct Window
    {
        unsigned long id = 0;
        juce::String name;
        juce::Rectangle<int> bounds;    // on the screen
    };

    // The mapped top-level windows that carry this process id.
    juce::Array<Window> findWindowsOf (pid_t pid);

    // Where a window found earlier is on the screen now; empty once it is
    // no longer mapped. One round trip less than looking it up again.
    std::optional<juce::Rectangle<int>> boundsOf (unsigned long window);

    // What the screen shows inside the area, as RGB.
    juce::Image grab (juce::Rectangle<int> screenArea);

    // A left click at a screen position (needs the XTest extension).
    bool click (juce::Point<int> screenPosition);

    // The parts of a drag with the left button, as a user's hand makes them.
    bool press (juce::Point<int> screenPosition);
    bool moveTo (juce::Point<int> screenPosition);
    bool release();

    // Sets a window's size from outside its program, as a window manager or
    // a tool such as xdotool does.
    bool resize (unsigned long window, int width, int height);

    // The native windows inside a window, one level down; -1 when the window
    // cannot be asked.
    int countChildWindows (unsigned long window);

    // Tells the window's owner that all of it must be drawn again, as the
    // server does when a window that covered it goes away.
    bool expose (unsigned long window);

private:
    juce::String readName (unsigned long window);

    struct Library;
    struct QuietErrors;
    std::unique_ptr<Library> x;
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (X11Probe)
};
