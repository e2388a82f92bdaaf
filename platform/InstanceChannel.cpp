#include "platform/InstanceChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
    namespace
    {
        bool makePrivateFolder (const juce::File& folder)
        {
            auto path = folder.getFullPathName().toRawUTF8();
            ::mkdir (path, 0700);

            struct stat info {};

            if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
                return false;

            if ((info.st_mode & 0077) != 0 && ::chmod (path, 0700) != 0)
                return false;

            return true;
        }

        bool fillAddress (sockaddr_un& address)
        {
            auto path = InstanceChannel::getSocketFile().getFullPathName();
            std::memset (&address, 0, sizeof (address));
            address.sun_family = AF_UNIX;

            if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
                return false;

            std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
            return true;
        }

        bool peerIsSameUser (int connection)
        {
            ucred credentials {};
            socklen_t length = sizeof (credentials);

            return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
                && credentials.uid == ::getuid();
        }

        bool writeAll (int fd, const void* data, size_t size)
        {
            auto* bytes = static_cast<const char*> (data);

            while (size > 0)
            {
                auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                    return false;

                bytes += written;
                size -= (size_t) written;
            }

            return true;
        }
    }

    juce::File InstanceChannel::getChannelFolder()
    {
        auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        auto base = runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime)
                        ? juce::File (runtime)
                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        return base.getChildFile (".korvantis");
    }

    juce::File InstanceChannel::getSocketFile()
    {
        return getChannelFolder().getChildFile ("instance.sock");
    }

    juce::File InstanceChannel::getLockFile()
    {
        return getChannelFolder().getChildFile ("instance.lock");
    }

    std::unique_ptr<InstanceChannel> InstanceChannel::becomeRunningInstance (std::function<void (const juce::String&)> callback)
    {
        // Without a private folder there is no safe channel: run without one
        // rather than refuse to start.
        if (! makePrivateFolder (getChannelFolder()))
            return std::unique_ptr<InstanceChannel> (new InstanceChannel (-1, std::move (callback)));

        auto fd = ::open (getLockFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (fd);
            return nullptr;
        }

        return std::unique_ptr<InstanceChannel> (new InstanceChannel (fd, std::move (callback)));
    }

    InstanceChannel::InstanceChannel (int lockFd, std::function<void (const juce::String&)> callback)
        : juce::Thread ("Instance Channel"), onCommandLine (std::move (callback)), lockFile (lockFd)
    {
        sockaddr_un address;

        if (lockFile < 0 || ! fillAddress (address))
            return;

        listenSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (listenSocket < 0)
            return;

        // A socket left behind by an instance that ended without cleaning up.
        ::unlink (address.sun_path);

        if (::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
             || ::chmod (address.sun_path, 0600) != 0
             || ::listen (listenSocket, 4) != 0)
        {
            ::close (listenSocket);
            listenSocket = -1;
            return;
        }

        startThread();
    }

    InstanceChannel::~InstanceChannel()
    {
        alive->store (false);
        signalThreadShouldExit();
        stopThread (2000);

        if (listenSocket >= 0)
        {
            ::close (listenSocket);
            ::unlink (getSocketFile().getFullPathName().toRawUTF8());
        }

        if (lockFile >= 0)
            ::close (lockFile);
    }

    void InstanceChannel::run()
    {
        while (! threadShouldExit())
        {
            pollfd waiting { listenSocket, POLLIN, 0 };

            if (::poll (&waiting, 1, 100) <= 0)
                continue;

            auto connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);

            if (connection < 0)
                continue;

            if (peerIsSameUser (connection))
                receiveFrom (connection);

            ::close (connection);
        }
    }

    void InstanceChannel::receiveFrom (int connection)
    {
        juce::MemoryBlock received;
        char buffer[4096];
        auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (received.getSize() <= (size_t) maxMessageBytes && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd readable { connection, POLLIN, 0 };

            if (::poll (&readable, 1, 100) <= 0)
                continue;

            auto got = ::recv (connection, buffer, sizeof (buffer), 0);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            received.append (buffer, (size_t) got);
        }

        if (received.getSize() > (size_t) maxMessageBytes)
            return;

        auto commandLine = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
        auto delivered = juce::String ("ok");
        writeAll (connection, delivered.toRawUTF8(), (size_t) delivered.length());

        auto stillAlive = alive;
        auto callback = onCommandLine;
        juce::MessageManager::callAsync ([stillAlive, callback, commandLine]
        {
            if (stillAlive->load() && callback)
                callback (commandLine);
        });
    }

    bool InstanceChannel::sendToRunningInstance (const juce::String& commandLine)
    {
        sockaddr_un address;

        if (! fillAddress (address) || commandLine.getNumBytesAsUTF8() > (size_t) maxMessageBytes)
            return false;

        auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (connection < 0)
            return false;

        // The running instance may still be starting: give it a few seconds to listen.
        auto connected = false;

        for (int attempt = 0; attempt < 50 && ! connected; ++attempt)
        {
            connected = ::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;

            if (! connected)
                juce::Thread::sleep (100);
        }

        auto ok = connected
               && writeAll (connection, commandLine.toRawUTF8(), commandLine.getNumBytesAsUTF8())
               && ::shutdown (connection, SHUT_WR) == 0;

        if (ok)
        {
            pollfd answered { connection, POLLIN, 0 };
            char reply[2] {};
            ok = ::poll (&answered, 1, 3000) > 0 && ::recv (connection, reply, sizeof (reply), 0) == 2;
        }

        ::close (connection);
        return ok;
    }
}
