#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the update tests. It answers each
// path with a scripted reply (by default 404), one request per connection, and
// logs every request it received. Replies that trickle, stall or break off
// always end when the server goes, so no test waits on it for ever.
class LocalHttpServer
{
public:
    struct Request
    {
        juce::String method, path, query;
        juce::StringPairArray headers;   // names as sent
        juce::int64 bodyLength = 0;
    };

    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::StringArray extraHeaders;     // whole lines, e.g. "Location: /file.zip"
        bool announceLength = true;         // without it the end of the body is the closed connection
        juce::int64 announcedLength = -1;   // -1: the body's size; more: the connection ends early
        int chunkBytes = 0;                 // > 0: the body goes in chunks of this size...
        int chunkDelayMs = 0;               // ...with this pause before each one
        int silenceMs = 0;                  // pause before the answer begins

        static Reply text (const juce::String& text, int status = 200);
        static Reply bytes (const juce::MemoryBlock& data);
        static Reply redirect (const juce::String& location, int status = 302);
    };

    using Handler = std::function<Reply (const Request&)>;

    LocalHttpServer();
    ~LocalHttpServer();

    int getPort() const noexcept                        { return port; }
    juce::String getBaseUrl() const;                    // "http://127.0.0.1:<port>/"
    juce::String urlFor (const juce::String& path) const;

    void serve (const juce::String& path, Reply reply);
    void serve (const juce::String& path, Handler handler);

    std::vector<Request> getRequests() const;
    int countRequests (const juce::String& method, const juce::String& path) const;

    // Waits until at least that many requests arrived in all.
    bool waitForRequests (int count, int timeoutMs) const;

private:
    void acceptConnections();
    void handleConnection (int socket);
    bool readRequest (int socket, Request& request);
    void sendReply (int socket, const Reply& reply);
    bool sendAll (int socket, const void* data, size_t size);
    bool pause (int milliseconds);   // false when the server is stopping

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptor;
    std::vector<std::thread> connections;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<juce::String, Handler> handlers;
    std::vector<Request> requests;
};
