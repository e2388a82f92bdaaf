/*
 * Launches an installer as a process of its own. launch first checks that the path names a regular
 * file itself (a symbolic link fails S_ISREG after lstat), then adds owner read and execute bits,
 * then spawns it with the file actions and attributes that SpawnSetup owns for the length of the
 * call. configure must succeed before posix_spawn runs. A detached thread reaps the child, and
 * getSystem hands every caller the same launcher.
 */
#include "platform/SpawnInstallerLauncher.h"

#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace
{
    struct SpawnSetup
    {
        SpawnSetup()
        {
            // Both inits are attempted; ready is true only when both succeeded, and configure then
            // fails at once.
            ready = posix_spawn_file_actions_init (&actions) == 0;
            ready = posix_spawnattr_init (&attributes) == 0 && ready;
        }

        ~SpawnSetup()
        {
            posix_spawn_file_actions_destroy (&actions);
            posix_spawnattr_destroy (&attributes);
        }

        bool configure()
        {
            // The child starts with no signal blocked and SIGPIPE back at its default action,
            // whatever this process has set.
            sigset_t none, defaults;
            sigemptyset (&none);
            sigemptyset (&defaults);
            sigaddset (&defaults, SIGPIPE);

            // Our own files and sockets stay ours; the installer starts with a
            // clean signal state in a session of its own.
            return ready
                && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0
                && posix_spawnattr_setsigmask (&attributes, &none) == 0
                && posix_spawnattr_setsigdefault (&attributes, &defaults) == 0
                && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK
                                                              | POSIX_SPAWN_SETSIGDEF) == 0;
        }

        bool ready = false;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
    };
}

bool SpawnInstallerLauncher::launch (const juce::File& installer)
{
    const auto path = installer.getFullPathName().toStdString();
    struct stat info {};

    if (path.empty() || ::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // 07777 keeps the existing permission and special bits and adds owner read and execute, so
    // 0644 becomes 0744.
    if (::chmod (path.c_str(), (info.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0)
        return false;

    SpawnSetup setup;

    if (! setup.configure())
        return false;

    // argv holds only the path as argument zero; the installer gets no arguments.
    char* const argv[] = { const_cast<char*> (path.c_str()), nullptr };
    pid_t child = 0;

    if (posix_spawn (&child, path.c_str(), &setup.actions, &setup.attributes, argv, environ) != 0)
        return false;

    // Reaped when it ends, so a launch while this program keeps running
    // leaves no zombie behind.
    std::thread ([child] { ::waitpid (child, nullptr, 0); }).detach();
    return true;
}

InstallerLauncher& InstallerLauncher::getSystem()
{
    // Made on the first call; every later caller gets the same object.
    static SpawnInstallerLauncher launcher;
    return launcher;
}
}
