#pragma once

#include "update/RequestDeadline.h"

#include <juce_core/juce_core.h>

// Opens the web streams of one worker thread of the updater and lets its
// owner cancel the one in progress from another thread, so stopping the
// worker never waits on a server that keeps silent.
//
// Every address, the first and each one a redirect names, must be one the
// updater may fetch (UpdateSettings::isAllowedUrl): redirects are followed
// here, one hop at a time, never by the network library, which would follow
// them to any host and to plain http. Every request has a time-out for the
// connection and for a transfer that stalls, and may have a deadline for the
// whole of it.
class CancellableRequest
{
public:
    struct Options
    {
        bool post = false;          // parameters sent as the body of a POST
        juce::String extraHeaders;

        // Both the connection's time-out and how long a transfer may go on
        // below 100 bytes a second (a server that accepted and fell silent);
        // the network library counts it in whole seconds.
        int timeoutMs = 10000;

        int redirectsToFollow = 5;

        // > 0: the request, its redirects and the reading of its reply
        // included, is cancelled once this time has passed since open(),
        // unless close() came first. A reply that trickles in just above
        // the stall rate would otherwise keep it going for hours.
        int deadlineMs = 0;
    };

    CancellableRequest() = default;
    ~CancellableRequest();

    // Worker thread: connects and returns the stream, which stays owned here
    // until close() or the next open(). Null when it could not connect, the
    // address or a redirect's address is not allowed, there were more
    // redirects than the options allow, or the request was cancelled or ran
    // past its deadline; statusCode then tells what the server answered last
    // (-1 or 0 when nothing). Reading a stream that ran past its deadline
    // ends early with an error.
    juce::WebInputStream* open (const juce::URL& url, const Options& options, int& statusCode);

    // Worker thread: ends the request and its deadline.
    void close();

    // Any thread: ends the stream in progress and refuses later opens until rearm().
    void cancel();

    // Owner, while the worker does not run: allows opens again.
    void rearm();

    // The address a redirect's Location names, seen from the address that
    // answered with it: absolute, scheme-relative ("//host/..."),
    // host-relative ("/path") or relative to the answering address's folder.
    static juce::URL resolveLocation (const juce::URL& base, const juce::String& location);

private:
    juce::WebInputStream* follow (const juce::URL& url, const Options& options, int& statusCode);
    juce::WebInputStream* openOnce (const juce::URL& url, const Options& options, int& statusCode);
    void dropStream();

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    bool cancelled = false;

    // Last, so it goes first: its call may still touch the stream.
    RequestDeadline deadline { [this] { cancel(); } };

    JUCE_DECLARE_NON_COPYABLE (CancellableRequest)
};
