#include "platform/SocketArrivals.h"

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <pthread.h>
 #include <sys/signalfd.h>
 #include <unistd.h>
#endif

namespace platform
{
   #if JUCE_LINUX
    namespace
    {
        sigset_t arrivalSignal()
        {
            sigset_t set;
            sigemptyset (&set);
            sigaddset (&set, SIGIO);
            return set;
        }

        // Has the socket send its arrival signal to the calling thread alone.
        // Never to the whole process: any other thread could take it there,
        // and the signal's default ends the process.
        bool signalThisThreadOnArrival (int socket)
        {
            const auto flags = ::fcntl (socket, F_GETFL);

            if (flags < 0 || (flags & O_ASYNC) != 0)
                return false;

            f_owner_ex owner { F_OWNER_TID, (pid_t) ::gettid() };

            if (::fcntl (socket, F_SETOWN_EX, &owner) != 0)
                return false;

            return ::fcntl (socket, F_SETFL, flags | O_ASYNC) == 0;
        }

        void stopSignallingOnArrival (int socket)
        {
            const auto flags = ::fcntl (socket, F_GETFL);

            if (flags >= 0)
                ::fcntl (socket, F_SETFL, flags & ~O_ASYNC);

            f_owner_ex nobody { F_OWNER_PID, 0 };
            ::fcntl (socket, F_SETOWN_EX, &nobody);
        }
    }

    SocketArrivals::SocketArrivals (int socketToWatch)
        : socket (socketToWatch)
    {
        // Blocked first: the signal is never delivered, only kept for the
        // descriptor to show.
        const auto set = arrivalSignal();

        if (socket < 0 || ::pthread_sigmask (SIG_BLOCK, &set, nullptr) != 0)
            return;

        marks = ::signalfd (-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);

        if (marks >= 0 && ! signalThisThreadOnArrival (socket))
        {
            ::close (marks);
            marks = -1;
        }
    }

    SocketArrivals::~SocketArrivals()
    {
        if (marks < 0)
            return;

        stopSignallingOnArrival (socket);
        forgetSoFar();
        ::close (marks);

        // The signal stays blocked: one sent just before the socket stopped
        // could otherwise still be delivered, and end the process.
    }

    void SocketArrivals::forgetSoFar()
    {
        signalfd_siginfo info;

        while (marks >= 0 && ::read (marks, &info, sizeof (info)) == (ssize_t) sizeof (info))
        {
        }
    }
   #else
    SocketArrivals::SocketArrivals (int socketToWatch) : socket (socketToWatch) {}
    SocketArrivals::~SocketArrivals() = default;
    void SocketArrivals::forgetSoFar() {}
   #endif
}
