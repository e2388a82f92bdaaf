#include <gtest/gtest.h>

#include "support/ChildProgram.h"
#include "support/X11Probe.h"
#include "tests/resolume/PreviewTestSupport.h"

#include <csignal>

namespace
{
    juce::File makeHome()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("korvantis-app-home", {}, false);
    }

    juce::File preferencesIn (const juce::File& home)
    {
        return home.getChildFile ("Documents/Korvantis/preferences/preferences.xml");
    }

    juce::String lastUsedIn (const juce::File& home)
    {
        auto xml = juce::XmlDocument::parse (preferencesIn (home));

        if (xml == nullptr)
            return {};

        if (auto* last = xml->getChildByName ("lastusedfile"))
            return last->getStringAttribute ("fullpathname");

        return {};
    }

    juce::File socketIn (const juce::File& home)   { return home.getChildFile (".korvantis/instance.sock"); }
}

TEST (KorvantisApplication, StartsShowsItsFolderAndQuitsCleanly)
{
    auto home = makeHome();
    {
        ChildProgram app (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << app.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, 20000));

        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
        EXPECT_FALSE (app.getOutput().contains ("Leaked objects")) << app.getOutput();
        EXPECT_FALSE (socketIn (home).exists());
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, OpensADocumentNamedOnTheCommandLineAndByASecondLaunch)
{
    auto home = makeHome();
    auto showA = home.getChildFile ("shows/show a.korv");
    auto showB = home.getChildFile ("shows/show b.korv");
    showA.create();
    showA.replaceWithText ("<Korvantis version=\"1.5.3\"/>");
    showB.replaceWithText ("<Korvantis version=\"1.5.3\"/>");
    {
        ChildProgram first (KORV_APP_PATH, { "\"" + showA.getFullPathName() + "\"" }, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << first.getOutput();
        // The full main window (and the empty stage's animation) keeps a busy machine busier.
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showA.getFullPathName(); }, 20000));

        ChildProgram second (KORV_APP_PATH, { showB.getFullPathName() }, home);
        EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showB.getFullPathName(); }, 20000));
        EXPECT_TRUE (first.isRunning());

        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

namespace
{
    int countWhitePixels (const juce::Image& image)
    {
        int white = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;

        return white;
    }
}

TEST (KorvantisApplication, PreviewOnlyShowsJustThePreviewAndQuitsWhenItIsClosed)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());
    PreviewTestSupport::useOwnSenderScope();

    auto home = makeHome();
    auto arenaSetup = home.getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
    auto setupText = juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena/no-screen-setup.xml").loadFileAsString();
    arenaSetup.getParentDirectory().createDirectory();
    arenaSetup.replaceWithText (setupText);
    {
        ChildProgram app (KORV_APP_PATH, { "-preview" }, home);
        juce::Array<X11Probe::Window> windows;
        ASSERT_TRUE (waitUntil ([&] { windows = probe.findWindowsOf (app.getPid()); return ! windows.isEmpty(); }, 20000))
            << app.getOutput();

        // No main window: the preview window alone, square for a stage without slices.
        EXPECT_TRUE (waitUntil ([&]
        {
            windows = probe.findWindowsOf (app.getPid());
            return windows.size() == 1 && windows[0].bounds.getWidth() == windows[0].bounds.getHeight();
        }, 10000));
        juce::Thread::sleep (300);
        windows = probe.findWindowsOf (app.getPid());
        ASSERT_EQ (windows.size(), 1);
        auto preview = windows[0];
        EXPECT_EQ (preview.name, "Preview");

        // No composition yet: the message is drawn.
        EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds)) > 50; }, 10000));

        // Once a composition arrives the message goes; the empty stage shows nothing over it.
        {
            PreviewTestSupport::PatternPublisher arena ({ "--size", "64x32", "--pattern", "solid:ff0000" });
            ASSERT_TRUE (arena.started);
            EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds.withTrimmedTop (40))) == 0; }, 10000));
            EXPECT_TRUE (app.isRunning());
        }

        // The preview follows the composition going away, and still does not quit.
        EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds)) > 50; }, 10000));
        EXPECT_TRUE (app.isRunning());

        // Arena saving its setup updates the preview, which must not end the program either.
        arenaSetup.replaceWithText (setupText);
        arenaSetup.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1));
        juce::Thread::sleep (2500);
        EXPECT_TRUE (app.isRunning()) << app.getOutput();

        // Its close button (20 x 20, 5 in from the top-right corner) ends the program.
        ASSERT_TRUE (probe.click (preview.bounds.getTopRight() + juce::Point<int> (-15, 15)));
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
        EXPECT_FALSE (app.getOutput().contains ("Leaked objects")) << app.getOutput();
    }
    home.deleteRecursively();
}
