#include <gtest/gtest.h>

#include "platform/BoundedXmlReader.h"
#include "support/ChildProgram.h"
#include "support/HostileFiles.h"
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
        // Bounded: some tests leave a hostile preferences file for the program to replace.
        auto xml = platform::BoundedXmlReader::read (preferencesIn (home));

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

namespace
{
    const juce::String documentWithoutLooks ("<Korvantis version=\"1.5.3\"/>");

    // Opening a document without Looks gives it its first Look, which the
    // autosave writes into that file a second later: proof that the program
    // opened this very file.
    bool wasOpened (const juce::File& document)
    {
        return waitUntil ([&] { return document.loadFileAsString().contains ("<looks"); }, 10000);
    }
}

TEST (KorvantisApplication, OpensADocumentNamedOnTheCommandLineAndByASecondLaunch)
{
    auto home = makeHome();
    auto firstFolder = home.getChildFile ("first");
    auto secondFolder = home.getChildFile ("second");
    auto showA = firstFolder.getChildFile ("show a.korv");
    auto showB = secondFolder.getChildFile ("show b.korv");
    auto showC = secondFolder.getChildFile ("show c.korv");

    // Where the running instance would look if it took the second launch's
    // relative path from its own working folder.
    auto wrongB = firstFolder.getChildFile ("show b.korv");

    for (auto& file : { showA, showB, showC, wrongB })
    {
        file.create();
        file.replaceWithText (documentWithoutLooks);
    }
    {
        ChildProgram first (KORV_APP_PATH, { "\"show a.korv\"" }, home, firstFolder);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << first.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showA.getFullPathName(); }, 20000));
        EXPECT_TRUE (wasOpened (showA));

        // A second launch from another folder, with a relative path, quoted or not.
        ChildProgram second (KORV_APP_PATH, { "show b.korv" }, home, secondFolder);
        EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showB.getFullPathName(); }, 20000));
        EXPECT_TRUE (wasOpened (showB));

        ChildProgram third (KORV_APP_PATH, { "\"./show c.korv\"" }, home, secondFolder);
        EXPECT_EQ (third.waitForExit (20000), 0) << third.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showC.getFullPathName(); }, 20000));
        EXPECT_TRUE (wasOpened (showC));

        EXPECT_EQ (wrongB.loadFileAsString(), documentWithoutLooks);
        EXPECT_TRUE (first.isRunning());

        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, ASecondLaunchNamingADeviceOrAFifoLeavesTheProgramWorking)
{
    auto home = makeHome();
    auto fifo = home.getChildFile ("shows/fifo.korv");
    ASSERT_TRUE (HostileFiles::makeFifo (fifo));
    auto deep = home.getChildFile ("shows/deep.korv");
    deep.replaceWithText (HostileFiles::deeplyNested ("<Korvantis version=\"1.5.3\">"));
    auto show = home.getChildFile ("shows/show.korv");
    show.replaceWithText (documentWithoutLooks);
    {
        ChildProgram first (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, 20000)) << first.getOutput();
        ASSERT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, 20000));
        auto untitled = lastUsedIn (home);

        for (auto& path : { juce::String ("/dev/zero"), fifo.getFullPathName(), deep.getFullPathName() })
        {
            ChildProgram second (KORV_APP_PATH, { path }, home);
            EXPECT_EQ (second.waitForExit (20000), 0) << path << second.getOutput();
            juce::Thread::sleep (500);
            EXPECT_TRUE (first.isRunning()) << path << first.getOutput();
            EXPECT_EQ (lastUsedIn (home), untitled) << path;
        }

        // Still working: the message thread took the next document at once.
        ChildProgram last (KORV_APP_PATH, { show.getFullPathName() }, home);
        EXPECT_EQ (last.waitForExit (20000), 0) << last.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == show.getFullPathName(); }, 20000));
        EXPECT_TRUE (wasOpened (show));

        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, StartsAndShowsItsWindowWhateverDeeplyNestedFileItFinds)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    // Nested behind a stray quote, which also got past the setup reader's old check.
    const auto deep = [] (const std::string& rootTag) { return HostileFiles::deeplyNested ("<" + rootTag + "><b \""); };
    const auto arenaPreferences = juce::String ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");

    struct Case { const char* name; std::function<void (const juce::File& home)> place; };

    const Case cases[] = {
        { "the last used document", [&] (const juce::File& home)
          {
              auto document = home.getChildFile ("shows/deep.korv");
              document.create();
              document.replaceWithText (deep ("Korvantis version=\"1.5.3\""));
              preferencesIn (home).create();
              preferencesIn (home).replaceWithText ("<preferences><lastusedfile fullpathname=\""
                                                    + document.getFullPathName() + "\"/></preferences>");
          } },
        { "the preferences", [&] (const juce::File& home)
          {
              preferencesIn (home).create();
              preferencesIn (home).replaceWithText (deep ("preferences"));
          } },
        { "an input preset", [&] (const juce::File& home)
          {
              auto preset = home.getChildFile ("Documents/Korvantis/inputs/Deep ROI.xml");
              preset.create();
              preset.replaceWithText (deep ("input resolution=\"1920, 1080\""));
          } },
        { "Arena's setup", [&] (const juce::File& home)
          {
              home.getChildFile (arenaPreferences).create();
              home.getChildFile (arenaPreferences).replaceWithText ("<XmlState name=\"AdvancedOutput\" presetFile=\"Deep\"/>");
              auto setup = home.getChildFile ("Documents/Resolume Arena/Presets/Advanced Output/Deep.xml");
              setup.create();
              setup.replaceWithText (deep ("XmlState name=\"Deep\"><ScreenSetup name=\"ScreenSetup\"><screens><Screen name=\"S\"><layers"));
          } },
        { "Arena's own setup file", [&] (const juce::File& home)
          {
              home.getChildFile (arenaPreferences).create();
              home.getChildFile (arenaPreferences).replaceWithText (deep ("XmlState name=\"AdvancedOutput\" presetFile=\"\""));
          } },
    };

    for (const auto& c : cases)
    {
        auto home = makeHome();
        c.place (home);
        {
            ChildProgram app (KORV_APP_PATH, {}, home);
            // The main window (a dialog about the plug-ins may show beside it).
            EXPECT_TRUE (waitUntil ([&]
            {
                for (auto& window : probe.findWindowsOf (app.getPid()))
                    if (window.name == "Korvantis")
                        return true;

                return false;
            }, 20000)) << c.name << app.getOutput();
            EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, 10000))
                << c.name;
            EXPECT_TRUE (app.isRunning()) << c.name << app.getOutput();

            app.sendSignal (SIGINT);
            EXPECT_EQ (app.waitForExit (20000), 0) << c.name << app.getOutput();
        }
        home.deleteRecursively();
    }
}

TEST (KorvantisApplication, WithoutAnXDisplaySaysSoAndEndsWithAnError)
{
    struct Case { juce::StringArray args; juce::String environment; };

    // No display at all, and one that cannot be reached; in both modes.
    const Case cases[] = { { {}, "DISPLAY" }, { { "-preview" }, "DISPLAY" },
                           { {}, "DISPLAY=:5999" }, { { "-preview" }, "DISPLAY=:5999" } };

    for (const auto& c : cases)
    {
        const auto name = c.environment + " " + c.args.joinIntoString (" ");
        auto home = makeHome();
        {
            ChildProgram app (KORV_APP_PATH, c.args, home, {}, { c.environment });
            EXPECT_EQ (app.waitForExit (20000), 1) << name << app.getOutput();
            EXPECT_TRUE (app.getOutput().contains ("needs an X display")) << name << app.getOutput();
            EXPECT_FALSE (socketIn (home).exists()) << name;
        }
        home.deleteRecursively();
    }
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
