#include "update/CancellableRequest.h"

CancellableRequest::~CancellableRequest()
{
    close();
}

juce::WebInputStream* CancellableRequest::open (const juce::URL& url, const Options& options, int& statusCode)
{
    statusCode = -1;
    close();

    auto newStream = std::make_unique<juce::WebInputStream> (url, options.post);

    if (options.extraHeaders.isNotEmpty())
        newStream->withExtraHeaders (options.extraHeaders);

    if (options.connectionTimeoutMs != 0)
        newStream->withConnectionTimeout (options.connectionTimeoutMs);

    newStream->withNumRedirectsToFollow (options.redirectsToFollow);

    juce::WebInputStream* opened = nullptr;
    {
        const juce::ScopedLock sl (lock);

        if (cancelled)
            return nullptr;

        stream = std::move (newStream);
        opened = stream.get();
    }

    // Blocks until the headers are in; cancel() ends it from outside.
    const auto connected = opened->connect (nullptr);
    statusCode = opened->getStatusCode();

    if (! connected || opened->isError())
        return nullptr;

    return opened;
}

void CancellableRequest::close()
{
    std::unique_ptr<juce::WebInputStream> closing;
    {
        const juce::ScopedLock sl (lock);
        closing = std::move (stream);
    }
}

void CancellableRequest::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}

void CancellableRequest::rearm()
{
    const juce::ScopedLock sl (lock);
    cancelled = false;
}
