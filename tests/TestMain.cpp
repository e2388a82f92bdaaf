#include "update/UpdateSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // The process id keeps parallel test processes apart; mkdtemp makes
    // the folder atomically, so two processes can never share it.
    juce::File makePrivateFolder (const juce::String& kind)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("korvantis-test-" + kind + "-" + juce::String (::getpid()) + "-XXXXXX")
                           .getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        return juce::File (pattern.c_str());
    }

    // Gives this test process a temporary folder of its own. Fixtures name
    // their scratch folders there by a fixed name and remove them when done;
    // in a shared folder, a test running beside them in another process
    // would pick the same name and have it removed under it.
    juce::File makePrivateTemporaryFolder()
    {
        auto folder = makePrivateFolder ("tmp");
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }

    // Gives this test process a fresh HOME, so the Documents folder, the
    // program folder and JUCE's instance lock are private to it.
    juce::File makePrivateHome()
    {
        auto home = makePrivateFolder ("home");
        home.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        return home;
    }

    // Gives every test the home a fresh test process has. Tests run several
    // to a process (a filter, a repeat) would otherwise find what the one
    // before wrote there: its document as the last used one, its preferences,
    // input presets and pictures.
    class FreshHomeForEachTest : public ::testing::EmptyTestEventListener
    {
    public:
        explicit FreshHomeForEachTest (const juce::File& h) : home (h) {}

        void OnTestStart (const ::testing::TestInfo&) override
        {
            for (const auto& file : home.findChildFiles (juce::File::findFilesAndDirectories, false))
                file.deleteRecursively();

            home.getChildFile ("Documents").createDirectory();
        }

    private:
        juce::File home;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing tests must not need a display or touch any folder.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    auto home = makePrivateHome();
    auto temporaryFolder = makePrivateTemporaryFolder();
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshHomeForEachTest (home));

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
    temporaryFolder.deleteRecursively();
    return result;
}
