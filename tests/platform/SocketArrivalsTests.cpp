#include "platform/SocketArrivals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::SocketArrivals;

namespace
{
    struct SocketPair
    {
        SocketPair()    { ok = ::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0; }
        ~SocketPair()   { for (auto end : ends) if (end >= 0) ::close (end); }

        int watched() const     { return ends[0]; }
        int peer() const        { return ends[1]; }

        int ends[2] = { -1, -1 };
        bool ok = false;
    };

    bool isReadable (int descriptor)
    {
        pollfd fd { descriptor, POLLIN, 0 };
        return ::poll (&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
    }

    void send (int to, const char* text)
    {
        ASSERT_EQ (::write (to, text, std::strlen (text)), (ssize_t) std::strlen (text));
    }

    // Reads all there is, on a thread of its own, as another part of the
    // program reading the same socket does.
    void readEverythingElsewhere (int from)
    {
        std::thread ([from]
        {
            char buffer[64];
            pollfd fd { from, POLLIN, 0 };

            while (::poll (&fd, 1, 0) > 0 && ::read (from, buffer, sizeof (buffer)) > 0)
            {
            }
        }).join();
    }
}

TEST (SocketArrivals, MarksWhatArrivedThoughAnotherThreadReadItFirst)
{
    SocketPair sockets;
    ASSERT_TRUE (sockets.ok);

    SocketArrivals arrivals (sockets.watched());
    ASSERT_GE (arrivals.getDescriptor(), 0);
    EXPECT_FALSE (isReadable (arrivals.getDescriptor()));

    send (sockets.peer(), "event");
    readEverythingElsewhere (sockets.watched());

    // The socket itself no longer tells that anything came; the mark does,
    // until it is forgotten.
    EXPECT_FALSE (isReadable (sockets.watched()));
    EXPECT_TRUE (isReadable (arrivals.getDescriptor()));

    arrivals.forgetSoFar();
    EXPECT_FALSE (isReadable (arrivals.getDescriptor()));

    send (sockets.peer(), "another");
    readEverythingElsewhere (sockets.watched());
    EXPECT_TRUE (isReadable (arrivals.getDescriptor()));
}

TEST (SocketArrivals, LeavesTheSocketAsItFoundIt)
{
    SocketPair sockets;
    ASSERT_TRUE (sockets.ok);
    const auto flagsBefore = ::fcntl (sockets.watched(), F_GETFL);

    {
        SocketArrivals arrivals (sockets.watched());
        ASSERT_GE (arrivals.getDescriptor(), 0);
    }

    EXPECT_EQ (::fcntl (sockets.watched(), F_GETFL), flagsBefore);

    // A socket that signals some other part of the program already is not
    // taken over.
    ASSERT_EQ (::fcntl (sockets.watched(), F_SETFL, flagsBefore | O_ASYNC), 0);
    {
        SocketArrivals arrivals (sockets.watched());
        EXPECT_EQ (arrivals.getDescriptor(), -1);
    }
    EXPECT_EQ (::fcntl (sockets.watched(), F_GETFL), flagsBefore | O_ASYNC);
}
