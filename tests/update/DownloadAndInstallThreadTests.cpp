/*
 * Tests the download-and-install job end to end against a local HTTP server. Each test serves an
 * archive or an error reply, starts the job on a URL, waits for its thread to exit and handles the
 * messages it posted. It then checks what the job reported through its progress and finish
 * callbacks, what the launcher was given, which requests the server saw and what stays in
 * Downloads. DownloadTest builds the job in SetUp from the fixture's environment, and builds it
 * again through makeJob when a test needs another verifier, launcher or limit. start clears every
 * record first, so each run in a loop is checked on its own.
 */
#include "tests/update/UpdateTestSupport.h"
#include "platform/SpawnInstallerLauncher.h"

#include <sys/stat.h>

using namespace UpdateTest;

namespace
{
    // One report from the job's onProgress callback. The tests expect a fraction below zero while
    // the download's length is unknown, and 1.0 once a step is done.
    struct Progress
    {
        juce::String text;
        float fraction;
    };

    struct DownloadTest : UpdateFixture
    {
        // Replaced by each makeJob call, so a test that swaps the environment destroys the job
        // SetUp made.
        std::unique_ptr<DownloadAndInstallThread> job;
        std::vector<Progress> progress;
        // One (ok, error) pair per onFinished call. A run that ends normally adds exactly one, and
        // a cancelled run adds none.
        std::vector<std::pair<bool, juce::String>> finished;

        void SetUp() override
        {
            // The fixture's own set-up runs before the job is built from the environment it
            // offers.
            UpdateFixture::SetUp();
            makeJob (environment());
        }

        void TearDown() override
        {
            // The job's callbacks capture this fixture, so the job is destroyed before the
            // fixture's own teardown.
            job.reset();
            UpdateFixture::TearDown();
        }

        // Each callback only records what it receives. "finished" also goes into the shared events
        // list, so a test can check that it came before the quit.
        void makeJob (DownloadAndInstallThread::Environment env)
        {
            job = std::make_unique<DownloadAndInstallThread> (std::move (env));
            job->onProgress = [this] (juce::String text, float fraction) { progress.push_back ({ text, fraction }); };
            job->onFinished = [this] (bool ok, juce::String error)
            {
                finished.emplace_back (ok, error);
                events->push_back ("finished");
            };
        }

        // Clears the records from any earlier run, so loops over cases see only this run's
        // reports, finishes, events and launches.
        void start (const juce::String& url)
        {
            progress.clear();
            finished.clear();
            events->clear();
            launcher.clear();
            job->url = juce::URL (url);
            ASSERT_TRUE (job->startJob());
        }

        // Runs one job to its end and delivers what it posted.
        void run (const juce::String& url)
        {
            // Waits up to 20 s for the worker thread. It then handles the messages posted so far,
            // so the callbacks the job posted have run before the checks.
            start (url);
            ASSERT_TRUE (job->waitForThreadToExit (20000));
            ASSERT_TRUE (handleMessagesPostedSoFar());
        }

        void serveArchive (const juce::MemoryBlock& archive)
        {
            server.serve (archivePath, LocalHttpServer::Reply::bytes (archive));
        }

        // The common shape of a failed run: a single finish with ok false and exactly this text,
        // nothing launched and no quit asked for. context is printed with any failure to name the
        // case.
        void expectFailure (const juce::String& text, const juce::String& context = {})
        {
            ASSERT_EQ (finished.size(), 1u) << context;
            EXPECT_FALSE (finished[0].first) << context;
            EXPECT_EQ (finished[0].second, text) << context;
            EXPECT_TRUE (launcher.getLaunched().empty()) << context;
            EXPECT_EQ (quitRequests(), 0) << context;
        }

        // lstat does not follow a link, so a symbolic link to a folder fails the S_ISDIR check.
        // The permission bits must be exactly 0700: a folder with 0755 gives false.
        static bool isPrivateFolder (const juce::File& folder)
        {
            struct stat info {};
            return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0
                && S_ISDIR (info.st_mode) && (info.st_mode & 0777) == 0700;
        }
    };
}

TEST_F (DownloadTest, ASignedInstallerIsUnpackedStartedAndThenTheProgramQuits)
{
    const auto archive = signedArchive();
    serveArchive (archive);

    run (server.urlFor (archivePath));

    ASSERT_EQ (finished.size(), 1u);
    EXPECT_TRUE (finished[0].first);
    EXPECT_EQ (finished[0].second, "");

    // Reported first, then the quit: the finish closes the progress dialog.
    EXPECT_EQ (*events, (std::vector<juce::String> { "finished", "quit" }));

    const auto launched = launcher.getLaunched();
    ASSERT_EQ (launched.size(), 1u);
    EXPECT_EQ (launched[0].getFileName(), "setup");
    EXPECT_EQ (launched[0], job->getInstallerFile());
    // The launcher recorded the bytes of the file it was given, and they must be the signed
    // installer exactly as served.
    EXPECT_EQ (launcher.contents[0], key.sign (installerScript, publisher));

    // Unpacked into a fresh folder of its own inside Downloads.
    const auto folder = launched[0].getParentDirectory();
    EXPECT_EQ (folder.getParentDirectory(), downloads());
    EXPECT_TRUE (isPrivateFolder (folder));
    EXPECT_EQ (folder.getChildFile ("readme.txt").loadFileAsString(), "Thanks");

    ASSERT_FALSE (progress.empty());
    // The last report is the restart step at a full bar, sent before the finish.
    EXPECT_EQ (progress.back().text, "Restarting");
    EXPECT_EQ (progress.back().fraction, 1.0f);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    // A single GET fetched the archive, and it asked for raw bytes.
    EXPECT_EQ (requests[0].headers.getValue ("Accept", {}), "application/octet-stream");
}

TEST_F (DownloadTest, TheSameBytesArriveWithAndWithoutAnAnnouncedLength)
{
    const auto archive = signedArchive();

    for (bool announced : { true, false })
    {
        auto reply = LocalHttpServer::Reply::bytes (archive);
        reply.announceLength = announced;
        // 700-byte chunks with 2 ms pauses split the body, so several "Downloading" reports arrive
        // in both modes.
        reply.chunkBytes = 700;
        reply.chunkDelayMs = 2;
        server.serve (archivePath, reply);

        run (server.urlFor (archivePath));

        ASSERT_EQ (finished.size(), 1u) << announced;
        EXPECT_TRUE (finished[0].first) << announced;
        ASSERT_EQ (launcher.contents.size(), 1u) << announced;
        EXPECT_EQ (launcher.contents[0], key.sign (installerScript, publisher)) << announced;

        std::vector<float> downloading;

        for (auto& p : progress)
            if (p.text == "Downloading")
                downloading.push_back (p.fraction);

        ASSERT_GE (downloading.size(), 2u) << announced;

        if (announced)
        {
            // With a length, the bar only moves forward: it starts above zero and ends full.
            EXPECT_TRUE (std::is_sorted (downloading.begin(), downloading.end()));
            EXPECT_GT (downloading.front(), 0.0f);
            EXPECT_EQ (downloading.back(), 1.0f);
        }
        else
        {
            // Without a length the bar stays empty.
            for (auto f : downloading)
                EXPECT_LT (f, 0.0f);
        }

        // The "Downloading" reports come first and all together, so the next report is the unzip
        // step. With five of them at indices 0 to 4, index 5 must read "Unzipping".
        EXPECT_EQ (progress[downloading.size()].text, "Unzipping") << announced;
    }
}

TEST_F (DownloadTest, OneRedirectIsFollowedAndASecondIsNot)
{
    serveArchive (signedArchive());
    // "/twice" needs two redirects, "/once" only one.
    server.serve ("/once", LocalHttpServer::Reply::redirect (archivePath));
    server.serve ("/twice", LocalHttpServer::Reply::redirect ("/once"));

    run (server.urlFor ("/once"));
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_TRUE (finished[0].first);
    EXPECT_EQ (server.countRequests ("GET", archivePath), 1);

    run (server.urlFor ("/twice"));
    // The second chain is refused, and the archive count stays at the one fetch from the first
    // run.
    expectFailure (Texts::downloadFailed);
    EXPECT_EQ (server.countRequests ("GET", archivePath), 1);
}

// The one redirect is followed only to an address the program may fetch,
// however the server spells it; the network library is never left to decide.
TEST_F (DownloadTest, ARedirectIsFollowedOnlyToAnAddressTheProgramMayFetch)
{
    serveArchive (signedArchive());
    const auto port = juce::String (server.getPort());

    // A relative location resolves against "/files/moved" and is expected to land on archivePath.
    // The userinfo form names localhost as its host, not 127.0.0.1. An empty location is refused.
    const std::pair<juce::String, bool> locations[] = {
        { "korvantis-1.6.0.zip",                                          true },    // beside the redirect
        { "//127.0.0.1:" + port + archivePath,                            true },
        { server.urlFor (archivePath),                                    true },
        { "http://localhost:" + port + archivePath,                       false },   // another host
        { "http://127.0.0.1:" + port + "@localhost:" + port + archivePath, false },
        { "ftp://127.0.0.1:" + port + archivePath,                        false },
        { "file://" + downloads().getFullPathName() + "/setup.zip",       false },
        { "",                                                             false },
    };

    for (auto& [location, followed] : locations)
    {
        // What an earlier started installer left.
        downloads().deleteRecursively();
        server.serve ("/files/moved", LocalHttpServer::Reply::redirect (location));
        // Read per case because the count keeps growing across the followed cases.
        const auto before = server.countRequests ("GET", archivePath);

        run (server.urlFor ("/files/moved"));

        if (followed)
        {
            ASSERT_EQ (finished.size(), 1u) << location;
            EXPECT_TRUE (finished[0].first) << location;
            EXPECT_EQ (server.countRequests ("GET", archivePath), before + 1) << location;
        }
        else
        {
            expectFailure (Texts::downloadFailed, location);
            EXPECT_EQ (server.countRequests ("GET", archivePath), before) << location;
            // Nothing is written to Downloads when a redirect is refused.
            EXPECT_TRUE (downloadsContent().isEmpty()) << location;
        }
    }
}

TEST_F (DownloadTest, TransfersThatFailOrBreakOffReportTheDownloadFailure)
{
    const auto archive = signedArchive();

    auto cutShort = LocalHttpServer::Reply::bytes (archive);
    // Announces 5000 bytes more than it sends, so the transfer breaks off early.
    cutShort.announcedLength = (juce::int64) archive.getSize() + 5000;

    server.serve ("/missing", LocalHttpServer::Reply::text ("Not here", 404));
    server.serve ("/broken", LocalHttpServer::Reply::text ("Oops", 500));
    server.serve ("/short", cutShort);
    serveArchive (archive);

    // Only https, and http to this machine while a test points the service here.
    const juce::String urls[] = {
        server.urlFor ("/missing"),
        server.urlFor ("/broken"),
        server.urlFor ("/short"),
        "http://127.0.0.1:1/nothing-listens-here.zip",
        "",
        "file://" + downloads().getFullPathName() + "/setup.zip",
        "ftp://127.0.0.1:" + juce::String (server.getPort()) + archivePath,
        "http://localhost.localdomain.invalid:" + juce::String (server.getPort()) + archivePath,
        " " + server.urlFor (archivePath),
    };

    for (auto& url : urls)
    {
        run (url);
        expectFailure (Texts::downloadFailed, url);
        EXPECT_TRUE (downloadsContent().isEmpty()) << url;
    }

    // None of the refused URLs reached the archive, not even the one that names it after a space.
    EXPECT_EQ (server.countRequests ("GET", archivePath), 0);

    // Without a test service in place, plain http is refused even here.
    ASSERT_TRUE (UpdateSettings::useLocalServiceForTesting ({}));
    run (server.urlFor (archivePath));
    expectFailure (Texts::downloadFailed);
    EXPECT_EQ (server.countRequests ("GET", archivePath), 0);
}

TEST_F (DownloadTest, ArchivesThatCannotBeUnpackedSafelyLeaveNothingBehind)
{
    // The user's own file with the installer's name is never touched.
    ASSERT_TRUE (downloads().createDirectory().wasOk());
    ASSERT_TRUE (downloads().getChildFile ("setup").replaceWithText ("mine"));

    const auto outside = downloads().getParentDirectory().getChildFile ("evil");
    const auto installer = key.sign (installerScript, publisher);

    juce::TemporaryFile linkFolderName;
    const auto linkFolder = linkFolderName.getFile();
    ASSERT_TRUE (linkFolder.createDirectory().wasOk());
    // The link sits in a temporary folder and points at the user's "setup" file. It is packed
    // under the name "setup", so an unpacker that followed it would overwrite "mine".
    ASSERT_TRUE (downloads().getChildFile ("setup").createSymbolicLink (linkFolder.getChildFile ("link"), true));
    juce::ZipFile::Builder withLink;
    withLink.addFile (linkFolder.getChildFile ("link"), 0, "setup");
    juce::MemoryOutputStream linkArchive;
    withLink.writeToStream (linkArchive, nullptr);

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        juce::String error;
    };

    // "climbs out later" and "absolute" put a valid installer first, so the refusal must still
    // come after something was written. "folder first" unpacks, but its first entry is a folder,
    // and the job ends with the not-restarted text.
    const Case cases[] = {
        { "not an archive",   bytesOf ("This is no archive at all"),                           Texts::notAValidFile },
        { "no entries",       makeZip ({}),                                                    Texts::notAValidFile },
        { "climbs out",       makeZip ({ { "../evil", installer } }),                          "Entry ../evil is outside the target directory" },
        { "climbs out later", makeZip ({ { "setup", installer }, { "a/../../evil", bytesOf ("x") } }),
                                                                                               "Entry a/../../evil is outside the target directory" },
        { "absolute",         makeZip ({ { "setup", installer }, { outside.getFullPathName(), bytesOf ("x") } }),
                                                                                               "Entry " + outside.getFullPathName() + " is outside the target directory" },
        { "symbolic link",    linkArchive.getMemoryBlock(),                                    "Entry setup is a symbolic link" },
        { "folder first",     makeZip ({ { "tools/", {} }, { "tools/setup", installer } }),    Texts::notRestarted },
    };

    for (auto& c : cases)
    {
        serveArchive (c.archive);
        run (server.urlFor (archivePath));

        expectFailure (c.error, c.name);
        // After each case Downloads holds only the user's file, unchanged, and nothing was written
        // beside Downloads.
        EXPECT_EQ (downloadsContent(), juce::StringArray ("setup")) << c.name;
        EXPECT_EQ (downloads().getChildFile ("setup").loadFileAsString(), "mine") << c.name;
        EXPECT_FALSE (outside.exists()) << c.name;
    }

    // The same name twice: the second never replaces the verified first.
    serveArchive (makeZip ({ { "setup", installer }, { "setup", bytesOf ("#!/bin/sh\nexit 1\n") } }));
    run (server.urlFor (archivePath));
    ASSERT_EQ (finished.size(), 1u);
    // The duplicate entry fails as a write error, and nothing is launched.
    EXPECT_TRUE (finished[0].second.startsWith ("Failed to write to target file: "));
    EXPECT_TRUE (launcher.getLaunched().empty());
    EXPECT_EQ (downloadsContent(), juce::StringArray ("setup"));

    linkFolder.deleteRecursively();
}

// A name that is not valid UTF-8 (here as the raw bytes of another code page,
// with no flag that says what they are) cannot be written: the job fails
// with a message that names it as far as it is text, and takes everything it
// unpacked with it, the verified installer before it included.
TEST_F (DownloadTest, AnEntryWhoseNameIsNotTextFailsTheJobAndLeavesNothingBehind)
{
    const auto installer = key.sign (installerScript, publisher);
    const auto bad = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    const std::pair<std::string, juce::String> names[] = {
        { "a\xc8" "b/readme.txt",   "a" + bad + "b/readme.txt" },
        { "docs/\xe9t\xe9.txt",    "docs/" + bad + "t" + bad + ".txt" },
        { "\xc0\xae\xc0\xae/evil", bad + bad + bad + bad + "/evil" },     // ".." written long
    };

    for (auto& [name, shown] : names)
    {
        serveArchive (makeRawZip ({ { "setup", installer }, { "readme.txt", bytesOf ("Thanks") }, { name, bytesOf ("x") } }));
        run (server.urlFor (archivePath));

        ASSERT_EQ (finished.size(), 1u) << shown;
        EXPECT_FALSE (finished[0].first) << shown;
        // The unpacking folder is named "Korvantis update ..." inside Downloads. The message names
        // the entry's path inside it, with each byte that is not text shown as U+FFFD.
        EXPECT_TRUE (finished[0].second.startsWith ("Failed to write to target file: " + downloads().getFullPathName() + "/Korvantis update "))
            << finished[0].second;
        EXPECT_TRUE (finished[0].second.endsWith ("/" + shown)) << finished[0].second;
        EXPECT_TRUE (launcher.getLaunched().empty()) << shown;
        EXPECT_TRUE (downloadsContent().isEmpty()) << shown;
    }
}

// Tens of thousands of entries are written, or refused, and then all taken
// away again when the last one cannot be written.
TEST_F (DownloadTest, AnArchiveOfTensOfThousandsOfEntriesEndsAndLeavesNothingBehind)
{
    std::vector<RawZipEntry> entries { { "setup", key.sign (installerScript, publisher) } };

    // 30000 empty entries in 30 folders: i = 12345 goes to "data/12/12345". The final entry's name
    // is not UTF-8, so the job fails only after all of them.
    for (int i = 0; i < 30000; ++i)
        entries.push_back ({ "data/" + std::to_string (i / 1000) + "/" + std::to_string (i), {} });

    entries.push_back ({ "a\xc8" "b/readme.txt", bytesOf ("x") });
    serveArchive (makeRawZip (entries));

    start (server.urlFor (archivePath));
    // Four times the usual deadline, because writing and then removing this many files takes long.
    ASSERT_TRUE (job->waitForThreadToExit (MessageLoop::generousDeadlineMs * 4));
    ASSERT_TRUE (handleMessagesPostedSoFar());

    ASSERT_EQ (finished.size(), 1u);
    EXPECT_TRUE (finished[0].second.startsWith ("Failed to write to target file: ")) << finished[0].second;
    EXPECT_TRUE (launcher.getLaunched().empty());
    EXPECT_TRUE (downloadsContent().isEmpty());
}

TEST_F (DownloadTest, InstallersThePublisherDidNotSignAreNeverStarted)
{
    InstallerSigningKey otherKey;
    auto tampered = key.sign (installerScript, publisher);
    // Flips the 0x20 bit of byte 12, so the signed bytes no longer match.
    tampered[12] = (char) (tampered[12] ^ 0x20);

    const std::pair<const char*, juce::MemoryBlock> installers[] = {
        { "unsigned",       bytesOf (installerScript) },
        { "other key",      otherKey.sign (installerScript, publisher) },
        { "tampered",       tampered },
        { "other signer",   key.sign (installerScript, "Someone Else") },
        { "empty",          juce::MemoryBlock() },
    };

    for (auto& [name, installer] : installers)
    {
        serveArchive (makeZip ({ { "setup", installer } }));
        run (server.urlFor (archivePath));

        expectFailure (Texts::notRestarted, name);
        // The job reaches the restart step before the signature check refuses the file. After that
        // refusal the unpacked folder is gone.
        EXPECT_EQ (progress.back().text, "Restarting") << name;
        EXPECT_TRUE (downloadsContent().isEmpty()) << name;
    }
}

TEST_F (DownloadTest, AnInstallerThatDoesNotStartIsReportedAndTheProgramStays)
{
    // The launcher is asked once and reports failure. The job then reports not-restarted, and no
    // quit is asked for.
    launcher.succeeds = false;
    serveArchive (signedArchive());

    run (server.urlFor (archivePath));

    ASSERT_EQ (finished.size(), 1u);
    EXPECT_FALSE (finished[0].first);
    EXPECT_EQ (finished[0].second, Texts::notRestarted);
    EXPECT_EQ (launcher.getLaunched().size(), 1u);
    EXPECT_EQ (quitRequests(), 0);
}

// The user's " Cancel" can arrive while the installer is being verified,
// after the download and the unpacking: a verified installer is then still
// not started, nothing is reported and nothing stays behind.
TEST_F (DownloadTest, ACancelWhileTheInstallerIsVerifiedStartsNothing)
{
    // Runs the real check, then cancels the job before returning its result. The cancel therefore
    // lands after a successful verification. calls is atomic and mutable because verify is const
    // and may run on the job's thread.
    struct CancellingVerifier final : platform::InstallerVerifier
    {
        explicit CancellingVerifier (const platform::InstallerVerifier& realVerifier) : real (realVerifier) {}

        bool verify (const juce::File& installer, const juce::String& signer) const override
        {
            const auto verified = real.verify (installer, signer);
            ++calls;

            if (job != nullptr)
                job->cancel();

            return verified;
        }

        const platform::InstallerVerifier& real;
        DownloadAndInstallThread* job = nullptr;
        mutable std::atomic<int> calls { 0 };
    };

    CancellingVerifier cancelling { verifier };
    auto env = environment();
    env.verifier = &cancelling;
    makeJob (env);
    // The job only exists after makeJob, so the verifier learns of it afterwards.
    cancelling.job = job.get();

    serveArchive (signedArchive());
    run (server.urlFor (archivePath));

    // Verification happened exactly once, yet nothing was reported, launched or left behind.
    EXPECT_EQ (cancelling.calls.load(), 1);
    EXPECT_TRUE (finished.empty());
    EXPECT_TRUE (launcher.getLaunched().empty());
    EXPECT_EQ (quitRequests(), 0);
    EXPECT_TRUE (downloadsContent().isEmpty());
}

TEST_F (DownloadTest, ANameFullOfShellCharactersIsStartedAsItIs)
{
    const juce::String name ("a;touch pwned;$(touch pwned2)");
    // The real launcher takes the place of the recording one, so the installer actually runs.
    platform::SpawnInstallerLauncher realLauncher;
    auto env = environment();
    env.launcher = &realLauncher;
    makeJob (env);

    serveArchive (signedArchive (name));
    run (server.urlFor (archivePath));

    ASSERT_EQ (finished.size(), 1u);
    ASSERT_TRUE (finished[0].first);
    const auto installer = job->getInstallerFile();
    EXPECT_EQ (installer.getFileName(), name);

    const auto installed = installer.getParentDirectory().getChildFile ("installed");
    // The test waits for the file "installed" that the started installer is expected to leave
    // beside itself.
    EXPECT_TRUE (pumpUntil ([&] { return installed.exists(); }));

    // Neither file exists beside the installer or in the working directory, which shows no shell
    // read the name.
    for (auto* unwanted : { "pwned", "pwned2" })
    {
        EXPECT_FALSE (installer.getParentDirectory().getChildFile (unwanted).exists());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (unwanted).exists());
    }
}

TEST_F (DownloadTest, SizeLimitsStopOversizedDownloadsAndArchives)
{
    const auto archive = signedArchive();

    auto env = environment();
    // One byte below the archive's size. It is refused both when the length is announced and when
    // it only shows while reading.
    env.maxDownloadBytes = (juce::int64) archive.getSize() - 1;
    makeJob (env);

    for (bool announced : { true, false })
    {
        auto reply = LocalHttpServer::Reply::bytes (archive);
        reply.announceLength = announced;
        server.serve (archivePath, reply);

        run (server.urlFor (archivePath));
        expectFailure (Texts::downloadFailed, announced ? "announced" : "unannounced");
    }

    // A small archive that would unpack to far more than it is.
    juce::MemoryBlock zeros (2 << 20, true);
    env = environment();
    env.maxUnpackedBytes = 1 << 20;
    makeJob (env);
    serveArchive (makeZip ({ { "setup", zeros } }));

    run (server.urlFor (archivePath));
    expectFailure ("Entry setup is too large");
    EXPECT_TRUE (downloadsContent().isEmpty());
}

TEST_F (DownloadTest, ACancelledDownloadEndsQuietlyAndTouchesNothing)
{
    juce::MemoryBlock big (400000, true);
    auto reply = LocalHttpServer::Reply::bytes (makeZip ({ { "setup", key.sign (big, publisher) } }));
    reply.chunkBytes = 2000;
    reply.chunkDelayMs = 20;
    server.serve (archivePath, reply);

    start (server.urlFor (archivePath));
    // Two progress reports show that the download is under way before the cancel.
    ASSERT_TRUE (pumpUntil ([this] { return progress.size() >= 2; }));

    const auto cancelled = juce::Time::getMillisecondCounter();
    job->cancel();
    ASSERT_TRUE (job->waitForThreadToExit (5000));
    // The thread must end within 3 s of the cancel, well before the slow transfer could finish.
    EXPECT_LT (juce::Time::getMillisecondCounter() - cancelled, 3000u);
    ASSERT_TRUE (handleMessagesPostedSoFar());

    EXPECT_TRUE (finished.empty());
    // Only download reports were sent: no unzip or restart step was reached.
    for (auto& p : progress)
        EXPECT_EQ (p.text, "Downloading");

    EXPECT_TRUE (launcher.getLaunched().empty());
    EXPECT_EQ (quitRequests(), 0);
    EXPECT_TRUE (downloadsContent().isEmpty());
}

TEST_F (DownloadTest, AServerThatGoesSilentFailsTheDownloadInBoundedTime)
{
    auto reply = LocalHttpServer::Reply::bytes (signedArchive());
    // The server stops sending for a minute. The job must give up within 12 s and report the
    // download failure.
    reply.silenceMs = 60000;
    serveArchive (reply.body);
    server.serve (archivePath, reply);

    const auto started = juce::Time::getMillisecondCounter();
    run (server.urlFor (archivePath));

    expectFailure (Texts::downloadFailed);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 12000u);
}
