#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Whether the X display the program would open can be opened at all.
    // JUCE's window system does not survive a missing display (it crashes
    // part-way through start-up), so the program asks first.
    class XDisplayCheck
    {
    public:
        // True when a connection to the display named by DISPLAY could be
        // made (and was closed again); otherwise false, with the reason.
        static bool canOpenDisplay (juce::String& whyNot);
    };
}
