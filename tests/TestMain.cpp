#include "update/UpdateSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // Gives this test process a fresh HOME, so the Documents folder, the
    // program folder and JUCE's instance lock are private to it.
    juce::File makePrivateHome()
    {
        // The process id keeps parallel test processes apart; mkdtemp makes
        // the folder atomically, so two processes can never share it.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("korvantis-test-home-" + juce::String (::getpid()) + "-XXXXXX")
                           .getFullPathName().toStdString();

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

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing tests must not need a display or touch any folder.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    auto home = makePrivateHome();

    // Tests never reach a real update service: those that need one start
    // their own on this machine.
    UpdateSettings::useLocalServiceForTesting ({});
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    return result;
}
