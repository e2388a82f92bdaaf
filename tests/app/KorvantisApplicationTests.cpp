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
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showA.getFullPathName(); }, 5000));

        ChildProgram second (KORV_APP_PATH, { showB.getFullPathName() }, home);
        EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showB.getFullPathName(); }, 5000));
        EXPECT_TRUE (first.isRunning());

        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, StartingRemovesWhatInterruptedSavesLeftBehind)
{
    auto home = makeHome();
    auto programFolder = home.getChildFile ("Documents/Korvantis");
    auto show = home.getChildFile ("shows/show.korv");
    show.create();
    show.replaceWithText ("<Korvantis version=\"1.5.3\"/>");

    auto leave = [] (const juce::File& file, int minutesOld)
    {
        file.create();
        file.replaceWithText ("half written");
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesOld));
        return file;
    };

    juce::Array<juce::File> stale {
        leave (programFolder.getChildFile ("preferences/.verts_temp1f0c9a2b.dat"), 30),
        leave (programFolder.getChildFile ("preferences/.verts_temp77.dat"), 30),
        leave (programFolder.getChildFile ("preferences/.preferences_temp5e.xml"), 30),
        leave (programFolder.getChildFile ("inputs/.AdvancedOutput ROI_temp3.xml"), 30),
        leave (programFolder.getChildFile (".Untitled Korvantis Document_temp9.korv"), 30),
        leave (home.getChildFile ("shows/.show_temp4d.korv"), 30),
    };
    juce::Array<juce::File> kept {
        leave (programFolder.getChildFile ("preferences/.verts_temp2c.dat"), 0),   // may be written right now
        leave (home.getChildFile ("shows/.other_temp4d.korv"), 30),               // not the document's own
        leave (home.getChildFile ("shows/notes.txt"), 30),
    };
    {
        ChildProgram app (KORV_APP_PATH, { show.getFullPathName() }, home);
        ASSERT_TRUE (waitUntil ([&] { return lastUsedIn (home) == show.getFullPathName(); }, 20000)) << app.getOutput();

        // The document named is opened after start-up; its folder is cleaned
        // when it is the last used one at the next start.
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
    }

    for (auto& f : stale)
        EXPECT_EQ (f.getFullPathName().contains ("shows"), f.exists()) << f.getFullPathName();

    {
        ChildProgram app (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << app.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return ! home.getChildFile ("shows/.show_temp4d.korv").exists(); }, 5000));
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
    }

    for (auto& f : stale)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();

    for (auto& f : kept)
        EXPECT_TRUE (f.exists()) << f.getFullPathName();

    home.deleteRecursively();
}

TEST (KorvantisApplication, WithoutItsLockTheProgramSaysWhyAndWritesNothing)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    // The lock file cannot be opened, so another instance might run unseen.
    auto home = makeHome();
    ASSERT_TRUE (home.getChildFile (".korvantis/instance.lock/held").createDirectory());
    {
        ChildProgram app (KORV_APP_PATH, {}, home);

        // A message dialog, not the full-screen main window.
        juce::Array<X11Probe::Window> windows;
        ASSERT_TRUE (waitUntil ([&] { windows = probe.findWindowsOf (app.getPid()); return ! windows.isEmpty(); }, 20000))
            << app.getOutput();
        juce::Thread::sleep (500);
        windows = probe.findWindowsOf (app.getPid());
        ASSERT_EQ (windows.size(), 1);
        EXPECT_LT (windows[0].bounds.getWidth(), 1920);
        EXPECT_TRUE (app.getOutput().contains ("instance.lock")) << app.getOutput();

        // No second writer: neither preferences nor an untitled document appear.
        EXPECT_FALSE (home.getChildFile ("Documents/Korvantis").exists());

        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (20000), 1) << app.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, ASecondLaunchThatCannotReachTheFirstSaysWhyAndFails)
{
    auto home = makeHome();
    auto show = home.getChildFile ("shows/show.korv");
    show.create();
    show.replaceWithText ("<Korvantis version=\"1.5.3\"/>");

    // Something that is not a socket holds the socket's place.
    ASSERT_TRUE (socketIn (home).getChildFile ("held").createDirectory());
    {
        ChildProgram first (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, 20000))
            << first.getOutput();

        ChildProgram second (KORV_APP_PATH, { show.getFullPathName() }, home, "second-output.txt");
        EXPECT_EQ (second.waitForExit (20000), 1) << second.getOutput();
        EXPECT_TRUE (second.getOutput().contains ("instance.sock")) << second.getOutput();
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
