/*
 * Tests of the Updater, each run against the fixture's local HTTP server, signing key, recording
 * launcher and quit counter. A test first sets what the server replies, then makes an Updater with
 * the fixture's environment and starts it with checkForUpdates or a direct handler call. It calls
 * settle before judging anything, so that worker threads have ended and the messages they posted
 * have been handled. Only then does it read the current dialog, the server's request counts, the
 * launcher's records and the quit requests. Cases that share one test close the previous dialog
 * first, and they count requests as differences because the server keeps its requests across
 * cases.
 */
#include "tests/update/UpdateTestSupport.h"

using namespace UpdateTest;

namespace
{
    // The message an offer of 1.6.0 shows when the overview carries serveOverview's notes, "New
    // things.", followed by the question on a new line.
    const juce::String question160 ("New things.\nWould you like to download and install version 1.6.0?");

    struct UpdaterTest : UpdateFixture
    {
        std::unique_ptr<Updater> makeUpdater()
        {
            // Each Updater gets the fixture's environment: the verifier trusting the fixture key,
            // the recording launcher, the quit counter and the Downloads folder. It uses the
            // current settings; the deadline test passes its own settings instead.
            return std::make_unique<Updater> (environment());
        }

        void serveOverview (const juce::String& version, const juce::String& downloadPath = archivePath)
        {
            // The release's download URL points back at this server, by default at archivePath, so
            // accepting the offer fetches from the test server. The notes are fixed to match
            // question160.
            server.serve (overviewPath, LocalHttpServer::Reply::text (overviewXml (version, "New things.", server.urlFor (downloadPath))));
        }

        void serveStatusMessage (const juce::String& reply, int status = 200)
        {
            // The reply is served exactly as given, quotes and CR LF included; the tests show what
            // the Updater strips from it.
            server.serve (statusMessagePath, LocalHttpServer::Reply::text (reply, status));
        }

        static DialogComponent* dialog()
        {
            // The DialogManager's current dialog; nullptr means nothing is shown.
            return DialogManager::getInstance()->getCurrentDialog();
        }

        static juce::StringArray buttonsOf (DialogComponent& d)
        {
            // The texts are kept in button index order, and the tests compare whole arrays, so the
            // order OK, Cancel, Skip is also the order of the indices 0, 1, 2 that tests click.
            juce::StringArray texts;

            for (int i = 0; i < d.getNumButtons(); ++i)
                texts.add (d.getButton (i)->getButtonText());

            return texts;
        }

        static void click (juce::Component& dialogWindow, juce::Button& button)
        {
            // Messages already posted are handled before the mouse click, so the click meets the
            // dialog as it stands after them.
            handleMessagesPostedSoFar();
            ToolkitTest::Mouse mouse;
            mouse.click (button);
            juce::ignoreUnused (dialogWindow);
        }

        static juce::String preferencesText()
        {
            // The raw file text, so a test can check that nothing in it changed at all.
            return PreferencesHandler().getPreferencesFile().loadFileAsString();
        }

        static std::unique_ptr<juce::XmlElement> preferencesXml()
        {
            // Returns nullptr when the file does not parse; the test checks for that before using
            // the result.
            return juce::XmlDocument::parse (preferencesText());
        }
    };
}

// Each row describes one check: silent or started by the user, the latest version served, the
// version skipped, and the dialog expected. The posts field is the number of status message POSTs
// that case should cause.
TEST_F (UpdaterTest, WhatEachCheckShowsAndAsksFor)
{
    struct Case
    {
        bool silent;
        juce::String latest;      // empty: the overview is missing
        juce::String skipped;
        juce::String title;       // empty: nothing shown
        juce::String message;
        juce::StringArray buttons;
        int posts;
    };

    // Texts::upToDate ends with a space, and the served status message, without its quotes and CR
    // LF, follows it directly.
    const auto upToDate = Texts::upToDate + "Keep going!";

    // In these rows a skipped version hides only a silent offer of exactly that version, and 1.6.1
    // is still offered with 1.6.0 skipped. A failed or up-to-date silent check shows nothing. Only
    // a user's up-to-date check asks for the status message.
    const Case cases[] = {
        { true,  "1.6.0", "",      "Update available!",    question160,       { "OK", "Cancel", "Skip" }, 0 },
        { false, "1.6.0", "",      "Update available!",    question160,       { "OK", "Cancel", "Skip" }, 0 },
        { true,  "1.6.0", "1.6.0", "",                     "",                {},                         0 },
        { false, "1.6.0", "1.6.0", "Update available!",    question160,       { "OK", "Cancel", "Skip" }, 0 },
        { true,  "1.6.1", "1.6.0", "Update available!",    "New things.\nWould you like to download and install version 1.6.1?",
                                                                              { "OK", "Cancel", "Skip" }, 0 },
        { true,  "1.5.3", "",      "",                     "",                {},                         0 },
        { false, "1.5.3", "",      "All good!",            upToDate,          { "OK" },                   1 },
        { true,  "",      "",      "",                     "",                {},                         0 },
        { false, "",      "",      "Something went wrong", Texts::couldNotGetInfo,     { "OK" },                   0 },
    };

    // One status reply serves every case.
    serveStatusMessage ("\"Keep going!\"\r\n");

    for (auto& c : cases)
    {
        const auto context = juce::String (c.silent ? "silent " : "user ") + c.latest + " skipped " + c.skipped;
        // Closing first means a dialog left by the previous case cannot be taken for this case's.
        DialogManager::getInstance()->close();

        // An empty latest version stands for a failed check: the overview answers 404.
        if (c.latest.isEmpty())
            server.serve (overviewPath, LocalHttpServer::Reply::text ("Not here", 404));
        else
            serveOverview (c.latest);

        // An empty string clears any skipped version left by the previous case.
        PreferencesHandler().setSkippedVersion (c.skipped);

        // The counts are taken before the check so that only this case's requests are compared.
        const auto postsBefore = server.countRequests ("POST", statusMessagePath);
        const auto getsBefore = server.countRequests ("GET", overviewPath);
        auto updater = makeUpdater();
        updater->checkForUpdates (c.silent);
        // settle runs several rounds, because the check's result can start the status request,
        // whose reply in turn posts the dialog.
        ASSERT_TRUE (settle (*updater));

        // Each check fetches the overview exactly once, whatever it then shows.
        EXPECT_EQ (server.countRequests ("GET", overviewPath) - getsBefore, 1) << context;
        EXPECT_EQ (server.countRequests ("POST", statusMessagePath) - postsBefore, c.posts) << context;

        auto* shown = dialog();

        if (c.title.isEmpty())
        {
            EXPECT_EQ (shown, nullptr) << context;
            // Nothing is shown, so there are no title, message or buttons to compare.
            continue;
        }

        ASSERT_NE (shown, nullptr) << context;
        EXPECT_EQ (shown->getTitleText(), c.title) << context;
        EXPECT_EQ (shown->getMessageText(), c.message) << context;
        EXPECT_EQ (buttonsOf (*shown), c.buttons) << context;
    }

    // The requests carry nothing but what the service expects.
    for (auto& request : server.getRequests())
    {
        // Checked over the requests of all cases: no query string and no body on any request.
        EXPECT_EQ (request.query, "");
        EXPECT_EQ (request.bodyLength, 0);
        EXPECT_TRUE ((request.method == "GET" && request.path == overviewPath)
                     || (request.method == "POST" && request.path == statusMessagePath)) << request.method << " " << request.path;
    }
}

TEST_F (UpdaterTest, SkipStoresTheVersionAndKeepsTheOtherPreferences)
{
    // A last used file set beforehand shows that storing the skipped version leaves the other
    // preferences in place.
    const auto document = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("show.korv");
    ASSERT_TRUE (document.replaceWithText ("<korv/>"));
    PreferencesHandler().setLastUsedFile (document.getFullPathName());

    serveOverview ("1.6.0");
    auto updater = makeUpdater();

    // Cancel and a closed dialog change nothing and ask for nothing more.
    for (int declined : { 1, -1 })
    {
        // The whole preferences text before the dialog is declined, compared after it.
        const auto before = preferencesText();
        updater->checkForUpdates (false);
        ASSERT_TRUE (settle (*updater));
        ASSERT_NE (dialog(), nullptr);

        // 1 clicks Cancel, at button index 1; -1 closes the dialog without any button.
        if (declined == 1)
            click (*dialog(), *dialog()->getButton (1));
        else
            DialogManager::getInstance()->close();

        ASSERT_TRUE (handleMessagesPostedSoFar());
        EXPECT_EQ (dialog(), nullptr);
        // Declining writes nothing to the preferences file.
        EXPECT_EQ (preferencesText(), before);
        // No progress dialog means no download was started.
        EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    }

    updater->checkForUpdates (false);
    ASSERT_TRUE (settle (*updater));
    ASSERT_NE (dialog(), nullptr);
    // Button index 2 is Skip.
    click (*dialog(), *dialog()->getButton (2));
    ASSERT_TRUE (handleMessagesPostedSoFar());

    auto xml = preferencesXml();
    ASSERT_NE (xml, nullptr);
    // The skipped version is stored as the version attribute of a skip child of the preferences
    // root.
    ASSERT_NE (xml->getChildByName ("skip"), nullptr);
    EXPECT_EQ (xml->getChildByName ("skip")->getStringAttribute ("version"), "1.6.0");
    EXPECT_EQ (PreferencesHandler().getLastUsedFile(), document);

    // Three checks of a newer release: three overview GETs, and no status message or archive
    // request besides them.
    EXPECT_EQ (server.countRequests ("GET", overviewPath), 3);
    EXPECT_EQ ((int) server.getRequests().size(), 3);
    EXPECT_TRUE (launcher.getLaunched().empty());

    // A later start-up check stays quiet about that version.
    auto atStartUp = makeUpdater();
    // A fresh Updater still stays quiet, so it takes the skip from the stored preferences.
    atStartUp->checkForUpdates (true);
    ASSERT_TRUE (settle (*atStartUp));
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (UpdaterTest, ACheckUnderWayIsNotStartedAgainAndReportsAsTheLatestCallAsks)
{
    // The 400 ms delay keeps the first check under way while the second call arrives.
    auto slow = LocalHttpServer::Reply::text (overviewXml ("1.5.3"));
    slow.silenceMs = 400;
    server.serve (overviewPath, slow);
    serveStatusMessage ("\"Keep going!\"\r\n");

    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    updater->checkForUpdates (false);
    ASSERT_TRUE (settle (*updater));

    // Only one overview GET and one status POST for the two calls, and a single modal dialog.
    EXPECT_EQ (server.countRequests ("GET", overviewPath), 1);
    EXPECT_EQ (server.countRequests ("POST", statusMessagePath), 1);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTitleText(), "All good!");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    DialogManager::getInstance()->close();

    // The user's check, then the start-up's silent one before the answer: silent wins.
    updater->checkForUpdates (false);
    // Both calls are made before the answer arrives; the later silent one decides how the result
    // is reported.
    updater->checkForUpdates (true);
    ASSERT_TRUE (settle (*updater));

    EXPECT_EQ (server.countRequests ("GET", overviewPath), 2);
    // Still one POST in total: the silent up-to-date result asks for no status message.
    EXPECT_EQ (server.countRequests ("POST", statusMessagePath), 1);
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (UpdaterTest, TheStatusMessageLosesItsQuotesAndLineBreakOrIsLeftOut)
{
    struct Case
    {
        juce::String reply;
        int status;
        juce::String shown;
    };

    // The Updater drops the first character and the last three, whatever they are: "abcde" keeps
    // "b", "abcd" leaves nothing. A non-200 status leaves the message out. The UTF-8 row shows
    // that the cut counts characters, so the "ö" survives whole.
    const Case cases[] = {
        { "\"Keep going!\"\r\n", 200, "Keep going!" },
        { juce::String::fromUTF8 ("\"Sch\xc3\xb6n\"\r\n"), 200, juce::String::fromUTF8 ("Sch\xc3\xb6n") },
        { "abcde",               200, "b" },
        { "abcd",                200, "" },
        { "",                    200, "" },
        { "\"Not here\"\r\n",    404, "" },
        { "\"Broken\"\r\n",      500, "" },
    };

    serveOverview ("1.5.3");

    for (auto& c : cases)
    {
        DialogManager::getInstance()->close();
        serveStatusMessage (c.reply, c.status);

        auto updater = makeUpdater();
        updater->checkForUpdates (false);
        ASSERT_TRUE (settle (*updater));

        ASSERT_NE (dialog(), nullptr) << c.reply;
        EXPECT_EQ (dialog()->getTitleText(), "All good!") << c.reply;
        EXPECT_EQ (dialog()->getMessageText(), Texts::upToDate + c.shown) << c.reply;
        EXPECT_EQ (buttonsOf (*dialog()), juce::StringArray ("OK")) << c.reply;
    }

    // Each case posted once, the 404 and 500 cases included.
    EXPECT_EQ (server.countRequests ("POST", statusMessagePath), (int) std::size (cases));

    // With the service unreachable, the message alone.
    DialogManager::getInstance()->close();
    // Port 1 on the loopback address is taken as unreachable, so the status request fails.
    ASSERT_TRUE (UpdateSettings::useLocalServiceForTesting ("http://127.0.0.1:1/"));
    auto unreachable = makeUpdater();
    // The result is handled from an overview parsed locally, so the unreachable service is asked
    // only for the status message.
    unreachable->handleVersionCheckResult (false, VersionChecker::readOverview (overviewXml ("1.5.3")));
    ASSERT_TRUE (settle (*unreachable));

    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTitleText(), "All good!");
    // The message alone, its trailing space included.
    EXPECT_EQ (dialog()->getMessageText(), Texts::upToDate);
}

// The status message follows a redirect only to an address the program may
// fetch (as a GET after 302, as the same POST after 307); one it may not
// fetch, or a service that falls silent, leaves the message out.
TEST_F (UpdaterTest, TheStatusMessageFollowsOnlyAllowedRedirectsAndGivesUpOnSilence)
{
    serveOverview ("1.5.3");
    server.serve ("/message.txt", LocalHttpServer::Reply::text ("\"Moved on!\"\r\n"));
    // The port for the absolute redirect targets below.
    const auto port = juce::String (server.getPort());

    auto silent = LocalHttpServer::Reply::text ("\"Too late\"\r\n");
    // The silence lasts far longer than the test waits, so the Updater must give up on the message
    // by itself.
    silent.silenceMs = 120000;

    struct Case
    {
        const char* name;
        LocalHttpServer::Reply reply;
        juce::String shown;
        const char* methodThere;    // how /message.txt was asked; null: not at all
    };

    const Case cases[] = {
        { "302",          LocalHttpServer::Reply::redirect ("/message.txt", 302),                                   "Moved on!", "GET" },
        { "307",          LocalHttpServer::Reply::redirect ("/message.txt", 307),                                   "Moved on!", "POST" },
        { "another host", LocalHttpServer::Reply::redirect ("http://localhost:" + port + "/message.txt"),           "",          nullptr },
        { "ftp",          LocalHttpServer::Reply::redirect ("ftp://127.0.0.1:" + port + "/message.txt"),            "",          nullptr },
        { "silent",       silent,                                                                                   "",          nullptr },
    };

    for (auto& c : cases)
    {
        DialogManager::getInstance()->close();
        server.serve (statusMessagePath, c.reply);
        // Counts taken before this case, because the server keeps the earlier cases' requests.
        const auto gets = server.countRequests ("GET", "/message.txt");
        const auto posts = server.countRequests ("POST", "/message.txt");

        auto updater = makeUpdater();
        updater->checkForUpdates (false);
        ASSERT_TRUE (settle (*updater)) << c.name;

        ASSERT_NE (dialog(), nullptr) << c.name;
        EXPECT_EQ (dialog()->getTitleText(), "All good!") << c.name;
        EXPECT_EQ (dialog()->getMessageText(), Texts::upToDate + c.shown) << c.name;

        // A null methodThere means the redirect target must not have been asked at all.
        const juce::String method (c.methodThere != nullptr ? c.methodThere : "");
        EXPECT_EQ (server.countRequests ("GET", "/message.txt") - gets, method == "GET" ? 1 : 0) << c.name;
        EXPECT_EQ (server.countRequests ("POST", "/message.txt") - posts, method == "POST" ? 1 : 0) << c.name;
    }
}

// A service that accepts the check and then says nothing: the user's check
// ends as a failed one does, within seconds; the silent one shows nothing.
TEST_F (UpdaterTest, AStalledCheckEndsAsAFailedOne)
{
    auto stalled = LocalHttpServer::Reply::text (overviewXml ("1.6.0"));
    // The 120 s of silence lasts far beyond the few seconds the test allows.
    stalled.silenceMs = 120000;
    server.serve (overviewPath, stalled);

    for (bool silent : { true, false })
    {
        const auto before = server.countRequests ("GET", overviewPath);
        auto updater = makeUpdater();
        updater->checkForUpdates (silent);
        // Waiting for the GET to arrive makes sure the stall really happens before settle waits
        // for the check to end.
        ASSERT_TRUE (pumpUntil ([&] { return server.countRequests ("GET", overviewPath) > before; })) << silent;
        ASSERT_TRUE (settle (*updater)) << silent;

        if (silent)
        {
            EXPECT_EQ (dialog(), nullptr);
            continue;
        }

        ASSERT_NE (dialog(), nullptr);
        EXPECT_EQ (dialog()->getTitleText(), "Something went wrong");
        EXPECT_EQ (dialog()->getMessageText(), Texts::couldNotGetInfo);
        EXPECT_EQ (buttonsOf (*dialog()), juce::StringArray ("OK"));
    }
}

// A service that keeps answering, but so slowly that its reply would take
// minutes, and never slowly enough for the network library's stall rule, is
// given up on once a request's deadline has passed: the check ends as a
// failed one (quietly when silent), and the next click starts a new check.
TEST_F (UpdaterTest, AServiceThatTricklesItsReplyIsGivenUpOnAtTheDeadline)
{
    struct Case
    {
        const char* name;
        juce::String trickling;     // the request answered slowly
        bool silent;
        juce::String title;         // empty: nothing shown
        juce::String message;
    };

    const Case cases[] = {
        { "overview at start-up",    overviewPath,      true,  "",                     "" },
        { "overview",                overviewPath,      false, "Something went wrong", Texts::couldNotGetInfo },
        { "status message",          statusMessagePath, false, "All good!",            Texts::upToDate },
    };

    // 400 bytes a second: two and a half minutes for the whole reply.
    auto trickle = LocalHttpServer::Reply::text ("\"" + juce::String::repeatedString ("Slow ", 12000) + "\"\r\n");
    // 40 bytes every 100 ms is 400 bytes a second; the reply is over 60,000 bytes long.
    trickle.chunkBytes = 40;
    trickle.chunkDelayMs = 100;

    auto settings = UpdateSettings::current();
    // A 1.5 s deadline, far below the trickle's duration, so only the deadline can end the
    // request.
    settings.requestDeadlineMs = 1500;

    for (auto& c : cases)
    {
        DialogManager::getInstance()->close();
        serveOverview ("1.5.3");
        serveStatusMessage ("\"Keep going!\"\r\n");
        server.serve (c.trickling, trickle);

        // The overview is fetched with GET and the status message with POST.
        const auto method = c.trickling == overviewPath ? "GET" : "POST";
        const auto before = server.countRequests (method, c.trickling);

        // Built with the shortened deadline rather than through makeUpdater.
        Updater updater (environment(), settings);
        updater.checkForUpdates (c.silent);
        // The trickling request must have reached the server before settling, or the deadline
        // would never be tested.
        ASSERT_TRUE (pumpUntil ([&] { return server.countRequests (method, c.trickling) > before; })) << c.name;
        ASSERT_TRUE (settle (updater)) << c.name;

        if (c.title.isEmpty())
        {
            EXPECT_EQ (dialog(), nullptr) << c.name;
        }
        else
        {
            ASSERT_NE (dialog(), nullptr) << c.name;
            EXPECT_EQ (dialog()->getTitleText(), c.title) << c.name;
            EXPECT_EQ (dialog()->getMessageText(), c.message) << c.name;
        }

        // The next click asks again, and a service that answers is heard.
        serveOverview ("1.5.3");
        serveStatusMessage ("\"Keep going!\"\r\n");
        const auto gets = server.countRequests ("GET", overviewPath);
        updater.checkForUpdates (false);
        ASSERT_TRUE (settle (updater)) << c.name;

        EXPECT_EQ (server.countRequests ("GET", overviewPath), gets + 1) << c.name;
        ASSERT_NE (dialog(), nullptr) << c.name;
        EXPECT_EQ (dialog()->getTitleText(), "All good!") << c.name;
        EXPECT_EQ (dialog()->getMessageText(), Texts::upToDate + "Keep going!") << c.name;
    }
}

// Text from the service reaches its dialog cut to at most 40 lines and 2000
// characters and marked "...", so the dialog is laid out at once however much
// the service sends; the question of the update dialog stays whole.
TEST_F (UpdaterTest, LongTextFromTheServiceReachesItsDialogCutAndMarked)
{
    const auto question = [] (const juce::String& version)
    {
        // The question follows the cut notes whole; only the notes and the version are cut.
        return "\nWould you like to download and install version " + version + "?";
    };

    const auto huge = juce::String::repeatedString ("Keep going! ", 5000);
    // "1.6." plus 100,000 nines; cut to 2000 characters, that is "1.6." and 1996 nines, then
    // "...".
    const auto hugeVersion = "1.6." + juce::String::repeatedString ("9", 100000);

    // Folders named by 20,000 line breaks, leading out of the unpacking folder.
    const auto breaksEntry = std::string (20000, '\n') + "/../../setup";

    struct Case
    {
        const char* name;
        juce::String version, notes;
        juce::String statusMessage;     // the reply, quotes and line break included
        bool accept;                    // OK in the update dialog: the archive is fetched
        juce::String title, message;
    };

    // Notes of 20,000 lines keep 39 lines and "..."; 100,000 "word " keep 400 words (2000
    // characters), trimmed and marked. The entry case shows only after OK fetches the archive, and
    // its error message comes back cut to "Entry" and "...". The huge status message is cut after
    // the upToDate prefix.
    const Case cases[] = {
        { "20,000 lines of notes", "1.6.0", juce::String::repeatedString ("Fixed a thing.\n", 20000), {}, false, "Update available!",
          juce::String::repeatedString ("Fixed a thing.\n", 39) + "..." + question ("1.6.0") },
        { "notes in one huge line", "1.6.0", juce::String::repeatedString ("word ", 100000), {}, false, "Update available!",
          juce::String::repeatedString ("word ", 400).trimEnd() + "..." + question ("1.6.0") },
        { "a huge version", hugeVersion, "New things.", {}, false, "Update available!",
          "New things." + question ("1.6." + juce::String::repeatedString ("9", 1996) + "...") },
        { "an entry named by line breaks", "1.6.0", "New things.", {}, true, "Something went wrong...",
          "Entry\n..." },
        { "a huge status message", "1.5.3", "New things.", "\"" + huge + "\"\r\n", false, "All good!",
          Texts::upToDate + huge.substring (0, 2000).trimEnd() + "..." },
    };

    // Built byte by byte because the entry name must be stored exactly as these bytes, without a
    // UTF-8 flag.
    server.serve (archivePath, LocalHttpServer::Reply::bytes (makeRawZip ({ { breaksEntry, bytesOf ("x") } })));

    for (auto& c : cases)
    {
        DialogManager::getInstance()->close();
        server.serve (overviewPath, LocalHttpServer::Reply::text (overviewXml (c.version, c.notes, server.urlFor (archivePath))));
        serveStatusMessage (c.statusMessage);

        auto updater = makeUpdater();
        // A user's check, so an up-to-date result also fetches and shows the status message.
        updater->checkForUpdates (false);
        ASSERT_TRUE (settle (*updater)) << c.name;

        if (c.accept)
        {
            ASSERT_NE (dialog(), nullptr) << c.name;
            // OK fetches the archive, whose entry name leads to the error dialog.
            click (*dialog(), *dialog()->getButton (0));
            ASSERT_TRUE (settle (*updater)) << c.name;
        }

        ASSERT_NE (dialog(), nullptr) << c.name;
        EXPECT_EQ (dialog()->getTitleText(), c.title) << c.name;
        EXPECT_EQ (dialog()->getMessageText(), c.message) << c.name;
    }
}

TEST_F (UpdaterTest, AcceptingInstallsTheUpdateAndQuits)
{
    serveOverview ("1.6.0");
    server.serve (archivePath, LocalHttpServer::Reply::bytes (signedArchive()));

    auto updater = makeUpdater();
    // Even a silent check's offer installs when accepted with OK, button index 0.
    updater->checkForUpdates (true);
    ASSERT_TRUE (settle (*updater));
    ASSERT_NE (dialog(), nullptr);
    click (*dialog(), *dialog()->getButton (0));

    // Installing ends in a quit request; the check waits for exactly one.
    ASSERT_TRUE (pumpUntil ([this] { return quitRequests() == 1; }));
    ASSERT_TRUE (handleMessagesPostedSoFar());

    // One installer handed to the launcher, and every dialog closed.
    EXPECT_EQ (launcher.getLaunched().size(), 1u);
    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (UpdaterTest, AFailedDownloadClosesTheProgressAndSaysWhy)
{
    // The overview points at an archive the server does not serve, so the download fails.
    serveOverview ("1.6.0", "/files/missing.zip");

    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    ASSERT_TRUE (settle (*updater));
    ASSERT_NE (dialog(), nullptr);
    click (*dialog(), *dialog()->getButton (0));
    ASSERT_TRUE (settle (*updater));

    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTitleText(), "Something went wrong...");
    EXPECT_EQ (dialog()->getMessageText(), Texts::downloadFailed);
    EXPECT_TRUE (launcher.getLaunched().empty());
}

TEST_F (UpdaterTest, CancellingTheDownloadSaysSoAndNothingElseFollows)
{
    // 300,000 zero bytes sent 2000 bytes every 20 ms take about three seconds, leaving time to
    // cancel mid-download.
    juce::MemoryBlock big (300000, true);
    auto trickle = LocalHttpServer::Reply::bytes (makeZip ({ { "setup", key.sign (big, publisher) } }));
    trickle.chunkBytes = 2000;
    trickle.chunkDelayMs = 20;
    server.serve (archivePath, trickle);
    serveOverview ("1.6.0");

    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    ASSERT_TRUE (settle (*updater));
    ASSERT_NE (dialog(), nullptr);
    click (*dialog(), *dialog()->getButton (0));

    // Cancel is clicked only once some progress is shown, so the download is really under way.
    ASSERT_TRUE (pumpUntil ([] { return ProgressDialogComponent::instance != nullptr
                                         && ProgressDialogComponent::instance->getProgress() > 0.0; }));
    click (*ProgressDialogComponent::instance, *ProgressDialogComponent::instance->getButton (0));
    ASSERT_TRUE (settle (*updater));
    ASSERT_TRUE (handleMessagesPostedSoFar());

    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getTitleText(), "Something went wrong...");
    EXPECT_EQ (dialog()->getMessageText(), Texts::cancelled);
    EXPECT_TRUE (launcher.getLaunched().empty());
    EXPECT_EQ (quitRequests(), 0);
    // Nothing is left in Downloads: the partial download is not kept.
    EXPECT_TRUE (downloadsContent().isEmpty());
}

TEST_F (UpdaterTest, AcceptingAgainRightAfterACancelStartsAFreshDownload)
{
    // The first download hangs before its first byte, so the cancelled job is
    // still ending when the user accepts again.
    auto stalled = LocalHttpServer::Reply::bytes (signedArchive());
    // The first archive is silent for 30 s, so its job is still ending when OK is chosen again.
    stalled.silenceMs = 30000;
    server.serve ("/files/stalled.zip", stalled);
    server.serve (archivePath, LocalHttpServer::Reply::bytes (signedArchive()));

    auto updater = makeUpdater();
    // The offer is built from a parsed overview, without any check.
    auto offer = VersionChecker::readOverview (overviewXml ("1.6.0", "New things.", server.urlFor ("/files/stalled.zip")));
    ASSERT_EQ (offer.status, VersionChecker::newer);

    // Choice 0 is handled as OK in the update dialog.
    updater->handleUpdateDialogChoice (0, offer);
    // The stalled archive's request has reached the server, so the download is under way before it
    // is cancelled.
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    ASSERT_NE (ProgressDialogComponent::instance, nullptr);
    click (*ProgressDialogComponent::instance, *ProgressDialogComponent::instance->getButton (0));
    ASSERT_TRUE (pumpUntil ([] { return dialog() != nullptr && dialog()->getMessageText() == Texts::cancelled; }));

    // The second acceptance points at the archive that answers at once.
    offer.downloadUrl = juce::URL (server.urlFor (archivePath));
    updater->handleUpdateDialogChoice (0, offer);
    ASSERT_TRUE (pumpUntil ([this] { return quitRequests() == 1; }));

    const auto launched = launcher.getLaunched();
    ASSERT_EQ (launched.size(), 1u);
    // The fresh download fetches the real archive once, and the one launch comes from it.
    EXPECT_EQ (server.countRequests ("GET", archivePath), 1);
}

TEST_F (UpdaterTest, AGoneUpdaterNeverHearsFromItsWorkersOrDialogs)
{
    serveOverview ("1.6.0");

    // A result posted but not yet delivered when the Updater goes.
    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    // Once the checker's thread has exited, its result is posted but not yet delivered.
    ASSERT_TRUE (updater->getVersionChecker().waitForThreadToExit (10000));
    // Destroying the Updater here must keep the posted result from reaching it.
    updater.reset();
    // Delivering the pending messages now shows no dialog.
    ASSERT_TRUE (handleMessagesPostedSoFar());
    EXPECT_EQ (dialog(), nullptr);

    // Its offer is still open when it goes: accepting starts nothing.
    updater = makeUpdater();
    updater->checkForUpdates (false);
    ASSERT_TRUE (settle (*updater));
    ASSERT_NE (dialog(), nullptr);
    // The offer dialog stays open after its Updater is gone.
    updater.reset();
    // OK on the orphaned dialog starts no download and shows no progress.
    click (*dialog(), *dialog()->getButton (0));
    ASSERT_TRUE (handleMessagesPostedSoFar());

    EXPECT_EQ (ProgressDialogComponent::instance, nullptr);
    EXPECT_EQ (server.countRequests ("GET", archivePath), 0);
}

TEST_F (UpdaterTest, GoingAwayDoesNotWaitForASilentService)
{
    auto silent = LocalHttpServer::Reply::text (overviewXml ("1.6.0"));
    // 60 s of silence: an Updater that waited for the request would block far longer than the
    // bound checked below.
    silent.silenceMs = 60000;
    server.serve (overviewPath, silent);

    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    // The request has reached the server before the Updater is destroyed.
    ASSERT_TRUE (server.waitForRequests (1, 5000));

    const auto started = juce::Time::getMillisecondCounter();
    updater.reset();
    // Destruction returns within three seconds despite the silent request.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);

    ASSERT_TRUE (handleMessagesPostedSoFar());
    // Nothing from the abandoned check reaches the screen.
    EXPECT_EQ (dialog(), nullptr);
}
