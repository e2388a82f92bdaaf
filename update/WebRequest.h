#pragma once

#include "update/CancellableRequest.h"
#include "update/MessageThreadPoster.h"
#include "update/UpdateSettings.h"

#include <juce_events/juce_events.h>

// Sends one POST on a thread of its own and hands the reply to the message
// thread.
class WebRequest : public juce::Thread
{
public:
    static const char* const notConnectedText;

    WebRequest();

    // Stops a running request (cancelling its transfer) and waits for it to end.
    ~WebRequest() override;

    // Receives (true, reply) or (false, "Could not connect to url") on the
    // message thread; read there only, when the reply arrives, so it may be
    // replaced while the request runs.
    std::function<void (bool, juce::String)> onResponse;

    // Message thread: starts one request to the URL, which fails once the
    // deadline has passed. False when one is still under way; its reply then
    // goes to the current onResponse. Taken by value and moved in, as
    // VersionChecker::startCheck explains.
    bool startRequest (juce::URL requestUrl, int deadlineMs = UpdateSettings::defaultRequestDeadlineMs);

    // Any thread.
    void cancel();

    void run() override;

    // Only a short message is expected: a longer reply counts as a failure.
    static constexpr int maxReplyBytes = 64 * 1024;

    const juce::URL& getUrl() const     { return url; }

private:
    bool fetchReply (juce::String& reply);

    juce::URL url;
    int requestDeadlineMs = UpdateSettings::defaultRequestDeadlineMs;
    CancellableRequest request;
    std::atomic<bool> replyPosted { false };
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebRequest)
};
