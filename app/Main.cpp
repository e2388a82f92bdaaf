#include "app/KorvantisApplication.h"
#include "platform/XDisplayCheck.h"

#include <iostream>

namespace
{
    juce::JUCEApplicationBase* createApplication()
    {
        return new KorvantisApplication();
    }
}

// The framework's standard entry point, with one check before it: without an
// X display its window system would crash, so the program says what it needs
// and ends (in both the normal and the preview-only mode).
int main (int argc, char* argv[])
{
    juce::String whyNot;

    if (! platform::XDisplayCheck::canOpenDisplay (whyNot))
    {
        std::cerr << "Korvantis needs an X display to show its windows, and none is available: "
                  << whyNot << ".\nStart it in an X session, or set DISPLAY to a display that can be reached "
                  << "(for example a virtual one started with Xvfb)." << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
