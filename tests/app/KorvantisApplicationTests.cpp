#include <gtest/gtest.h>

#include "app/BackgroundSlice.h"
#include "app/KorvantisApplication.h"
#include "platform/ThreadHeap.h"
#include "platform/BoundedXmlReader.h"
#include "support/ChildProgram.h"
#include "support/HostileFiles.h"
#include "support/PictureData.h"
#include "support/TcpXServer.h"
#include "support/XConnectionRelay.h"
#include "support/X11Probe.h"
#include "tests/resolume/PreviewTestSupport.h"

#include <algorithm>
#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Far beyond what starting, opening a document and quitting take even on
    // a machine busy with other builds: only a fault runs into them.
    constexpr int startDeadlineMs = 60000, exitDeadlineMs = 60000;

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

    // Whether the program shows a message window that was not there before.
    bool hasANewDialog (X11Probe& probe, ChildProgram& app, const juce::Array<X11Probe::Window>& before)
    {
        for (auto& window : probe.findWindowsOf (app.getPid()))
            if (window.name != "Korvantis"
                && std::none_of (before.begin(), before.end(), [&] (auto& old) { return old.id == window.id; }))
                return true;

        return false;
    }

    // Whether the window's area shows more than one colour: it was painted.
    // (The display's root window behind an unpainted one is plain black.)
    bool showsAPaintedWindow (X11Probe& probe, const X11Probe::Window& window)
    {
        auto image = probe.grab (window.bounds);

        if (! image.isValid())
            return false;

        auto first = image.getPixelAt (0, 0);

        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (image.getPixelAt (x, y) != first)
                    return true;

        return false;
    }

    // Whether the main window shows what the program painted. It is painted
    // from the message loop, which runs once start-up is over; a quit asked
    // for during start-up waits until then.
    bool hasStarted (X11Probe& probe, ChildProgram& app)
    {
        for (auto& window : probe.findWindowsOf (app.getPid()))
            if (window.name == "Korvantis" && showsAPaintedWindow (probe, window))
                return true;

        return false;
    }
}

TEST (KorvantisApplication, TheStartsHeapsGrowAheadOnlyForWhatIsWorthIt)
{
    const struct { std::size_t bytesBuiltFrom; std::size_t burst; } cases[] = {
        { 0, 0 },                                               // nothing could be read
        { 64u << 10, 0 },                                       // the example show: not worth it
        { 1u << 20, 16u << 20 },                                // a show-sized stage
        { 8u << 20, platform::ThreadHeap::largestBurstBytes },  // never more than a burst's most
    };

    for (auto& c : cases)
        EXPECT_EQ (KorvantisApplication::heapBurstFor (c.bytesBuiltFrom), c.burst) << c.bytesBuiltFrom;
}

TEST (KorvantisApplication, StartsShowsItsFolderAndQuitsCleanly)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    auto home = makeHome();
    {
        ChildProgram app (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, startDeadlineMs)) << app.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, startDeadlineMs));

        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
        EXPECT_FALSE (app.getOutput().contains ("Leaked objects")) << app.getOutput();
        EXPECT_FALSE (socketIn (home).exists());
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, TheMainWindowDrawsOnADisplayReachedOverTcp)
{
    // Over TCP the X server cannot tell which user a client runs as, and
    // shares only memory that every user may use.
    TcpXServer server;
    ASSERT_TRUE (server.isRunning()) << server.getProblem();

    X11Probe probe (server.tcpDisplayName());
    ASSERT_TRUE (probe.isAvailable());

    auto home = makeHome();
    {
        ChildProgram app (KORV_APP_PATH, {}, home, {}, { "DISPLAY=" + server.tcpDisplayName() });
        EXPECT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();

        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
    }
    home.deleteRecursively();
}

namespace
{
    // Counts the times a file is opened and closed, by any process.
    class FileOpenings
    {
    public:
        explicit FileOpenings (const juce::File& file) : queue (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            if (queue >= 0 && inotify_add_watch (queue, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE) < 0)
            {
                ::close (queue);
                queue = -1;
            }
        }

        ~FileOpenings()
        {
            if (queue >= 0)
                ::close (queue);
        }

        bool isWatching() const   { return queue >= 0; }

        int count()
        {
            readEvents();
            return opened;
        }

        bool isOpen()
        {
            readEvents();
            return opened > closed;
        }

    private:
        void readEvents()
        {
            alignas (inotify_event) char events[4096];
            ssize_t got = 0;

            while ((got = ::read (queue, events, sizeof (events))) > 0)
            {
                for (auto* at = events; at < events + got;)
                {
                    auto* event = reinterpret_cast<inotify_event*> (at);
                    opened += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                    closed += (event->mask & IN_CLOSE) != 0 ? 1 : 0;
                    at += sizeof (inotify_event) + event->len;
                }
            }
        }

        int queue = -1;
        int opened = 0;
        int closed = 0;
    };
}

TEST (KorvantisApplication, ReadsNoFileWhileTheDesktopIsBeingMade)
{
    // Making the desktop, the framework starts a child process and closes its
    // pipe twice: a file another thread opened in between would lose its
    // descriptor, and the document would read as damaged. Here the desktop's
    // connection to the X server is held back (the first connection is the
    // check for a display before the start), so the desktop stays in the
    // making for as long as the test likes.
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    // What each start builds from is read before the desktop is begun:
    // the last used document, or on a first start Arena's setup.
    struct Case { const char* name; std::function<juce::File (const juce::File& home)> place; };

    const Case cases[] = {
        { "a later start", [] (const juce::File& home)
          {
              auto show = home.getChildFile ("shows/show.korv");
              EXPECT_TRUE (show.create() && show.replaceWithText ("<Korvantis version=\"1.5.3\"/>"));
              EXPECT_TRUE (preferencesIn (home).create());
              EXPECT_TRUE (preferencesIn (home).replaceWithText ("<preferences><lastusedfile fullpathname=\""
                                                                 + show.getFullPathName() + "\"/></preferences>"));
              return show;
          } },
        { "a first start", [] (const juce::File& home)
          {
              auto setup = home.getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
              EXPECT_TRUE (setup.create() && setup.replaceWithText (juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena/advanced-output-plain.xml").loadFileAsString()));
              return setup;
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto home = makeHome();
        auto file = c.place (home);
        FileOpenings openings (file);
        ASSERT_TRUE (openings.isWatching());

        XConnectionRelay relay (2);
        ASSERT_TRUE (relay.isRunning());
        {
            ChildProgram app (KORV_APP_PATH, {}, home, {}, { "DISPLAY=" + relay.displayName() });
            ASSERT_TRUE (relay.waitUntilHolding (startDeadlineMs)) << app.getOutput();

            // Read before the desktop was begun, closed, and not opened again
            // while the desktop is made. This wait cannot fail spuriously; it
            // could only miss a thread opening it on a machine too busy to run
            // that thread meanwhile.
            EXPECT_GT (openings.count(), 0) << "not read before the desktop was begun";
            EXPECT_FALSE (openings.isOpen()) << "open while the desktop was being made";
            const auto openedBefore = openings.count();
            EXPECT_FALSE (waitUntil ([&] { return openings.count() > openedBefore; }, 2000))
                << "opened while the desktop was being made";

            // Nor does a thread take later launches yet: it would open a socket for each.
            EXPECT_FALSE (socketIn (home).exists());

            relay.release();
            ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();

            app.sendSignal (SIGINT);
            EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
        }
        home.deleteRecursively();
    }
}

namespace
{
    const juce::String documentWithoutLooks ("<Korvantis version=\"1.5.3\"/>");

    // Opening a document without Looks gives it its first Look, which the
    // autosave writes into that file a second later: proof that the program
    // opened this very file.
    bool wasOpened (const juce::File& document)
    {
        return waitUntil ([&] { return document.loadFileAsString().contains ("<looks"); }, startDeadlineMs);
    }
}

TEST (KorvantisApplication, OpensADocumentNamedOnTheCommandLineAndByASecondLaunch)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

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
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, startDeadlineMs)) << first.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showA.getFullPathName(); }, startDeadlineMs));
        EXPECT_TRUE (wasOpened (showA));

        // A second launch from another folder, with a relative path, quoted or not.
        ChildProgram second (KORV_APP_PATH, { "show b.korv" }, home, secondFolder);
        EXPECT_EQ (second.waitForExit (exitDeadlineMs), 0) << second.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showB.getFullPathName(); }, startDeadlineMs));
        EXPECT_TRUE (wasOpened (showB));

        ChildProgram third (KORV_APP_PATH, { "\"./show c.korv\"" }, home, secondFolder);
        EXPECT_EQ (third.waitForExit (exitDeadlineMs), 0) << third.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home) == showC.getFullPathName(); }, startDeadlineMs));
        EXPECT_TRUE (wasOpened (showC));

        EXPECT_EQ (wrongB.loadFileAsString(), documentWithoutLooks);
        EXPECT_TRUE (first.isRunning());

        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, first); }, startDeadlineMs)) << first.getOutput();
        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (exitDeadlineMs), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, ASecondLaunchNamingADeviceOrAFifoLeavesTheProgramWorking)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    auto home = makeHome();
    auto fifo = home.getChildFile ("shows/fifo.korv");
    ASSERT_TRUE (HostileFiles::makeFifo (fifo));
    auto deep = home.getChildFile ("shows/deep.korv");
    deep.replaceWithText (HostileFiles::deeplyNested ("<Korvantis version=\"1.5.3\">"));
    {
        ChildProgram first (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, first); }, startDeadlineMs)) << first.getOutput();
        ASSERT_TRUE (lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"));
        const auto deepText = deep.loadFileAsString();
        int shown = 0;

        for (auto& path : { juce::String ("/dev/zero"), fifo.getFullPathName(), deep.getFullPathName() })
        {
            auto windowsBefore = probe.findWindowsOf (first.getPid());
            ChildProgram second (KORV_APP_PATH, { path }, home);
            EXPECT_EQ (second.waitForExit (exitDeadlineMs), 0) << path << second.getOutput();

            // A good document launched next is opened at once: the running
            // instance takes launches in turn, so it has dealt with the bad
            // one by then, and its message thread still works.
            auto show = home.getChildFile ("shows/show " + juce::String (++shown) + ".korv");
            show.replaceWithText (documentWithoutLooks);
            ChildProgram next (KORV_APP_PATH, { show.getFullPathName() }, home);
            EXPECT_EQ (next.waitForExit (exitDeadlineMs), 0) << next.getOutput();

            juce::StringArray lastUsed;
            EXPECT_TRUE (waitUntil ([&]
            {
                lastUsed.addIfNotAlreadyThere (lastUsedIn (home));
                return lastUsed.contains (show.getFullPathName());
            }, startDeadlineMs)) << path << first.getOutput();
            EXPECT_FALSE (lastUsed.contains (path)) << path;
            EXPECT_TRUE (wasOpened (show)) << path;
            EXPECT_TRUE (first.isRunning()) << path << first.getOutput();

            // The first refusal says why in a message of its own (the same
            // message again keeps that window).
            if (shown == 1)
            {
                EXPECT_TRUE (hasANewDialog (probe, first, windowsBefore)) << path;
            }
        }

        struct stat info {};
        EXPECT_TRUE (::stat (fifo.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
        EXPECT_EQ (deep.loadFileAsString(), deepText);

        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, first); }, startDeadlineMs)) << first.getOutput();
        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (exitDeadlineMs), 0) << first.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, StartingRemovesWhatInterruptedSavesLeftBehind)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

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
        ASSERT_TRUE (waitUntil ([&] { return lastUsedIn (home) == show.getFullPathName(); }, startDeadlineMs)) << app.getOutput();

        // The document named is opened after start-up; its folder is cleaned
        // when it is the last used one at the next start.
        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
    }

    for (auto& f : stale)
        EXPECT_EQ (f.getFullPathName().contains ("shows"), f.exists()) << f.getFullPathName();

    {
        ChildProgram app (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return socketIn (home).exists(); }, startDeadlineMs)) << app.getOutput();
        EXPECT_TRUE (waitUntil ([&] { return ! home.getChildFile ("shows/.show_temp4d.korv").exists(); }, startDeadlineMs));
        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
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
        ASSERT_TRUE (waitUntil ([&] { windows = probe.findWindowsOf (app.getPid()); return ! windows.isEmpty(); }, startDeadlineMs))
            << app.getOutput();

        // Painted means the message loop runs: a main window made before it
        // would have been mapped by then.
        EXPECT_TRUE (waitUntil ([&] { return showsAPaintedWindow (probe, windows[0]); }, startDeadlineMs));
        windows = probe.findWindowsOf (app.getPid());
        ASSERT_EQ (windows.size(), 1);
        EXPECT_LT (windows[0].bounds.getWidth(), 1920);
        EXPECT_TRUE (app.getOutput().contains ("instance.lock")) << app.getOutput();

        // No second writer: neither preferences nor an untitled document appear.
        EXPECT_FALSE (home.getChildFile ("Documents/Korvantis").exists());

        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 1) << app.getOutput();
    }
    home.deleteRecursively();
}

TEST (KorvantisApplication, ASecondLaunchThatCannotReachTheFirstSaysWhyAndFails)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    auto home = makeHome();
    auto show = home.getChildFile ("shows/show.korv");
    show.create();
    show.replaceWithText ("<Korvantis version=\"1.5.3\"/>");

    // Something that is not a socket holds the socket's place.
    ASSERT_TRUE (socketIn (home).getChildFile ("held").createDirectory());
    {
        ChildProgram first (KORV_APP_PATH, {}, home);
        ASSERT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, startDeadlineMs))
            << first.getOutput();

        ChildProgram second (KORV_APP_PATH, { show.getFullPathName() }, home, {}, {}, "second-output.txt");
        EXPECT_EQ (second.waitForExit (exitDeadlineMs), 1) << second.getOutput();
        EXPECT_TRUE (second.getOutput().contains ("instance.sock")) << second.getOutput();
        EXPECT_TRUE (first.isRunning());

        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, first); }, startDeadlineMs)) << first.getOutput();
        first.sendSignal (SIGINT);
        EXPECT_EQ (first.waitForExit (exitDeadlineMs), 0) << first.getOutput();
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
            }, startDeadlineMs)) << c.name << app.getOutput();
            EXPECT_TRUE (waitUntil ([&] { return lastUsedIn (home).endsWith ("Untitled Korvantis Document.korv"); }, startDeadlineMs))
                << c.name;
            EXPECT_TRUE (app.isRunning()) << c.name << app.getOutput();

            ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();
            app.sendSignal (SIGINT);
            EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << c.name << app.getOutput();
        }
        home.deleteRecursively();
    }
}

namespace
{
    // A document without Looks whose guide is the picture file given.
    juce::String documentWithGuide (const juce::File& picture)
    {
        // The guide's tree as the program writes it, made from a whole picture.
        const auto whole = PictureData::Png().make();
        auto wholePicture = picture.getSiblingFile ("whole.png");
        wholePicture.replaceWithData (whole.getData(), whole.getSize());
        auto guide = BackgroundSlice::fromImageFile (wholePicture)->toValueTree();
        guide.setProperty ("file", picture.getFullPathName(), nullptr);

        juce::ValueTree document ("Korvantis");
        document.setProperty ("version", "1.5.3", nullptr);
        document.appendChild (guide, nullptr);
        return document.toXmlString();
    }

    class StartWithADamagedGuidePicture : public ::testing::TestWithParam<PictureData::Damaged>
    {
    };
}

// The picture is refused as a missing one is: the program starts, opens the
// document without a guide and works on, whether the document is named on the
// command line or is the last one used.
TEST_P (StartWithADamagedGuidePicture, OpensTheDocumentWithoutAGuideAndWorksOn)
{
    X11Probe probe;
    ASSERT_TRUE (probe.isAvailable());

    auto home = makeHome();
    auto picture = home.getChildFile ("pictures").getChildFile (GetParam().fileName);
    picture.getParentDirectory().createDirectory();
    const auto data = GetParam().make();
    ASSERT_TRUE (picture.replaceWithData (data.getData(), data.getSize()));

    auto show = home.getChildFile ("shows/show.korv");
    show.create();
    show.replaceWithText (documentWithGuide (picture));

    for (auto named : { true, false })
    {
        SCOPED_TRACE (named ? "named on the command line" : "the last one used");
        ChildProgram app (KORV_APP_PATH, named ? juce::StringArray (show.getFullPathName()) : juce::StringArray(), home);

        // Opened and saved with its first Look, or ended trying.
        ASSERT_TRUE (waitUntil ([&] { return show.loadFileAsString().contains ("<looks") || ! app.isRunning(); },
                                startDeadlineMs)) << app.getOutput();
        ASSERT_TRUE (app.isRunning()) << app.getOutput();
        EXPECT_EQ (lastUsedIn (home), show.getFullPathName());

        ASSERT_TRUE (waitUntil ([&] { return hasStarted (probe, app); }, startDeadlineMs)) << app.getOutput();
        app.sendSignal (SIGINT);
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();

        // For the next start: it opens the document again.
        show.replaceWithText (documentWithGuide (picture));
    }
    home.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Pictures, StartWithADamagedGuidePicture, ::testing::ValuesIn (PictureData::damagedPictures()),
                          PictureData::damagedName);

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
            EXPECT_EQ (app.waitForExit (exitDeadlineMs), 1) << name << app.getOutput();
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
        ASSERT_TRUE (waitUntil ([&] { windows = probe.findWindowsOf (app.getPid()); return ! windows.isEmpty(); }, startDeadlineMs))
            << app.getOutput();

        // Square for a stage without slices. The window may show for a moment
        // at 1 x 1 before it takes its size, which is square too.
        EXPECT_TRUE (waitUntil ([&]
        {
            windows = probe.findWindowsOf (app.getPid());
            return windows.size() == 1 && windows[0].bounds.getWidth() > 1
                && windows[0].bounds.getWidth() == windows[0].bounds.getHeight();
        }, startDeadlineMs));
        auto preview = windows[0];
        EXPECT_EQ (preview.name, "Preview");

        // No composition yet: the message is drawn. Drawn means the program
        // runs its message loop, so a main window would be mapped by now:
        // there is none, only the preview window.
        EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds)) > 50; }, startDeadlineMs));
        ASSERT_EQ (probe.findWindowsOf (app.getPid()).size(), 1);

        // Once a composition arrives the message goes; the empty stage shows nothing over it.
        {
            PreviewTestSupport::PatternPublisher arena ({ "--size", "64x32", "--pattern", "solid:ff0000" });
            ASSERT_TRUE (arena.started);
            EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds.withTrimmedTop (40))) == 0; }, startDeadlineMs));
            EXPECT_TRUE (app.isRunning());
        }

        // The preview follows the composition going away, and still does not quit.
        EXPECT_TRUE (waitUntil ([&] { return countWhitePixels (probe.grab (preview.bounds)) > 50; }, startDeadlineMs));
        EXPECT_TRUE (app.isRunning());

        // Arena saving a setup with slices updates the preview, which takes
        // the stage's shape; that must not end the program either.
        arenaSetup.replaceWithText (juce::File (KORV_TEST_FIXTURES_DIR).getChildFile ("arena/screens.xml").loadFileAsString());
        arenaSetup.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1));
        EXPECT_TRUE (waitUntil ([&]
        {
            auto bounds = probe.boundsOf (preview.id);
            return bounds.has_value() && bounds->getWidth() != bounds->getHeight();
        }, startDeadlineMs)) << app.getOutput();
        EXPECT_TRUE (app.isRunning()) << app.getOutput();
        preview.bounds = probe.boundsOf (preview.id).value_or (preview.bounds);

        // Its close button (20 x 20, 5 in from the top-right corner) ends the program.
        ASSERT_TRUE (probe.click (preview.bounds.getTopRight() + juce::Point<int> (-15, 15)));
        EXPECT_EQ (app.waitForExit (exitDeadlineMs), 0) << app.getOutput();
        EXPECT_FALSE (app.getOutput().contains ("Leaked objects")) << app.getOutput();
    }
    home.deleteRecursively();
}
