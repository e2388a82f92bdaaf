/*
 * Opens one web stream at a time for a worker thread. open() arms or disarms the deadline,
 * follow() checks each address against UpdateSettings and walks redirects itself, and openOnce()
 * connects a single hop with the library's own redirects turned off. The stream and the cancelled
 * flag are shared under lock with cancel(), which any thread may call; once cancelled, every open
 * fails until rearm(). close() and dropStream() take the stream out under the lock and destroy it
 * after the lock is released.
 */
#include "update/CancellableRequest.h"
#include "update/UpdateSettings.h"

namespace
{
    bool isRedirect (int statusCode)
    {
        // Only these codes send follow() on to the Location header; any other status, 304
        // included, is returned as the final answer.
        return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
    }

    // "scheme:" at the start, as RFC 3986 spells a scheme.
    bool startsWithScheme (const juce::String& text)
    {
        const auto colon = text.indexOfChar (':');

        // colon < 1 rejects text with no colon (-1) and an empty scheme; "a/b:c" fails because
        // "a/b" holds a slash, so it is treated as relative.
        if (colon < 1 || ! juce::CharacterFunctions::isLetter (text[0]))
            return false;

        return text.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    }
}

CancellableRequest::~CancellableRequest()
{
    close();
}

juce::WebInputStream* CancellableRequest::open (const juce::URL& url, const Options& options, int& statusCode)
{
    if (options.deadlineMs > 0)
        deadline.arm (options.deadlineMs);
    else
        deadline.disarm();

    auto* opened = follow (url, options, statusCode);

    // A failed open leaves no stream and no armed deadline behind, so the caller need not close()
    // after a null.
    if (opened == nullptr)
        close();

    return opened;
}

juce::WebInputStream* CancellableRequest::follow (const juce::URL& url, const Options& options, int& statusCode)
{
    // A copy, so a redirect can turn the request into a GET without touching the caller's options.
    auto hopOptions = options;
    auto address = juce::URL (url);

    for (int redirects = 0;; ++redirects)
    {
        // Reset on each hop, so an address refused by isAllowedUrl reports -1, not the previous
        // hop's redirect status.
        statusCode = -1;

        if (! UpdateSettings::isAllowedUrl (address))
            return nullptr;

        auto* opened = openOnce (address, hopOptions, statusCode);

        if (opened == nullptr || ! isRedirect (statusCode))
            return opened;

        const auto location = opened->getResponseHeaders().getValue ("Location", {}).trim();
        dropStream();

        // With redirectsToFollow 1, the first redirect is followed (redirects 0) and a second one
        // is refused (redirects 1).
        if (redirects >= options.redirectsToFollow || location.isEmpty())
            return nullptr;

        // As browsers do: after 303, and after 301 or 302 to a POST, the next
        // hop is a GET; 307 and 308 repeat the request as it was.
        if (statusCode == 303 || statusCode == 301 || statusCode == 302)
            hopOptions.post = false;

        address = resolveLocation (address, location);
    }
}

juce::WebInputStream* CancellableRequest::openOnce (const juce::URL& url, const Options& options, int& statusCode)
{
    statusCode = -1;
    // At most one stream exists: the previous one goes before the new one is built.
    dropStream();

    auto newStream = std::make_unique<juce::WebInputStream> (url, options.post);

    if (options.extraHeaders.isNotEmpty())
        newStream->withExtraHeaders (options.extraHeaders);

    // Never 0: the network library would then wait on a silent server for ever.
    newStream->withConnectionTimeout (juce::jmax (1000, options.timeoutMs));
    // The library hands back a redirect's status instead of following it, so follow() can check
    // the next address.
    newStream->withNumRedirectsToFollow (0);

    juce::WebInputStream* opened = nullptr;
    {
        const juce::ScopedLock sl (lock);

        // Checked under the lock cancel() takes: a cancel before this point refuses the open, one
        // after it finds the stream and cancels it.
        if (cancelled)
            return nullptr;

        stream = std::move (newStream);
        opened = stream.get();
    }

    // Blocks until the headers are in; cancel() ends it from outside.
    const auto connected = opened->connect (nullptr);
    // Read even when connecting failed, so the caller learns what the server answered.
    statusCode = opened->getStatusCode();

    if (! connected || opened->isError())
        return nullptr;

    return opened;
}

void CancellableRequest::close()
{
    deadline.disarm();
    dropStream();
}

void CancellableRequest::dropStream()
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
    // Stays set until rearm(), so every later openOnce() returns null.
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}

void CancellableRequest::rearm()
{
    const juce::ScopedLock sl (lock);
    cancelled = false;
}

juce::URL CancellableRequest::resolveLocation (const juce::URL& base, const juce::String& location)
{
    if (startsWithScheme (location))
        return juce::URL (location);

    const auto baseText = base.toString (false);
    const auto schemeEnd = baseText.indexOf ("://");

    // A base with no "://" gives nothing to resolve against, so the location is taken as it
    // stands.
    if (schemeEnd < 0)
        return juce::URL (location);

    if (location.startsWith ("//"))
        return juce::URL (baseText.substring (0, schemeEnd + 1) + location);

    const auto pathStart = baseText.indexOfChar (schemeEnd + 3, '/');
    const auto origin = pathStart < 0 ? baseText : baseText.substring (0, pathStart);

    if (location.startsWithChar ('/'))
        return juce::URL (origin + location);

    const auto folder = pathStart < 0 ? origin + "/" : baseText.substring (0, baseText.lastIndexOfChar ('/') + 1);
    return juce::URL (folder + location);
}
