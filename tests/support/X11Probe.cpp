/*
 * Finds, measures, captures and drives windows on an X display through libX11 and libXtst
 * functions that Library resolves with dlopen and dlsym, so no X library is linked. The
 * constructor opens the display only when every libX11 function was found. While no display is
 * open, each public method returns an empty or false result; the input methods do the same when
 * the XTest functions are missing. Methods that query or change other processes' windows hold a
 * QuietErrors for their whole body. X errors from windows that vanish mid-call are swallowed, and
 * the previous handler comes back after a sync.
 */
#include "support/X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

// Owns the two dlopen handles and one function pointer per X call used below; a library or symbol
// that cannot be found leaves its pointers null.
struct X11Probe::Library
{
    Library()
    {
        // RTLD_LOCAL keeps these symbols out of the process's global namespace, so they are
        // reached only through the pointers loaded below.
        x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 != nullptr)
        {
            load (x11, openDisplay, "XOpenDisplay");
            load (x11, closeDisplay, "XCloseDisplay");
            load (x11, queryTree, "XQueryTree");
            load (x11, getWindowProperty, "XGetWindowProperty");
            load (x11, internAtom, "XInternAtom");
            load (x11, getWindowAttributes, "XGetWindowAttributes");
            load (x11, translateCoordinates, "XTranslateCoordinates");
            load (x11, getImage, "XGetImage");
            load (x11, destroyImage, "XDestroyImage");
            load (x11, free, "XFree");
            load (x11, sync, "XSync");
            load (x11, setErrorHandler, "XSetErrorHandler");
            load (x11, clearArea, "XClearArea");
            load (x11, resizeWindow, "XResizeWindow");
        }

        // The XTest pointers are checked where they are used, not in complete(), so without
        // libXtst everything except click, press, moveTo and release still works.
        if (xtst != nullptr)
        {
            load (xtst, fakeMotion, "XTestFakeMotionEvent");
            load (xtst, fakeButton, "XTestFakeButtonEvent");
        }
    }

    ~Library()
    {
        if (xtst != nullptr) ::dlclose (xtst);
        // libX11 stays loaded: other parts of the process may still use it.
    }

    // Stores dlsym's result in the pointer's own type; a name the library lacks yields null.
    template <typename Fn>
    static void load (void* lib, Fn& fn, const char* name)   { fn = reinterpret_cast<Fn> (::dlsym (lib, name)); }

    // True only when every libX11 pointer is set; the two XTest pointers are left out on purpose.
    bool complete() const
    {
        return openDisplay && closeDisplay && queryTree && getWindowProperty && internAtom
            && getWindowAttributes && translateCoordinates && getImage && destroyImage && free && sync && setErrorHandler
            && clearArea && resizeWindow;
    }

    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*queryTree) (Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned int*) = nullptr;
    int (*getWindowProperty) (Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*, unsigned char**) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    Status (*getWindowAttributes) (Display*, ::Window, XWindowAttributes*) = nullptr;
    Bool (*translateCoordinates) (Display*, ::Window, ::Window, int, int, int*, int*, ::Window*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    int (*destroyImage) (XImage*) = nullptr;
    int (*free) (void*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*clearArea) (Display*, ::Window, int, int, unsigned int, unsigned int, Bool) = nullptr;
    int (*resizeWindow) (Display*, ::Window, unsigned int, unsigned int) = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, Bool, unsigned long) = nullptr;
};

// An empty name passes null to XOpenDisplay, which then uses the DISPLAY variable. When a libX11
// function is missing or the open fails, display stays null and isAvailable() reports false.
X11Probe::X11Probe (const juce::String& displayName) : x (std::make_unique<Library>())
{
    if (x->complete())
        display = x->openDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
}

X11Probe::~X11Probe()
{
    if (display != nullptr)
        x->closeDisplay (static_cast<Display*> (display));
}

namespace
{
    // Windows of other processes come and go while we look at them.
    int ignoreErrors (Display*, XErrorEvent*)   { return 0; }
}

// Ignores X errors while alive, then restores the handler in place (the
// framework's own, in a test process that also shows windows).
struct X11Probe::QuietErrors
{
    explicit QuietErrors (X11Probe& p) : probe (p)
    {
        // setErrorHandler returns the handler it replaces, kept as void* so the destructor can put
        // it back.
        previous = (void*) probe.x->setErrorHandler (ignoreErrors);
    }

    ~QuietErrors()
    {
        // Xlib reports errors asynchronously, so the sync makes the server answer every request of
        // this scope while ignoreErrors is still installed; restoring first could send those
        // errors to the previous handler.
        probe.x->sync (static_cast<Display*> (probe.display), False);
        probe.x->setErrorHandler ((XErrorHandler) previous);
    }

    X11Probe& probe;
    void* previous = nullptr;
};

// Tries _NET_WM_NAME, then WM_NAME, and returns an empty string when neither yields text. It
// relies on the caller's QuietErrors, as in findWindowsOf.
juce::String X11Probe::readName (unsigned long w)
{
    auto* d = static_cast<Display*> (display);
    juce::String name;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;

    // Modern programs name their windows in UTF-8 under _NET_WM_NAME.
    if (x->getWindowProperty (d, w, x->internAtom (d, "_NET_WM_NAME", False), 0, 1024, False,
                              x->internAtom (d, "UTF8_STRING", False), &type, &format, &items, &remaining, &data) == Success
         && data != nullptr)
    {
        // For format 8, items counts bytes, so the name is read to its exact length without a
        // terminator; the length 1024 is in 32-bit units, capping the read at 4096 bytes.
        name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
        x->free (data);
        // Reset so a stale pointer cannot pass the data != nullptr check of the WM_NAME read
        // below.
        data = nullptr;
    }

    // Otherwise WM_NAME, in whichever encoding: plain ASCII reads the same in all of them.
    if (name.isEmpty()
         && x->getWindowProperty (d, w, XA_WM_NAME, 0, 1024, False, AnyPropertyType,
                                  &type, &format, &items, &remaining, &data) == Success
         && data != nullptr)
    {
        // Only 8-bit data is taken as text; other formats leave the name empty but are still
        // freed.
        if (format == 8)
            name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);

        x->free (data);
    }

    return name;
}

// Looks only at the root's direct children, in the order XQueryTree returns them. A window counts
// when its _NET_WM_PID equals pid and it is viewable.
juce::Array<X11Probe::Window> X11Probe::findWindowsOf (pid_t pid)
{
    juce::Array<Window> found;

    if (display == nullptr)
        return found;

    QuietErrors quiet (*this);
    auto* d = static_cast<Display*> (display);
    auto root = DefaultRootWindow (d);
    auto pidAtom = x->internAtom (d, "_NET_WM_PID", False);

    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // A failed query gives an empty result and leaves nothing to free.
    if (x->queryTree (d, root, &rootReturn, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        auto w = children[i];
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        // A one-item CARDINAL read; a window without the property yields no data and falls out at
        // the pid check below.
        if (x->getWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) != Success)
            continue;

        // Xlib hands format-32 data back as an array of C longs, hence the unsigned long read; -1
        // marks a window with no usable pid.
        auto windowPid = (items == 1 && data != nullptr) ? (pid_t) *reinterpret_cast<unsigned long*> (data) : (pid_t) -1;

        if (data != nullptr)
            x->free (data);

        XWindowAttributes attributes {};

        // Unmapped windows, and windows whose attributes cannot be read because they are already
        // gone, are left out.
        if (windowPid != pid || x->getWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        Window window;
        window.id = w;

        window.name = readName (w);

        int screenX = 0, screenY = 0;
        ::Window child = 0;
        // The window's own origin translated to root coordinates is its top-left corner on the
        // screen; the return value is ignored, so a vanished window keeps 0,0.
        x->translateCoordinates (d, w, root, 0, 0, &screenX, &screenY, &child);
        window.bounds = { screenX, screenY, attributes.width, attributes.height };
        found.add (window);
    }

    if (children != nullptr)
        x->free (children);

    return found;
}

// The same measurement as findWindowsOf for one known id, without the property and name reads.
// Gives std::nullopt when there is no display, or the window is gone or not viewable.
std::optional<juce::Rectangle<int>> X11Probe::boundsOf (unsigned long w)
{
    if (display == nullptr)
        return std::nullopt;

    QuietErrors quiet (*this);
    auto* d = static_cast<Display*> (display);
    XWindowAttributes attributes {};

    if (x->getWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    int screenX = 0, screenY = 0;
    ::Window child = 0;
    x->translateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &screenX, &screenY, &child);
    return juce::Rectangle<int> { screenX, screenY, attributes.width, attributes.height };
}

// Reads the area from the root window, so whatever lies on top there is captured. An empty area or
// a failed XGetImage gives a null image.
juce::Image X11Probe::grab (juce::Rectangle<int> area)
{
    if (display == nullptr || area.isEmpty())
        return {};

    QuietErrors quiet (*this);
    auto* d = static_cast<Display*> (display);
    // Processes this connection's earlier requests, such as a click or an expose, before the
    // pixels are read.
    x->sync (d, False);
    auto* image = x->getImage (d, DefaultRootWindow (d), area.getX(), area.getY(),
                               (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            // XGetPixel is a macro that calls through the image's own function table, so it needs
            // no pointer from Library.
            auto pixel = XGetPixel (image, px, py);
            // The fixed shifts fit a visual with red in bits 16-23, green in 8-15 and blue in 0-7:
            // pixel 0xFF8040 gives red 0xFF, green 0x80, blue 0x40.
            result.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> 16),
                                                     (juce::uint8) ((pixel & image->green_mask) >> 8),
                                                     (juce::uint8) (pixel & image->blue_mask)));
        }

    x->destroyImage (image);
    return result;
}

// Moves the pointer, then presses and releases button 1, the left one. Screen -1 means the
// pointer's current screen. Each sync pushes one fake event to the server before the next is sent,
// so the press lands at the new position.
bool X11Probe::click (juce::Point<int> position)
{
    if (display == nullptr || x->fakeMotion == nullptr || x->fakeButton == nullptr)
        return false;

    auto* d = static_cast<Display*> (display);
    x->fakeMotion (d, -1, position.x, position.y, CurrentTime);
    x->sync (d, False);
    x->fakeButton (d, 1, True, CurrentTime);
    x->sync (d, False);
    x->fakeButton (d, 1, False, CurrentTime);
    x->sync (d, False);
    return true;
}

// moveTo already checks the display and the motion function, so only the button function is
// checked here. The button stays down until release().
bool X11Probe::press (juce::Point<int> position)
{
    if (! moveTo (position) || x->fakeButton == nullptr)
        return false;

    auto* d = static_cast<Display*> (display);
    x->fakeButton (d, 1, True, CurrentTime);
    x->sync (d, False);
    return true;
}

bool X11Probe::moveTo (juce::Point<int> position)
{
    if (display == nullptr || x->fakeMotion == nullptr)
        return false;

    auto* d = static_cast<Display*> (display);
    x->fakeMotion (d, -1, position.x, position.y, CurrentTime);
    x->sync (d, False);
    return true;
}

bool X11Probe::release()
{
    if (display == nullptr || x->fakeButton == nullptr)
        return false;

    auto* d = static_cast<Display*> (display);
    x->fakeButton (d, 1, False, CurrentTime);
    x->sync (d, False);
    return true;
}

// No sync here: the QuietErrors destructor syncs, which sends the request and absorbs an error for
// a vanished window before returning. true only means the request was sent.
bool X11Probe::resize (unsigned long w, int width, int height)
{
    if (display == nullptr || width <= 0 || height <= 0)
        return false;

    QuietErrors quiet (*this);
    x->resizeWindow (static_cast<Display*> (display), w, (unsigned int) width, (unsigned int) height);
    return true;
}

// Counts all of w's children whatever their state; the sync first lets this connection's earlier
// requests take effect. Gives -1 when there is no display or the query fails, as for a window that
// is gone.
int X11Probe::countChildWindows (unsigned long w)
{
    if (display == nullptr)
        return -1;

    QuietErrors quiet (*this);
    auto* d = static_cast<Display*> (display);
    x->sync (d, False);

    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x->queryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
        return -1;

    if (children != nullptr)
        x->free (children);

    return (int) count;
}

bool X11Probe::expose (unsigned long w)
{
    if (display == nullptr)
        return false;

    QuietErrors quiet (*this);
    auto* d = static_cast<Display*> (display);

    // A width and height of 0 mean the whole window; True asks for the Expose events.
    x->clearArea (d, w, 0, 0, 0, 0, True);
    // Sends the request before returning, while an error for a missing window still reaches
    // ignoreErrors.
    x->sync (d, False);
    return true;
}
