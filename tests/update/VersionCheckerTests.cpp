/*
 * Tests for VersionChecker: comparing a version string with the running one, reading an XML
 * overview into a result (status, message, latest version, notes, download URL), and fetching that
 * overview over HTTP. The first two groups call the static functions directly. The service tests
 * run against the fixture's local server, which records each request, so they can check that
 * refused addresses and redirects never reach the overview path. A check reports through onResult,
 * so each service test pumps until that callback has fired.
 */
#include "tests/update/UpdateTestSupport.h"

using namespace UpdateTest;

TEST (VersionCheckerVersions, ComparesMajorMinorAndPatchAgainstTheRunningVersion)
{
    const std::pair<const char*, bool> cases[] = {
        { "1.5.3", false },   { "1.5.10", true },     { "1.4.9", false },    { "2.0", true },
        { "1.5", false },     { "1.5.4.9", true },    { "1.5.3.9", false },  { "1.6.0-beta", true },
        { "v2.0.0", false },  { "", false },          { "true", false },     { " 1.6.0", true },
        { "1.-6.0", false },  { "+1.6", true },       { "01.05.04", true },  { "1..9", false },
        // Saturates instead of overflowing or wrapping round (2^64 + 1 and 2^64 + 3).
        { "99999999999999999999999.0.0", true },      { "-99999999999999999999999.9.9", false },
        { "18446744073709551617.0.0", true },         { "1.5.18446744073709551619", true },
    };

    // Streaming the string names the failing row, since one assertion covers every case.
    for (auto& [latest, newer] : cases)
        EXPECT_EQ (VersionChecker::isNewerVersion (latest, "1.5.3"), newer) << latest;

    // The instance overload reads result.latestVersion. These two expectations hold only while the
    // running version is at least 1.5.3 and below 1.5.4.
    VersionChecker checker;
    checker.result.latestVersion = "1.5.4";
    EXPECT_TRUE (checker.isNewerVersion());
    checker.result.latestVersion = "1.5.3";
    EXPECT_FALSE (checker.isNewerVersion());
}

TEST (VersionCheckerOverview, ReadsTheFirstLatestReleaseOrSaysWhatIsMissing)
{
    // Short names for the two failure texts that most rows expect.
    const auto failed = Texts::couldNotGetInfo, noLatest = Texts::noLatestRelease;

    // Status is written as a plain number: 2 with an error text, 1 with Texts::upToDate, 0 for a
    // newer release with no message. The defaulted fields let failing rows stop after the message.
    struct Case
    {
        const char* name;
        juce::String xml;
        int status;
        juce::String message = {}, version = {}, notes = {}, url = {};
    };

    // The root must be exactly "data" and latest exactly "true", so capitals fail. With latest
    // written before version, the expected version is "true". That is not newer, so the row
    // expects status 1. Of two latest releases the first wins whatever its tag name. Only the
    // first body is read, with nested tags flattened, and only the first windows file.
    const Case cases[] = {
        { "nothing",        "",                                              2, failed },
        { "not xml",        "Service down",                                  2, failed },
        { "other root",     "<release version=\"2.0\" latest=\"true\"/>",   2, failed },
        { "root in capitals", "<DATA><release version=\"2.0\" latest=\"true\"/></DATA>", 2, failed },
        { "no latest",      "<data><release version=\"2.0\"/></data>",       2, noLatest },
        { "latest in capitals", "<data><release version=\"2.0\" latest=\"TRUE\"/></data>", 2, noLatest },
        { "up to date",     "<data><release version=\"1.5.3\" latest=\"true\"/></data>",
                            1, Texts::upToDate, "1.5.3" },
        { "latest first",   "<data><release latest=\"true\" version=\"2.0.0\"/></data>",
                            1, Texts::upToDate, "true" },
        { "two latest",     "<data><a version=\"1.7.0\" latest=\"true\"><body>First</body></a>"
                            "<b version=\"1.8.0\" latest=\"true\"><body>Second</body></b></data>",
                            0, "", "1.7.0", "First" },
        { "whole release",  "<data><release version=\"1.6.0\" latest=\"true\">"
                            "<body>Notes, <i>nested</i> text</body><body>Not this</body>"
                            "<file os=\"mac\">https://example.invalid/mac.zip</file>"
                            "<file os=\"windows\">https://example.invalid/k-1.6.0.zip</file>"
                            "<file os=\"windows\">https://example.invalid/other.zip</file>"
                            "</release></data>",
                            0, "", "1.6.0", "Notes, nested text", "https://example.invalid/k-1.6.0.zip" },
        { "bare release",   "<data><release version=\"1.6.0\" latest=\"true\"/></data>",
                            0, "", "1.6.0", "", "" },
    };

    for (auto& c : cases)
    {
        const auto result = VersionChecker::readOverview (c.xml);
        EXPECT_EQ (result.status, c.status) << c.name;
        EXPECT_EQ (result.message, c.message) << c.name;
        EXPECT_EQ (result.latestVersion, c.version) << c.name;
        EXPECT_EQ (result.releaseNotes, c.notes) << c.name;
        // toString (true) keeps any query, so the whole stored address is compared.
        EXPECT_EQ (result.downloadUrl.toString (true), c.url) << c.name;
    }
}

// Both replies must be refused outright rather than partly read.
TEST (VersionCheckerOverview, HostileRepliesAreRefusedWithoutHarm)
{
    // Deep enough to exhaust a thread's stack in a recursive parser.
    const auto deep = "<data><release version=\"2.0\" latest=\"true\">" + juce::String::repeatedString ("<a>", 200000);

    // Entity b stands for ten copies of a, each ten characters, so the body would expand to a
    // hundred.
    const juce::String entities ("<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY a \"aaaaaaaaaa\">"
                                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                 "<data><release version=\"2.0\" latest=\"true\"><body>&b;</body></release></data>");

    for (auto& text : { deep, entities })
    {
        const auto result = VersionChecker::readOverview (text);
        EXPECT_EQ (result.status, VersionChecker::failed);
        EXPECT_EQ (result.message, Texts::couldNotGetInfo);
    }

    // Ordinary markup around it is still read: comments, CDATA, a declaration.
    const auto fine = VersionChecker::readOverview ("<?xml version=\"1.0\"?><!-- <a><a><a> -->"
                                                    "<data><release version=\"1.6.0\" latest=\"true\">"
                                                    "<body><![CDATA[<b>bold</b>]]></body></release></data>");
    // The comment's "<a>" tags count toward no nesting depth, and CDATA is kept verbatim as the
    // notes.
    EXPECT_EQ (fine.status, VersionChecker::newer);
    EXPECT_EQ (fine.releaseNotes, "<b>bold</b>");
}

namespace
{
    // The fixture supplies server, pumpUntil, overviewPath and overviewXml used below.
    struct VersionCheckerServiceTest : UpdateFixture
    {
        std::vector<VersionChecker::VersionCheckResult> results;

        // A fresh checker for each call keeps one check's result out of the next. results is
        // cleared first for the same reason.
        VersionChecker::VersionCheckResult check (const juce::URL& url)
        {
            results.clear();
            VersionChecker checker;
            checker.onResult = [this] (VersionChecker::VersionCheckResult r) { results.push_back (r); };
            EXPECT_TRUE (checker.startCheck (url));
            EXPECT_TRUE (pumpUntil ([this] { return ! results.empty(); }));
            // When pumpUntil gives up, a default result is returned, so the caller's expectations
            // fail on values instead of reading an empty vector.
            return results.empty() ? VersionChecker::VersionCheckResult() : results.front();
        }
    };
}

TEST_F (VersionCheckerServiceTest, FetchesTheOverviewAndFailsWhenItCannot)
{
    server.serve (overviewPath, LocalHttpServer::Reply::text (overviewXml ("1.6.0", "Notes", "https://example.invalid/k.zip")));

    auto result = check (juce::URL (server.urlFor (overviewPath)));
    EXPECT_EQ (result.status, VersionChecker::newer);
    EXPECT_EQ (result.latestVersion, "1.6.0");
    EXPECT_EQ (result.releaseNotes, "Notes");
    EXPECT_EQ (result.downloadUrl.toString (true), "https://example.invalid/k.zip");

    const auto requests = server.getRequests();
    // Exactly one request shows the check neither retries nor probes other paths.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, overviewPath);

    // Refused, oversized, or an address the program may not fetch.
    juce::String huge ("<data>");
    // maxOverviewBytes / 4 copies of the four-byte "<x/>" come within three bytes of the limit.
    // The wrapping tags push the reply over it.
    huge << juce::String::repeatedString ("<x/>", VersionChecker::maxOverviewBytes / 4)
         << "<release version=\"2.0\" latest=\"true\"/></data>";
    server.serve ("/huge.xml", LocalHttpServer::Reply::text (huge));

    // A local file holding a perfectly good overview is still no service.
    const auto localOverview = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("overview.xml");
    // The file holds a valid overview, so only the file: scheme can be the reason the check fails.
    ASSERT_TRUE (localOverview.replaceWithText (overviewXml ("1.6.0")));

    // In order: nothing listening on loopback port 1, the oversized reply, the local file, and an
    // empty address.
    for (auto url : { juce::String ("http://127.0.0.1:1/updates/1/overview.xml"),
                      server.urlFor ("/huge.xml"),
                      juce::URL (localOverview).toString (false),
                      juce::String() })
    {
        result = check (juce::URL (url));
        EXPECT_EQ (result.status, VersionChecker::failed) << url;
        EXPECT_EQ (result.message, Texts::couldNotGetInfo) << url;
    }
}

// Up to five redirects are followed, each only to an address the program may
// fetch; the network library is never left to follow one on its own.
TEST_F (VersionCheckerServiceTest, RedirectsAreFollowedOnlyToAddressesTheProgramMayFetch)
{
    server.serve (overviewPath, LocalHttpServer::Reply::text (overviewXml ("1.6.0")));
    const auto port = juce::String (server.getPort());

    // /hop1 -> /hop2 -> ... -> /hop6 -> the overview.
    for (int hop = 1; hop <= 6; ++hop)
        server.serve ("/hop" + juce::String (hop), LocalHttpServer::Reply::redirect (hop < 6 ? "/hop" + juce::String (hop + 1)
                                                                                               : overviewPath));

    // From /hop2 the chain is hop2 to hop6 plus one more to the overview, five redirects. From
    // /hop1 it is six.
    const std::pair<juce::String, bool> starts[] = {
        { "/hop2",  true },     // five redirects
        { "/hop1",  false },    // six
    };

    for (auto& [start, followed] : starts)
    {
        const auto before = server.countRequests ("GET", overviewPath);
        const auto result = check (juce::URL (server.urlFor (start)));
        EXPECT_EQ (result.status, followed ? VersionChecker::newer : VersionChecker::failed) << start;
        // Counting overview requests shows the sixth redirect is never fetched, not just that its
        // reply is ignored.
        EXPECT_EQ (server.countRequests ("GET", overviewPath), before + (followed ? 1 : 0)) << start;
    }

    // A host name instead of the address, a location whose host after "@" is localhost, and a
    // non-HTTP scheme. Each must fail before the overview path is requested.
    for (auto& location : { "http://localhost:" + port + overviewPath,
                            "http://127.0.0.1:" + port + "@localhost:" + port + overviewPath,
                            "ftp://127.0.0.1:" + port + overviewPath })
    {
        // Serving /moved again replaces the previous round's redirect.
        server.serve ("/moved", LocalHttpServer::Reply::redirect (location));
        const auto before = server.countRequests ("GET", overviewPath);

        const auto result = check (juce::URL (server.urlFor ("/moved")));
        EXPECT_EQ (result.status, VersionChecker::failed) << location;
        EXPECT_EQ (result.message, Texts::couldNotGetInfo) << location;
        EXPECT_EQ (server.countRequests ("GET", overviewPath), before) << location;
    }
}

// A service that accepts the request and then says nothing, before its
// headers or in the middle of its reply, ends the check as a failed one
// within seconds.
TEST_F (VersionCheckerServiceTest, AServiceThatFallsSilentEndsTheCheckAsAFailedOne)
{
    // The server holds back its headers for two minutes, far longer than the test may take.
    auto beforeHeaders = LocalHttpServer::Reply::text (overviewXml ("1.6.0"));
    beforeHeaders.silenceMs = 120000;

    auto midReply = LocalHttpServer::Reply::text (overviewXml ("1.6.0"));
    // Forty bytes go out, then the reply stalls for two minutes, so the stall falls inside the
    // body.
    midReply.chunkBytes = 40;
    midReply.chunkDelayMs = 120000;

    server.serve ("/silent.xml", beforeHeaders);
    server.serve ("/stalled.xml", midReply);

    // Both at once: each waits out its own time-out.
    std::vector<VersionChecker::VersionCheckResult> silent, stalled;
    VersionChecker silentChecker, stalledChecker;
    silentChecker.onResult = [&silent] (VersionChecker::VersionCheckResult r) { silent.push_back (r); };
    stalledChecker.onResult = [&stalled] (VersionChecker::VersionCheckResult r) { stalled.push_back (r); };

    // Both checks start before any pumping, so their time-outs run at the same time. Run one after
    // the other, they could take twice as long.
    ASSERT_TRUE (silentChecker.startCheck (juce::URL (server.urlFor ("/silent.xml"))));
    ASSERT_TRUE (stalledChecker.startCheck (juce::URL (server.urlFor ("/stalled.xml"))));
    ASSERT_TRUE (pumpUntil ([&] { return ! silent.empty() && ! stalled.empty(); }));

    for (auto* results : { &silent, &stalled })
    {
        // One result each: a timed-out check reports once, not again when the connection finally
        // closes.
        ASSERT_EQ (results->size(), 1u);
        EXPECT_EQ (results->front().status, VersionChecker::failed);
        EXPECT_EQ (results->front().message, Texts::couldNotGetInfo);
    }
}
