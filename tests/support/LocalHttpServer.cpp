/*
 * A loopback HTTP/1.1 server for tests. The constructor binds a free port and starts an acceptor
 * thread, which polls and starts one thread per connection. Each connection reads one request,
 * records it, finds the handler for its path without the query, sends the reply and closes.
 * requests and handlers are shared under lock, and changed wakes waitForRequests and pause.
 * Replies can wait before starting, come in delayed chunks or announce a different length.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
    // Any other status gets the generic phrase "Status".
    juce::String reasonFor (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }
}

LocalHttpServer::Reply LocalHttpServer::Reply::text (const juce::String& text, int status)
{
    Reply reply;
    reply.status = status;
    reply.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return reply;
}

LocalHttpServer::Reply LocalHttpServer::Reply::bytes (const juce::MemoryBlock& data)
{
    Reply reply;
    reply.body = data;
    return reply;
}

LocalHttpServer::Reply LocalHttpServer::Reply::redirect (const juce::String& location, int status)
{
    Reply reply;
    reply.status = status;
    reply.extraHeaders.add ("Location: " + location);
    return reply;
}

LocalHttpServer::LocalHttpServer()
{
    // The network library honours proxy settings; requests to this server go direct.
    ::setenv ("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv ("no_proxy", "127.0.0.1,localhost", 1);

    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the chosen port back.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listener < 0
        || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 32) != 0
        || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        std::abort();

    port = ntohs (address.sin_port);
    acceptor = std::thread ([this] { acceptConnections(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Setting stopping ends the acceptor loop and readers within one 50 ms poll, and notify_all
    // cuts short any pause. The acceptor is joined first so that connections no longer grows while
    // it is walked.
    stopping = true;
    changed.notify_all();
    acceptor.join();

    for (auto& connection : connections)
        connection.join();

    ::close (listener);
}

juce::String LocalHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (port) + "/";
}

juce::String LocalHttpServer::urlFor (const juce::String& path) const
{
    return getBaseUrl() + path.trimCharactersAtStart ("/");
}

void LocalHttpServer::serve (const juce::String& path, Reply reply)
{
    // The reply is copied into the handler, so every request to the path gets the same reply.
    serve (path, [reply] (const Request&) { return reply; });
}

void LocalHttpServer::serve (const juce::String& path, Handler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Serving a path again replaces its handler.
    handlers[path] = std::move (handler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

int LocalHttpServer::countRequests (const juce::String& method, const juce::String& path) const
{
    int count = 0;

    for (auto& request : getRequests())
        if (request.method == method && request.path == path)
            ++count;

    return count;
}

bool LocalHttpServer::waitForRequests (int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // True once that many requests have been recorded, counting from the server's start, before
    // the time-out.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                             [this, count] { return (int) requests.size() >= count; });
}

bool LocalHttpServer::pause (int milliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    // Returns false when the server is stopping, which makes sendReply give up.
    changed.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return stopping.load(); });
    return ! stopping;
}

void LocalHttpServer::acceptConnections()
{
    while (! stopping)
    {
        pollfd waiting { listener, POLLIN, 0 };

        if (::poll (&waiting, 1, 50) <= 0)
            continue;

        const int socket = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (socket >= 0)
            connections.emplace_back ([this, socket] { handleConnection (socket); });
    }
}

void LocalHttpServer::handleConnection (int socket)
{
    Request request;

    if (readRequest (socket, request))
    {
        // The handler is copied out under the lock and called outside it, so a handler can call
        // serve or getRequests without deadlocking.
        Handler handler;
        {
            const std::lock_guard<std::mutex> guard (lock);
            requests.push_back (request);

            auto found = handlers.find (request.path);

            if (found != handlers.end())
                handler = found->second;
        }
        // The request counts as received before the reply goes out, so waitForRequests can return
        // while the client is still waiting.
        changed.notify_all();

        sendReply (socket, handler ? handler (request) : Reply::text ("Not here", 404));
    }

    ::shutdown (socket, SHUT_RDWR);
    ::close (socket);
}

bool LocalHttpServer::readRequest (int socket, Request& request)
{
    std::string received;
    char buffer[4096];

    auto readMore = [&]
    {
        pollfd waiting { socket, POLLIN, 0 };

        // Polls in 50 ms steps until data comes or the server stops; each successful recv appends
        // once and returns true, and a closed or failed socket returns false.
        while (! stopping)
        {
            if (::poll (&waiting, 1, 50) > 0)
            {
                const auto n = ::recv (socket, buffer, sizeof (buffer), 0);

                if (n <= 0)
                    return false;

                received.append (buffer, (size_t) n);
                return true;
            }
        }

        return false;
    };

    size_t headerEnd;

    // More than 65536 bytes without a blank line rejects the request.
    while ((headerEnd = received.find ("\r\n\r\n")) == std::string::npos)
        if (received.size() > 65536 || ! readMore())
            return false;

    auto lines = juce::StringArray::fromLines (juce::String (received.substr (0, headerEnd)));
    auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");

    if (requestLine.size() < 2)
        return false;

    request.method = requestLine[0];
    // "/a?b=1" gives the path "/a" and the query "b=1".
    request.path = requestLine[1].upToFirstOccurrenceOf ("?", false, false);
    request.query = requestLine[1].fromFirstOccurrenceOf ("?", false, false);

    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].containsChar (':'))
            request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                 lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    request.bodyLength = request.headers.getValue ("Content-Length", "0").getLargeIntValue();

    // The body starts after the four separator bytes. Only its length is waited for; with
    // Content-Length 10 and 6 body bytes received, reading goes on.
    while ((juce::int64) (received.size() - headerEnd - 4) < request.bodyLength)
        if (! readMore())
            return false;

    return true;
}

bool LocalHttpServer::sendAll (int socket, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and partial sends are
        // resumed.
        const auto n = ::send (socket, bytes, size, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        bytes += n;
        size -= (size_t) n;
    }

    return true;
}

void LocalHttpServer::sendReply (int socket, const Reply& reply)
{
    // The silence comes before any byte of the reply.
    if (reply.silenceMs > 0 && ! pause (reply.silenceMs))
        return;

    juce::String head;
    head << "HTTP/1.1 " << reply.status << " " << reasonFor (reply.status) << "\r\n"
         << "Connection: close\r\n";

    if (reply.announceLength)
        head << "Content-Length: " << (reply.announcedLength >= 0 ? reply.announcedLength : (juce::int64) reply.body.getSize()) << "\r\n";

    for (auto& line : reply.extraHeaders)
        head << line << "\r\n";

    head << "\r\n";

    if (! sendAll (socket, head.toRawUTF8(), head.getNumBytesAsUTF8()))
        return;

    const auto total = reply.body.getSize();
    // chunkBytes 0 sends the body at once. A 10-byte body with chunkBytes 4 goes out as 4, 4 and 2
    // bytes, each after chunkDelayMs.
    const auto chunk = reply.chunkBytes > 0 ? (size_t) reply.chunkBytes : juce::jmax ((size_t) 1, total);

    for (size_t sent = 0; sent < total; sent += chunk)
    {
        if (reply.chunkDelayMs > 0 && ! pause (reply.chunkDelayMs))
            return;

        if (! sendAll (socket, static_cast<const char*> (reply.body.getData()) + sent, juce::jmin (chunk, total - sent)))
            return;
    }
}
