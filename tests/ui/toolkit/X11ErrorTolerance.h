#pragma once

#include <dlfcn.h>

// A program started as a JUCE application has its X errors swallowed by the
// framework; a test process or tool that only initialises the GUI keeps Xlib's
// default handler, which ends the process on the first error. On a bare X
// server without a window manager JUCE queries window-manager atoms that do not
// exist there (BadAtom), so windows opened by tests would end the run.
// This installs the same tolerant handler the application gets.
namespace X11ErrorTolerance
{
    inline int ignoreError (void*, void*)
    {
        return 0;
    }

    inline void install()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        static const bool installed = []
        {
            if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
                if (auto* setHandler = reinterpret_cast<SetHandler> (::dlsym (library, "XSetErrorHandler")))
                {
                    setHandler (ignoreError);
                    return true;
                }

            return false;
        }();

        (void) installed;
    }
}
