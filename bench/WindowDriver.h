#pragma once

// Drives another program's window from outside, as a user would, and times
// what it redraws: input through the XTest extension, and the window's
// drawing watched through the DAMAGE extension (every rectangle the program
// puts into the window is reported as it reaches the X server). An
// interaction is timed from the moment its input is sent until the window's
// last damage before a quiet spell; its damaged area (the union of the
// rectangles, in pixels) and the number of rectangles are kept with it.
// Header-only: each benchmark is one executable made from one source file.

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <chrono>
#include <map>
#include <optional>
#include <poll.h>
#include <thread>

class WindowDriver
{
public:
    using Clock = std::chrono::steady_clock;

    // One interaction's redraw: from the input until the last damage.
    struct Redraw
    {
        double ms = -1.0;            // input until the last damage; -1 when nothing was redrawn
        double firstMs = -1.0;       // input until the first damage
        double wholeMs = -1.0;       // input until the damage first covered an area of the screen's size; -1 when it never did
        double windowMadeMs = -1.0;  // input until the first top-level window was made, when new windows are watched
        juce::int64 area = 0;        // pixels damaged (each pixel once)
        int rectangles = 0;

        bool happened() const noexcept     { return ms >= 0.0; }
    };

    WindowDriver() : display (XOpenDisplay (nullptr))
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (display != nullptr
             && XDamageQueryExtension (display, &damageEventBase, &errorBase)
             && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            usable = true;
    }

    ~WindowDriver()
    {
        stopWatching();

        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isUsable() const noexcept     { return usable; }

    // Watches this window's drawing from now on; the area is in the window's
    // own coordinates.
    void watch (unsigned long window, juce::Point<int> screenOrigin)
    {
        stopWatching();
        watched = window;
        origin = screenOrigin;
        addDamage (window);
        XSync (display, False);
    }

    // Watches the drawing of every top-level window made from now on, each
    // from the moment it is made: a program about to be launched, whose
    // windows do not exist yet (the framework may make more than one, or
    // make one again while it sets it up). Nothing draws into a window
    // before the window is mapped, long after the window is made, so the
    // program's first picture is never missed. The area is then the union
    // over all of them, in each window's own coordinates. Input needs watch().
    // Windows of other programs are watched too: on a display of its own,
    // the launched program is the only one that makes windows.
    void watchWindowsMadeFromNowOn()
    {
        stopWatching();
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        watchingNewWindows = true;
        firstWindowMade.reset();
        XSync (display, False);
    }

    void stopWatching()
    {
        if (watchingNewWindows)
        {
            XSelectInput (display, DefaultRootWindow (display), NoEventMask);
            watchingNewWindows = false;
        }

        // A window that is gone took its damage object with it; destroying
        // that again is an error, which the caller's error handler ignores.
        for (auto& [window, damage] : damages)
            XDamageDestroy (display, damage);

        if (! damages.empty())
            XSync (display, False);

        damages.clear();
        watched = 0;
    }

    // Damage inside this area (window coordinates) that arrives later than
    // `after` is not counted: the autosave hides the tool bar's save button
    // about a second after an edit, which is no part of the edit's redraw.
    void ignoreLateDamageIn (juce::Rectangle<int> area, std::chrono::milliseconds after)
    {
        lateArea = area;
        lateAfter = after;
    }

    // Damage inside this area is not counted at all while set (a text
    // field's blinking caret).
    void setIgnoredArea (std::optional<juce::Rectangle<int>> area)   { ignoredArea = area; }

    //==============================================================================
    // Input, at positions in the watched window's coordinates. Each returns
    // the moment its input was sent.
    Clock::time_point moveTo (juce::Point<int> position)
    {
        auto sent = Clock::now();
        XTestFakeMotionEvent (display, -1, origin.x + position.x, origin.y + position.y, CurrentTime);
        XFlush (display);
        return sent;
    }

    Clock::time_point press (int button = 1)
    {
        auto sent = Clock::now();
        trace ("press", sent);
        XTestFakeButtonEvent (display, (unsigned) button, True, CurrentTime);
        XFlush (display);
        return sent;
    }

    Clock::time_point release (int button = 1)
    {
        auto sent = Clock::now();
        XTestFakeButtonEvent (display, (unsigned) button, False, CurrentTime);
        XFlush (display);
        return sent;
    }

    // A press and release where the pointer is.
    Clock::time_point click (int button = 1)
    {
        auto sent = press (button);
        release (button);
        return sent;
    }

    // A key typed with modifiers held (X keysyms, e.g. XK_z with XK_Control_L).
    Clock::time_point type (KeySym key, std::initializer_list<KeySym> modifiers = {})
    {
        for (auto modifier : modifiers)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, modifier), True, CurrentTime);

        XFlush (display);

        // Held a moment first, as a hand holds them: sent in one burst with
        // the key, the key was at times handled only at the next input (an
        // undo seconds late), read with the modifier's events into the
        // program's queue while it was busy with the modifier.
        if (modifiers.size() > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (40));

        auto sent = Clock::now();
        trace ("key", sent);
        auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        for (auto modifier : modifiers)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, modifier), False, CurrentTime);

        XFlush (display);
        return sent;
    }

    void typeText (const juce::String& text)
    {
        for (auto c : text)
            type (c == '.' ? XK_period : (c == '-' ? XK_minus : (KeySym) (XK_0 + (c - '0'))));
    }

    //==============================================================================
    // The redraw that followed an input sent at `sent`: damage is gathered
    // until none has come for `quiet`; nothing within `firstWithin` means
    // nothing was redrawn.
    Redraw redrawAfter (Clock::time_point sent,
                        std::chrono::milliseconds quiet = std::chrono::milliseconds (400),
                        std::chrono::milliseconds firstWithin = std::chrono::milliseconds (5000))
    {
        Redraw result;
        juce::RectangleList<int> damaged;
        std::optional<Clock::time_point> first, last;

        for (;;)
        {
            auto now = Clock::now();
            auto deadline = last.has_value() ? *last + quiet : sent + firstWithin;

            if (now >= deadline)
                break;

            for (auto& rectangle : nextDamage (deadline))
            {
                if (isIgnored (rectangle.area, rectangle.when - sent))
                    continue;

                if (! first.has_value())
                    first = rectangle.when;

                last = rectangle.when;
                damaged.add (rectangle.area);
                ++result.rectangles;

                if (result.wholeMs < 0.0 && damaged.containsRectangle (screenArea()))
                    result.wholeMs = std::chrono::duration<double, std::milli> (rectangle.when - sent).count();
            }
        }

        if (firstWindowMade.has_value())
            result.windowMadeMs = std::chrono::duration<double, std::milli> (*firstWindowMade - sent).count();

        if (last.has_value())
        {
            result.ms = std::chrono::duration<double, std::milli> (*last - sent).count();
            result.firstMs = std::chrono::duration<double, std::milli> (*first - sent).count();

            for (auto& r : damaged)
                result.area += (juce::int64) r.getWidth() * r.getHeight();
        }

        return result;
    }

    // Waits until the window has drawn nothing for `quiet` (at most `atMost`).
    void settle (std::chrono::milliseconds quiet, std::chrono::milliseconds atMost = std::chrono::milliseconds (30000))
    {
        auto start = Clock::now();
        auto last = start;

        while (Clock::now() - last < quiet && Clock::now() - start < atMost)
            for (auto& rectangle : nextDamage (last + quiet))
                if (! isIgnored (rectangle.area, {}))
                    last = rectangle.when;
    }

    // A user's pause: the window settles, then is left without input for
    // `spell`. What it draws meanwhile (the program keeps its window's image
    // in use with a pixel's repaint) is read and let go.
    void pause (std::chrono::milliseconds spell)
    {
        settle (std::chrono::milliseconds (300));
        const auto end = Clock::now() + spell;

        while (Clock::now() < end)
            nextDamage (end);
    }

    // The pixel values of an area of the watched window, as the X server holds them.
    std::vector<unsigned long> pixelsOf (juce::Rectangle<int> area)
    {
        std::vector<unsigned long> pixels;
        auto* image = XGetImage (display, (Drawable) watched, area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return pixels;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));

        XDestroyImage (image);
        return pixels;
    }

    // Waits until the condition holds (at most `atMost`), reading the
    // damage meanwhile; false when it did not.
    template <typename Condition>
    bool waitUntil (Condition&& condition, std::chrono::milliseconds atMost)
    {
        auto deadline = Clock::now() + atMost;

        while (! condition())
        {
            if (Clock::now() >= deadline)
                return false;

            nextDamage (Clock::now() + std::chrono::milliseconds (20));
        }

        return true;
    }

private:
    void trace (const char* what, Clock::time_point when) const
    {
        if (tracing)
            std::fprintf (stderr, "%.1f ms: %s\n", std::chrono::duration<double, std::milli> (when.time_since_epoch()).count(), what);
    }

    juce::Rectangle<int> screenArea() const
    {
        return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
    }

    struct Damaged
    {
        juce::Rectangle<int> area;
        Clock::time_point when;
    };

    bool isIgnored (juce::Rectangle<int> area, Clock::duration sinceInput) const
    {
        // The program repaints its window's first pixel, unchanged, after
        // two seconds without painting, to keep the window's image in use.
        // It answers no input: an interaction that drew nothing would
        // otherwise be timed until that pixel came.
        if (area == juce::Rectangle<int> (0, 0, 1, 1))
            return true;

        if (ignoredArea.has_value() && ignoredArea->contains (area))
            return true;

        return ! lateArea.isEmpty() && lateArea.contains (area) && sinceInput >= lateAfter;
    }

    // The damage that arrives before the deadline (none when it passes),
    // each dated when it was read.
    std::vector<Damaged> nextDamage (Clock::time_point deadline)
    {
        std::vector<Damaged> found;

        if (XPending (display) == 0)
        {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };

            if (wait > 0)
                ::poll (&descriptor, 1, (int) juce::jmin<long long> (wait + 1, 1000));
        }

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            auto when = Clock::now();

            if (event.type == CreateNotify && watchingNewWindows && event.xcreatewindow.parent == DefaultRootWindow (display))
            {
                if (! firstWindowMade.has_value())
                    firstWindowMade = when;

                addDamage (event.xcreatewindow.window);
            }
            else if (event.type == DestroyNotify)
            {
                // Its damage object went with it.
                damages.erase (event.xdestroywindow.window);
            }
            else if (event.type == damageEventBase + XDamageNotify)
            {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&> (event);

                if (damages.count ((unsigned long) notify.drawable) > 0)
                {
                    // KORV_BENCH_TRACE shows every rectangle as it arrives.
                    if (tracing)
                        std::fprintf (stderr, "  %.1f ms: %d %d %d %d\n", std::chrono::duration<double, std::milli> (when.time_since_epoch()).count(),
                                      notify.area.x, notify.area.y, notify.area.width, notify.area.height);

                    found.push_back ({ { notify.area.x, notify.area.y, notify.area.width, notify.area.height }, when });
                }
            }
        }

        return found;
    }

    void addDamage (unsigned long window)
    {
        if (damages.count (window) == 0)
            damages[window] = XDamageCreate (display, (Window) window, XDamageReportRawRectangles);
    }

    Display* display = nullptr;
    bool usable = false;
    int damageEventBase = 0;
    unsigned long watched = 0;
    std::map<unsigned long, Damage> damages;
    bool watchingNewWindows = false;
    std::optional<Clock::time_point> firstWindowMade;
    juce::Point<int> origin;
    juce::Rectangle<int> lateArea;
    Clock::duration lateAfter {};
    std::optional<juce::Rectangle<int>> ignoredArea;
    const bool tracing = std::getenv ("KORV_BENCH_TRACE") != nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowDriver)
};
