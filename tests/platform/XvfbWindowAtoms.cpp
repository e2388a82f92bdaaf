// Xvfb runs without a window manager, so atoms such as "WM_STATE" that a
// window manager would create do not exist, and JUCE's X11 layer then asks for
// window properties under atom 0, which X answers with a fatal BadAtom. This
// test process creates those atoms before any window exists and keeps its
// connection open, so they live as long as the process (the server clears
// atoms only once its last client leaves).
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
    struct XvfbWindowAtoms
    {
        XvfbWindowAtoms()
        {
            if (std::getenv ("DISPLAY") == nullptr)
                return;

            auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

            if (x11 == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            using Sync = int (*) (void*, int);

            auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
            auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
            auto sync = reinterpret_cast<Sync> (::dlsym (x11, "XSync"));

            if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
                return;

            auto* display = openDisplay (nullptr);

            if (display == nullptr)
                return;

            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);

            sync (display, 0);
            // The connection stays open on purpose until the process ends.
        }
    };

    const XvfbWindowAtoms windowAtoms;
}
