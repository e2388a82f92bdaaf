#pragma once

#include <juce_core/juce_core.h>

// Opens the web streams of one worker thread and lets its owner cancel the one
// in progress from another thread, so stopping the worker never waits on a
// server that keeps silent.
class CancellableRequest
{
public:
    struct Options
    {
        bool post = false;          // parameters sent as the body of a POST
        juce::String extraHeaders;
        int connectionTimeoutMs = 0;
        int redirectsToFollow = 5;
    };

    CancellableRequest() = default;
    ~CancellableRequest();

    // Worker thread: connects and returns the stream, which stays owned here
    // until close() or the next open(). Null when it could not connect or the
    // request was cancelled; statusCode then tells what the server answered
    // (-1 or 0 when nothing).
    juce::WebInputStream* open (const juce::URL& url, const Options& options, int& statusCode);

    // Worker thread.
    void close();

    // Any thread: ends the stream in progress and refuses later opens until rearm().
    void cancel();

    // Owner, while the worker does not run: allows opens again.
    void rearm();

private:
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (CancellableRequest)
};
