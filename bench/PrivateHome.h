// A home folder of the benchmark's own, so the program folder, the
// preferences and the Arena setup it writes never touch the user's.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace benchHome
{
    // Makes a fresh folder under the temporary folder and points HOME and the
    // XDG folders at it; aborts when none can be made.
    inline juce::File makePrivateHome()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("korvantis-bench-home-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        juce::File home (pattern.c_str());
        home.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        return home;
    }
}
