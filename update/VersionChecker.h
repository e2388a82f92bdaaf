#pragma once

#include "update/CancellableRequest.h"
#include "update/MessageThreadPoster.h"
#include "update/UpdateSettings.h"

#include <juce_events/juce_events.h>

// Asks the update service for its release overview on a thread of its own and
// hands the outcome to the message thread.
class VersionChecker : public juce::Thread
{
public:
    struct VersionCheckResult
    {
        int status = failed;
        juce::String message;         // for latest and failed
        juce::String latestVersion;   // for newer and latest
        juce::String releaseNotes;    // for newer
        juce::URL downloadUrl;        // for newer
    };

    static constexpr int newer = 0, latest = 1, failed = 2;

    static const char* const overviewFailedText;
    static const char* const noLatestReleaseText;
    static const char* const upToDateText;

    VersionChecker();

    // Waits for a running check, which it first cancels.
    ~VersionChecker() override;

    // Message thread: starts one check of the overview at the URL, which
    // fails once the deadline has passed. False when a check is still under
    // way; its result then goes to the current onResult. The URL is taken by
    // value and moved in: copy-assigning one copies its empty post data from
    // a null pointer.
    bool startCheck (juce::URL overviewUrl, int deadlineMs = UpdateSettings::defaultRequestDeadlineMs);

    void run() override;

    // Whether latestVersion is newer than the running version.
    bool isNewerVersion() const;

    // Compares major, minor and patch, each read like the C library's atol
    // (leading blanks and sign, then digits; anything else reads as 0) but
    // saturating instead of overflowing.
    static bool isNewerVersion (const juce::String& latestVersion, const juce::String& runningVersion);

    // Fills a result from the overview's text (empty when none arrived).
    static VersionCheckResult readOverview (const juce::String& overviewText);

    // The overview is small: a longer reply is not read.
    static constexpr int maxOverviewBytes = 1 << 20;

    // Written by the thread, read on the message thread only after its result arrived.
    VersionCheckResult result;

    // Receives a copy of each result on the message thread; read there only
    // when the result arrives.
    std::function<void (VersionCheckResult)> onResult;

private:
    juce::String fetchOverview();

    juce::URL url;
    int requestDeadlineMs = UpdateSettings::defaultRequestDeadlineMs;
    CancellableRequest request;
    std::atomic<bool> resultPosted { false };
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionChecker)
};
