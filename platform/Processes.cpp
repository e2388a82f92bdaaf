/*
 * Finds, checks and kills processes by reading /proc. findProcessId walks pids in ascending order
 * and matches a name through the command name, the start command's file name or the executable
 * link. It records each match with its start time and owner in foundProcesses. isProcessRunning
 * and terminateProcess compare against that record, so a reused pid is not taken for the found
 * process, and terminateProcess refuses any pid never recorded. The map is shared between threads
 * under foundProcessesLock.
 */
#include "platform/Processes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // The stat file cuts command names to this length, so matchesExecutableName compares only this
    // many characters there.
    constexpr int commandNameLimit = 15;   // TASK_COMM_LEN - 1

    struct ProcessStat
    {
        juce::String commandName;
        char state = '?';
        unsigned long long startTime = 0;
        uid_t owner = 0;
    };

    struct FoundProcess
    {
        juce::String executableName;   // the name searched for, with ".exe"
        unsigned long long startTime = 0;
        uid_t owner = 0;
    };

    std::mutex foundProcessesLock;
    // Keyed by pid. findProcessId overwrites an entry when it finds the same pid again, and
    // nothing here erases one.
    std::map<pid_t, FoundProcess> foundProcesses;

    juce::String procPath (pid_t pid, const char* entry)
    {
        return "/proc/" + juce::String (pid) + "/" + entry;
    }

    std::optional<std::string> readWholeFile (const juce::String& path)
    {
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return std::nullopt;

        std::string content;
        char buffer[4096];

        // Reads until end of file, since /proc files report no size and may need several reads.
        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n < 0)
            {
                ::close (fd);
                return std::nullopt;
            }

            if (n == 0)
                break;

            content.append (buffer, (size_t) n);
        }

        ::close (fd);
        return content;
    }

    // /proc/<pid>/stat: "pid (comm) state ppid ... starttime ...". The command
    // name may itself hold spaces and parentheses, so it ends at the last ')'.
    std::optional<ProcessStat> readProcessStat (pid_t pid)
    {
        const auto text = readWholeFile (procPath (pid, "stat"));

        if (! text)
            return std::nullopt;

        const auto open = text->find ('(');
        const auto close = text->rfind (')');

        if (open == std::string::npos || close == std::string::npos || close < open)
            return std::nullopt;

        ProcessStat result;
        // Takes the text between the first '(' and the last ')': for "12 (a) b) S ..." the name is
        // "a) b".
        result.commandName = juce::String::fromUTF8 (text->data() + open + 1, (int) (close - open - 1));

        const auto fields = juce::StringArray::fromTokens (juce::String (text->substr (close + 1)).trim(), " ", {});

        // fields[0] is the state (field 3 of the file); the start time is field 22.
        if (fields.size() < 20 || fields[0].isEmpty())
            return std::nullopt;

        result.state = (char) fields[0][0];
        // Index 19 because the list starts at file field 3: 22 - 3 = 19.
        result.startTime = (unsigned long long) fields[19].getLargeIntValue();

        struct stat info {};

        // An empty entry yields "/proc/<pid>/", whose owner is taken as the process's owner.
        if (::stat (procPath (pid, "").toRawUTF8(), &info) != 0)
            return std::nullopt;

        result.owner = info.st_uid;
        return result;
    }

    bool hasExited (const ProcessStat& stat)
    {
        // Zombie ('Z') and dead ('X' or 'x') states count as exited even though the pid still
        // exists.
        return stat.state == 'Z' || stat.state == 'X' || stat.state == 'x';
    }

    juce::String baseName (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    juce::String executableFileName (pid_t pid)
    {
        char buffer[PATH_MAX];
        // One byte is left spare and the length n is passed on, since readlink does not terminate
        // the text. An unreadable link gives n <= 0 and an empty name.
        const auto n = ::readlink (procPath (pid, "exe").toRawUTF8(), buffer, sizeof (buffer) - 1);

        if (n <= 0)
            return {};

        // Drops the " (deleted)" suffix the kernel adds when the executable file is gone: "app.exe
        // (deleted)" becomes "app.exe".
        return baseName (juce::String::fromUTF8 (buffer, (int) n)).upToLastOccurrenceOf (" (deleted)", false, false);
    }

    juce::String startCommandFileName (pid_t pid)
    {
        const auto cmdline = readWholeFile (procPath (pid, "cmdline"));

        if (! cmdline || cmdline->empty())
            return {};

        // cmdline holds NUL-separated arguments. fromUTF8 on c_str stops at the first NUL, so only
        // the first argument's last path part is used.
        return baseName (juce::String::fromUTF8 (cmdline->c_str()));
    }

    bool matchesExecutableName (pid_t pid, const ProcessStat& stat, const juce::String& executableName)
    {
        // Compares only the first 15 characters: "LongProgramName.exe" is compared as
        // "LongProgramName".
        if (stat.commandName.equalsIgnoreCase (executableName.substring (0, commandNameLimit)))
        {
            // The command name is cut at 15 characters; a longer name must be
            // confirmed by the name the program was started under.
            if (executableName.length() <= commandNameLimit
                || startCommandFileName (pid).equalsIgnoreCase (executableName))
                return true;
        }

        // Otherwise the executable link decides. An unreadable link gives an empty name, which
        // never equals a name ending in ".exe".
        return executableFileName (pid).equalsIgnoreCase (executableName);
    }

    std::vector<pid_t> listProcessIds()
    {
        std::vector<pid_t> ids;

        if (auto* dir = ::opendir ("/proc"))
        {
            while (auto* entry = ::readdir (dir))
            {
                const juce::String name (entry->d_name);

                // Only all-digit entries are process folders; entries such as "self" are skipped.
                if (name.isNotEmpty() && name.containsOnly ("0123456789"))
                    ids.push_back ((pid_t) name.getLargeIntValue());
            }

            ::closedir (dir);
        }

        // Sorted so that "first" in findProcessId means the lowest pid, whatever order readdir
        // gives.
        std::sort (ids.begin(), ids.end());
        return ids;
    }

    std::optional<pid_t> toPid (uint32_t processId)
    {
        // 0 is findProcessId's "none" result, and ids above INT_MAX would become negative pid_t
        // values, which kill treats as process groups.
        if (processId == 0 || processId > (uint32_t) INT_MAX)
            return std::nullopt;

        return (pid_t) processId;
    }

    std::optional<FoundProcess> lookUpFound (pid_t pid)
    {
        std::lock_guard<std::mutex> lock (foundProcessesLock);
        const auto it = foundProcesses.find (pid);

        if (it == foundProcesses.end())
            return std::nullopt;

        // Returns a copy, so the caller may use it after the lock is released.
        return it->second;
    }

    // True when pid is still, right now, the live process that was found.
    bool isStillTheFoundProcess (pid_t pid, const FoundProcess& found)
    {
        const auto stat = readProcessStat (pid);

        // The start time and owner tell a reused pid apart, and the name check catches a process
        // that has since run another program.
        return stat && ! hasExited (*stat)
            && stat->startTime == found.startTime
            && stat->owner == found.owner
            && matchesExecutableName (pid, *stat, found.executableName);
    }

    bool killAfterCheck (pid_t pid, const FoundProcess& found)
    {
       #if defined (SYS_pidfd_open) && defined (SYS_pidfd_send_signal)
        // A pidfd pins the process: once open, the id cannot be handed to
        // another process behind our back, so the check below stays true for
        // the signal (or the signal fails because the process is gone).
        const int pidfd = (int) ::syscall (SYS_pidfd_open, pid, 0);

        if (pidfd >= 0)
        {
            const bool killed = isStillTheFoundProcess (pid, found)
                             && ::syscall (SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
            ::close (pidfd);
            return killed;
        }

        // ENOSYS means the kernel has no pidfd_open, so the plain kill path below is used; any
        // other failure gives false.
        if (errno != ENOSYS)
            return false;
       #endif

        // Kernels without pidfds: re-check immediately before signalling.
        return isStillTheFoundProcess (pid, found) && ::kill (pid, SIGKILL) == 0;
    }
}

uint32_t findProcessId (const juce::String& executableBaseName)
{
    if (executableBaseName.isEmpty())
        return 0;

    // The name is searched with ".exe" added: "Tool" matches an executable named "tool.exe" in any
    // letter case.
    const auto executableName = executableBaseName + ".exe";

    for (const auto pid : listProcessIds())
    {
        const auto stat = readProcessStat (pid);

        if (! stat || hasExited (*stat) || ! matchesExecutableName (pid, *stat, executableName))
            continue;

        // The lock is held only to record the match, after the /proc reads.
        std::lock_guard<std::mutex> lock (foundProcessesLock);
        foundProcesses[pid] = { executableName, stat->startTime, stat->owner };
        return (uint32_t) pid;
    }

    return 0;
}

bool isProcessRunning (uint32_t processId)
{
    const auto pid = toPid (processId);

    // Signal 0 only probes whether the process exists. EPERM means it exists under another user,
    // so it still counts.
    if (! pid || (::kill (*pid, 0) != 0 && errno != EPERM))
        return false;

    // A recorded pid must still be the same process; an unrecorded pid only needs to be alive.
    if (const auto found = lookUpFound (*pid))
        return isStillTheFoundProcess (*pid, *found);

    const auto stat = readProcessStat (*pid);
    return stat && ! hasExited (*stat);
}

bool terminateProcess (uint32_t processId)
{
    const auto pid = toPid (processId);

    if (! pid)
        return false;

    // Only pids recorded by findProcessId may be killed; any other pid gives false without any
    // signal being sent.
    const auto found = lookUpFound (*pid);
    return found && killAfterCheck (*pid, *found);
}
}
