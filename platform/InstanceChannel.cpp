/*
 * Keeps one instance per user. takeLock makes the private folder, opens the lock file in it and
 * takes a non-blocking flock; only the process that gets the lock receives an InstanceChannel,
 * which then owns that descriptor. listen binds a Unix socket beside the lock and starts the
 * thread, whose run loop accepts connections, reads one command line from each and posts it to the
 * message thread. A second launch calls sendToRunningInstance, which writes its command line,
 * half-closes the socket and waits for a two-byte reply. The shared alive flag lets stopListening
 * silence callbacks that are already queued.
 */
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <cstdio>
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
        juce::String describeError (int error)
        {
            return juce::String (std::strerror (error));
        }

        // lstat does not follow links, so a link pointing at a folder fails the test. The owner
        // must be the real user id, and info is filled in so that callers can go on to check the
        // mode.
        bool isFolderOfThisUser (const juce::File& folder, struct stat& info)
        {
            return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0
                && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
        }

        bool isPrivateFolderOfThisUser (const juce::File& folder)
        {
            struct stat info {};
            // Any group or other bit counts against the folder: mode 0755 masks to 0055, which is
            // not zero, so the folder is not private.
            return isFolderOfThisUser (folder, info) && (info.st_mode & 0077) == 0;
        }

        // Moves whatever stands at the folder's path aside (another user's
        // folder, as a run under sudo leaves it, a link or a file), so that a
        // folder of our own can take its place. The parent must be ours, so
        // nobody else can have put it there on purpose.
        juce::Result moveAside (const juce::File& folder)
        {
            struct stat parent {};

            // Refusing when the parent is not ours keeps a folder placed by someone else from
            // being renamed inside a folder they control.
            if (! isFolderOfThisUser (folder.getParentDirectory(), parent))
                return juce::Result::fail (folder.getFullPathName() + " is not yours, and neither is the folder it is in");

            auto path = folder.getFullPathName();
            // A random suffix keeps repeated moves from colliding, and RENAME_NOREPLACE makes the
            // rename fail rather than overwrite anything already at that name.
            auto aside = path + ".moved-" + juce::String::toHexString (juce::Random().nextInt64());

            if (::renameat2 (AT_FDCWD, path.toRawUTF8(), AT_FDCWD, aside.toRawUTF8(), RENAME_NOREPLACE) != 0)
                return juce::Result::fail (path + " is not yours and cannot be moved aside: " + describeError (errno));

            // Another launch may have made a good folder there in the meantime:
            // that one goes back.
            struct stat moved {};

            if (isFolderOfThisUser (juce::File (aside), moved))
                ::renameat2 (AT_FDCWD, aside.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE);

            return juce::Result::ok();
        }

        // Makes the folder exist as a folder of this user that nobody else may
        // enter, replacing anything else found at its path.
        juce::Result makePrivateFolder (const juce::File& folder)
        {
            auto path = folder.getFullPathName().toRawUTF8();

            // Each round tries mkdir and ignores its result (it fails with EEXIST when something
            // is already there), checks what stands at the path, and moves it aside if it is not
            // ours. Racing launches may need more than one round; after three the call gives up.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                ::mkdir (path, 0700);
                struct stat info {};

                if (isFolderOfThisUser (folder, info))
                {
                    // chmod runs only when group or other bits are set, so a folder of ours with
                    // mode 0750 becomes 0700, while one at 0700 is left alone.
                    if ((info.st_mode & 0077) != 0 && ::chmod (path, 0700) != 0)
                        return juce::Result::fail ("cannot make " + folder.getFullPathName() + " private: " + describeError (errno));

                    return juce::Result::ok();
                }

                auto moved = moveAside (folder);

                if (moved.failed())
                    return moved;
            }

            return juce::Result::fail ("cannot make the folder " + folder.getFullPathName());
        }

        bool fillAddress (sockaddr_un& address)
        {
            auto path = InstanceChannel::getSocketFile().getFullPathName();
            std::memset (&address, 0, sizeof (address));
            address.sun_family = AF_UNIX;

            // sun_path is a fixed array; a path of exactly that many bytes would leave no room for
            // the terminating zero, so it is refused rather than cut short.
            if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
                return false;

            // The memset above has already zeroed the array, so the copy always ends with a zero.
            std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
            return true;
        }

        bool peerIsSameUser (int connection)
        {
            ucred credentials {};
            socklen_t length = sizeof (credentials);

            // SO_PEERCRED reports the user of the process that connected, as it was when it
            // connected.
            return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
                && credentials.uid == ::getuid();
        }

        bool writeAll (int fd, const void* data, size_t size)
        {
            auto* bytes = static_cast<const char*> (data);

            while (size > 0)
            {
                // MSG_NOSIGNAL makes a peer that has already closed give an error here instead of
                // SIGPIPE, which would end the process.
                auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);

                if (written < 0 && errno == EINTR)
                    continue;

                // A zero-byte send or any error other than EINTR fails the whole write; a partial
                // send moves on and sends the rest.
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
        // XDG_RUNTIME_DIR is made for this, but only a folder that is really
        // ours and closed to others will do.
        auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        // Falls back to the home folder when the variable is unset, relative, or names a folder
        // that is not private to this user.
        auto base = runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && isPrivateFolderOfThisUser (juce::File (runtime))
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

    InstanceChannel::Start InstanceChannel::start (std::function<void (const juce::String&)> callback)
    {
        auto result = takeLock (std::move (callback));

        if (result.role == Role::running)
            result.problem = result.channel->listen();

        return result;
    }

    InstanceChannel::Start InstanceChannel::takeLock (std::function<void (const juce::String&)> callback)
    {
        Start result;
        auto folder = makePrivateFolder (getChannelFolder());

        if (folder.failed())
        {
            result.problem = folder.getErrorMessage();
            return result;
        }

        auto lockPath = getLockFile().getFullPathName();
        // O_NOFOLLOW makes a link at the lock path fail instead of opening its target. O_CLOEXEC
        // keeps child processes from inheriting the descriptor, since an flock belongs to the open
        // file and an inherited copy would keep the lock held after this process ended.
        auto fd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd < 0)
        {
            result.problem = "cannot open the lock file " + lockPath + ": " + describeError (errno);
            return result;
        }

        // LOCK_NB returns at once: EWOULDBLOCK means another process holds the lock, while any
        // other error leaves the role unavailable with the reason.
        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            // errno is saved first, because close may overwrite it.
            auto error = errno;
            ::close (fd);

            if (error == EWOULDBLOCK)
                result.role = Role::secondLaunch;
            else
                result.problem = "cannot lock " + lockPath + ": " + describeError (error);

            return result;
        }

        result.role = Role::running;
        result.channel.reset (new InstanceChannel (fd, std::move (callback)));
        return result;
    }

    InstanceChannel::InstanceChannel (int lockFd, std::function<void (const juce::String&)> callback)
        : juce::Thread (threadName), onCommandLine (std::move (callback)), lockFile (lockFd)
    {
    }

    // Starts listening; returns why further launches cannot reach this
    // instance, or nothing when they can.
    juce::String InstanceChannel::listen()
    {
        sockaddr_un address;
        auto path = getSocketFile().getFullPathName();

        if (! fillAddress (address))
            return "the path " + path + " is too long for a socket";

        listenSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (listenSocket < 0)
            return "cannot make a socket: " + describeError (errno);

        // A socket left behind by an instance that ended without cleaning up.
        ::unlink (address.sun_path);

        // The folder is already 0700, and chmod narrows the socket itself to 0600. The backlog of
        // 4 only bounds connections waiting to be accepted.
        if (::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
             || ::chmod (address.sun_path, 0600) != 0
             || ::listen (listenSocket, 4) != 0)
        {
            auto error = errno;
            ::close (listenSocket);
            listenSocket = -1;

            struct stat info {};

            // This tells apart a path taken by something that is not a socket (which the unlink
            // above cannot remove, a folder for example) from other failures.
            if (::lstat (address.sun_path, &info) == 0 && ! S_ISSOCK (info.st_mode))
                return path + " is in the way (it is not a socket)";

            return "cannot listen on " + path + ": " + describeError (error);
        }

        // The thread is started only once the socket is listening, because run polls listenSocket
        // from its first pass.
        startThread();
        return {};
    }

    InstanceChannel::~InstanceChannel()
    {
        // The lock is closed last, so no new instance can take it and bind its own socket before
        // this one has unlinked the path.
        stopListening();

        if (lockFile >= 0)
            ::close (lockFile);
    }

    void InstanceChannel::stopListening()
    {
        // alive is cleared first so that queued callbacks do nothing. The wake interrupts a poll
        // with no timeout, and the socket is closed only after the thread has stopped, so run
        // never polls a closed descriptor. A second call finds listenSocket at -1 and leaves the
        // path alone.
        alive->store (false);
        signalThreadShouldExit();
        wakeForEnd.wake();
        stopThread (2000);

        if (listenSocket >= 0)
        {
            ::close (listenSocket);
            listenSocket = -1;
            ::unlink (getSocketFile().getFullPathName().toRawUTF8());
        }
    }
    void InstanceChannel::run()
    {
        // Asleep until a launch connects or the channel closes; without a
        // way to be woken for its end, it looks ten times a second.
        const auto sleepMs = wakeForEnd.isValid() ? -1 : 100;

        while (! threadShouldExit())
        {
            pollfd waiting[] = { { listenSocket, POLLIN, 0 }, { wakeForEnd.getReadEnd(), POLLIN, 0 } };

            // A timeout, an interrupted poll, or a wake from the pipe alone all go back to the
            // loop's test of threadShouldExit.
            if (::poll (waiting, 2, sleepMs) <= 0 || (waiting[0].revents & POLLIN) == 0)
                continue;

            auto connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);

            if (connection < 0)
                continue;

            // Connections from other users are closed without being read or answered, so their
            // sender reports the command line as not accepted.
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

        // Reading ends when the peer shuts its write side (recv gives 0), after two seconds, or
        // once more than maxMessageBytes has arrived; one 4096-byte read can overshoot the limit
        // before the loop notices.
        while (received.getSize() <= (size_t) maxMessageBytes && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd readable { connection, POLLIN, 0 };

            // The short poll keeps the deadline checked even when the peer sends nothing.
            if (::poll (&readable, 1, 100) <= 0)
                continue;

            auto got = ::recv (connection, buffer, sizeof (buffer), 0);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            received.append (buffer, (size_t) got);
        }

        // A message one byte over 64 KiB gets no reply, so the sender sees it as refused.
        if (received.getSize() > (size_t) maxMessageBytes)
            return;

        auto commandLine = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
        // "ok" is two bytes, which is exactly what the sender waits for. It is sent before the
        // callback runs, so an accepted message has been queued, not yet handled.
        auto delivered = juce::String ("ok");
        writeAll (connection, delivered.toRawUTF8(), (size_t) delivered.length());

        // The lambda holds its own copies of the flag pointer and the callback, so it still has
        // valid data if the channel is deleted before it runs.
        auto stillAlive = alive;
        auto callback = onCommandLine;
        juce::MessageManager::callAsync ([stillAlive, callback, commandLine]
        {
            if (stillAlive->load() && callback)
                callback (commandLine);
        });
    }

    juce::Result InstanceChannel::sendToRunningInstance (const juce::String& commandLine)
    {
        sockaddr_un address;
        auto path = getSocketFile().getFullPathName();

        if (! fillAddress (address))
            return juce::Result::fail ("the path " + path + " is too long for a socket");

        // The same limit as the receiver's, checked here so that an oversized command line is
        // never sent at all.
        if (commandLine.getNumBytesAsUTF8() > (size_t) maxMessageBytes)
            return juce::Result::fail ("the command line is too long to hand over");

        auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (connection < 0)
            return juce::Result::fail ("cannot make a socket: " + describeError (errno));

        // The running instance may still be starting: give it a few seconds to
        // listen. Something other than a socket at the path never becomes one.
        auto connected = false;
        auto lastError = 0;

        // Fifty attempts with 100 ms sleeps give the running instance about five seconds to start
        // listening.
        for (int attempt = 0; attempt < 50 && ! connected; ++attempt)
        {
            struct stat info {};

            // A missing path retries, while anything at the path that is not a socket fails at
            // once.
            if (::lstat (address.sun_path, &info) == 0 && ! S_ISSOCK (info.st_mode))
            {
                ::close (connection);
                return juce::Result::fail (path + " is not a socket, so the running instance cannot be reached");
            }

            connected = ::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
            lastError = errno;

            if (! connected)
                juce::Thread::sleep (100);
        }

        if (! connected)
        {
            ::close (connection);
            return juce::Result::fail ("the running instance cannot be reached at " + path + ": " + describeError (lastError));
        }

        // Shutting the write side gives the receiver end-of-file, so it stops reading at once
        // instead of waiting out its two seconds.
        auto sent = writeAll (connection, commandLine.toRawUTF8(), commandLine.getNumBytesAsUTF8())
                 && ::shutdown (connection, SHUT_WR) == 0;

        pollfd answered { connection, POLLIN, 0 };
        char reply[2] {};
        // The reply is awaited for up to three seconds. Any two bytes count as acceptance, while a
        // close with no answer gives 0 and fails.
        auto accepted = sent && ::poll (&answered, 1, 3000) > 0 && ::recv (connection, reply, sizeof (reply), 0) == 2;

        ::close (connection);

        if (! accepted)
            return juce::Result::fail ("the running instance did not accept the command line");

        return juce::Result::ok();
    }
}
