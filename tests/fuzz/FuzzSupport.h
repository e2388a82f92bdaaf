#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// What every fuzz target shares: a private HOME for the whole run, so the
// program folder, the preferences and Arena's folder of the user running the
// fuzzer are never read or touched, and a way to put an input into a file.
namespace FuzzSupport
{
    class PrivateHome
    {
    public:
        PrivateHome()
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("korvantis-fuzz-XXXXXX").getFullPathName().toStdString();

            if (::mkdtemp (pattern.data()) == nullptr)
                std::abort();

            folder = juce::File (pattern.c_str());
            folder.getChildFile ("Documents").createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_RUNTIME_DIR");
        }

        ~PrivateHome()   { folder.deleteRecursively(); }

        juce::File folder;
    };

    inline const juce::File& home()
    {
        static PrivateHome privateHome;
        return privateHome.folder;
    }

    inline void writeInput (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        file.getParentDirectory().createDirectory();

        if (! file.replaceWithData (data, size))
            std::abort();
    }
}
