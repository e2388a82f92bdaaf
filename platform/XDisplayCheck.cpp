#include "platform/XDisplayCheck.h"

#include <dlfcn.h>

namespace platform
{
bool XDisplayCheck::canOpenDisplay (juce::String& whyNot)
{
    const auto displayName = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (displayName.isEmpty())
    {
        whyNot = "DISPLAY is not set";
        return false;
    }

    // Loaded the way the framework loads it, so the check needs no library
    // of its own.
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
    {
        whyNot = "the X11 library (libX11.so.6) cannot be loaded";
        return false;
    }

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
    auto opened = false;

    if (openDisplay != nullptr && closeDisplay != nullptr)
    {
        if (auto* display = openDisplay (nullptr))
        {
            closeDisplay (display);
            opened = true;
        }
    }

    // The library stays loaded: the framework loads the very same one next,
    // and would otherwise load it, and those it needs, all over again.
    if (! opened)
        whyNot = "the display \"" + displayName + "\" cannot be opened";

    return opened;
}
}
