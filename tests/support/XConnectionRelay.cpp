/*
 * Accepts a program's X connections on a loopback TCP port and relays each one to the local X
 * server's Unix socket. The constructor takes the first free display number in a fixed range and
 * starts run() on its own thread. run() polls the listener and every relayed pair, passing bytes
 * on in both directions. The connection numbered connectionToHold is accepted but left unread
 * until released. The atomics holding, released and stopping carry state between the test thread
 * and the relay thread.
 */
#include "support/XConnectionRelay.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    // A display's TCP port is 6000 plus its number; these lie well above
    // the numbers X servers started with -displayfd pick for themselves.
    constexpr int firstDisplayNumber = 400, lastDisplayNumber = 999;

    int connectTo (const juce::String& socketPath)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The zero-initialised address and the size minus one keep sun_path terminated even for an
        // over-long path.
        std::strncpy (address.sun_path, socketPath.toRawUTF8(), sizeof (address.sun_path) - 1);

        auto s = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (s >= 0 && ::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (s);
            return -1;
        }

        return s;
    }

    int listenOnDisplayPort (int displayNumber)
    {
        auto s = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) (6000 + displayNumber));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        // A port already bound elsewhere fails here, so the constructor moves on to the next
        // number.
        if (s >= 0 && (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (s, 8) != 0))
        {
            ::close (s);
            return -1;
        }

        return s;
    }

    // Passes on what waits on `from`; false once either side has closed.
    bool passOn (int from, int to)
    {
        char buffer[65536];
        auto got = ::recv (from, buffer, sizeof (buffer), 0);

        if (got <= 0)
            return false;

        // send may write less than asked, so it repeats until all got bytes are out. MSG_NOSIGNAL
        // turns a closed peer into a failed send instead of a SIGPIPE.
        for (ssize_t sent = 0; sent < got;)
        {
            auto n = ::send (to, buffer + sent, (size_t) (got - sent), MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += n;
        }

        return true;
    }

    struct Relayed
    {
        int client = -1, server = -1;
    };
}

XConnectionRelay::XConnectionRelay (int connectionNumberToHold)
    : connectionToHold (connectionNumberToHold)
{
    // ":N" or ":N.S": the local socket of display N.
    auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (! display.startsWithChar (':'))
        return;

    // e.g. DISPLAY ":1.0" reads 1 from "1.0" and gives /tmp/.X11-unix/X1.
    serverSocketPath = "/tmp/.X11-unix/X" + juce::String (display.substring (1).getIntValue());

    // The first number whose port binds wins; displayNumber means something only when listener
    // ends up open.
    for (int n = firstDisplayNumber; n <= lastDisplayNumber && listener < 0; ++n)
    {
        listener = listenOnDisplayPort (n);
        displayNumber = n;
    }

    if (listener >= 0)
        relaying = std::thread ([this] { run(); });
}

XConnectionRelay::~XConnectionRelay()
{
    // run() checks this on every pass, and its poll wakes at least every 20 ms, so the join does
    // not wait for traffic.
    stopping = true;

    if (relaying.joinable())
        relaying.join();

    if (listener >= 0)
        ::close (listener);
}

bool XConnectionRelay::waitUntilHolding (int timeoutMs) const
{
    // Polls every 5 ms instead of waiting on a signal; holding is set by the relay thread.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! holding)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

void XConnectionRelay::run()
{
    std::vector<Relayed> relayed;
    int held = -1, made = 0;

    const auto relay = [&] (int client)
    {
        // TCP_NODELAY keeps small X requests from being delayed by Nagle's algorithm, which would
        // slow every round trip.
        const int noDelay = 1;
        ::setsockopt (client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof (noDelay));
        auto server = connectTo (serverSocketPath);

        // When the server cannot be reached the client is closed, so the program sees its
        // connection drop.
        if (server >= 0)
            relayed.push_back ({ client, server });
        else
            ::close (client);
    };

    while (! stopping)
    {
        // The held client's setup bytes have waited in its socket buffer; once it is relayed they
        // are passed on at the next poll.
        if (held >= 0 && released)
        {
            relay (held);
            held = -1;
        }

        // Index 0 is the listener, and pair i sits at 1 + 2i (client) and 2 + 2i (server). Pairs
        // are added only before this list is built or after the index loop, so the positions stay
        // valid.
        std::vector<pollfd> waiting { { listener, POLLIN, 0 } };

        for (auto& r : relayed)
        {
            waiting.push_back ({ r.client, POLLIN, 0 });
            waiting.push_back ({ r.server, POLLIN, 0 });
        }

        if (::poll (waiting.data(), (nfds_t) waiting.size(), 20) <= 0)
            continue;

        for (size_t i = 0; i < relayed.size(); ++i)
        {
            auto& r = relayed[i];
            const auto ready = [&] (size_t at) { return (waiting[at].revents & (POLLIN | POLLHUP | POLLERR)) != 0; };
            auto open = ! ready (1 + 2 * i) || passOn (r.client, r.server);
            open = open && (! ready (2 + 2 * i) || passOn (r.server, r.client));

            if (! open)
            {
                ::close (r.client);
                ::close (r.server);
                // Marked with -1 and removed in one pass below, so indices into waiting stay
                // aligned during the loop.
                r = {};
            }
        }

        relayed.erase (std::remove_if (relayed.begin(), relayed.end(), [] (const Relayed& r) { return r.client < 0; }),
                       relayed.end());

        if ((waiting[0].revents & POLLIN) != 0)
        {
            auto client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (client < 0)
                continue;

            // made counts every accepted connection from 1, so 2 holds the second; after release()
            // that number goes straight through.
            if (++made == connectionToHold && ! released)
            {
                held = client;
                holding = true;
            }
            else
            {
                relay (client);
            }
        }
    }

    for (auto& r : relayed)
    {
        ::close (r.client);
        ::close (r.server);
    }

    if (held >= 0)
        ::close (held);
}
