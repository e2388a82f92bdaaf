/*
 * Runs one HTTP POST per start on a worker thread and posts (ok, reply) to the message thread.
 * startRequest stores URL and deadline, rearms the request and starts the thread; run fetches a
 * size-capped body.
 */
#include "update/WebRequest.h"

const char* const WebRequest::notConnectedText = "Could not connect to url";

WebRequest::WebRequest()
    : juce::Thread ("WebRequest")
{
}

WebRequest::~WebRequest()
{
    // Cancelling first aborts a blocked transfer, so stopThread need not wait out the deadline.
    cancel();
    stopThread (-1);
}

bool WebRequest::startRequest (juce::URL requestUrl, int deadlineMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isThreadRunning())
    {
        // One that already posted its reply is only ending.
        if (! replyPosted)
            return false;

        waitForThreadToExit (-1);
    }

    url = std::move (requestUrl);
    requestDeadlineMs = deadlineMs;
    replyPosted = false;
    // Clears any earlier cancel so the new transfer can open.
    request.rearm();
    return startThread();
}

void WebRequest::cancel()
{
    signalThreadShouldExit();
    request.cancel();
}

void WebRequest::run()
{
    if (threadShouldExit())
        return;

    juce::String reply;
    const auto ok = fetchReply (reply);

    if (! ok)
        reply = notConnectedText;

    // Set before posting, so a later startRequest waits for this thread to end instead of
    // refusing.
    replyPosted = true;
    poster.post ([this, ok, reply]
    {
        if (onResponse)
            onResponse (ok, reply);
    });

    signalThreadShouldExit();
}

bool WebRequest::fetchReply (juce::String& reply)
{
    CancellableRequest::Options options;
    options.post = true;
    options.deadlineMs = requestDeadlineMs;

    int statusCode = 0;
    auto* stream = request.open (url, options, statusCode);

    // An error page is no message.
    if (stream == nullptr || statusCode != 200)
    {
        request.close();
        return false;
    }

    juce::MemoryBlock data;
    // Reading one byte past the limit exposes an oversized reply: 65537 bytes read exceeds
    // maxReplyBytes of 65536.
    stream->readIntoMemoryBlock (data, maxReplyBytes + 1);
    const auto broken = stream->isError();
    request.close();

    if (broken || data.getSize() > (size_t) maxReplyBytes)
        return false;

    reply = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}
