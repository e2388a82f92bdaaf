/*
 * Tests lookup of processes by name, liveness checks and termination against real children spawned
 * under chosen names, since the kernel takes a child's command name from the file it was run as.
 * Each child is run through a symbolic link in a scratch folder and recorded in children, and
 * TearDown kills and reaps whatever a test has not reaped itself. The tests expect findProcessId
 * to take a name without ".exe" and match it ignoring case, and terminateProcess to kill only an
 * id that lookup returned and that still shows the same program.
 */
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is passed to posix_spawn so each child inherits this process's environment.
extern char** environ;

namespace
{
    // Starts real child processes under chosen executable names (symbolic
    // links to system programs) and makes sure none outlives the test.
    class ProcessesTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            // Every child still listed is killed with SIGKILL and waited for, so none is left
            // running or as a zombie.
            for (auto pid : children)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }

            folder.deleteRecursively();
        }

        // A name no other test process on this machine uses; short enough
        // (13 characters with ".EXE") for the kernel's command name.
        static juce::String uniqueName (const juce::String& prefix)
        {
            // The prefix is followed by six zero-padded random digits; for example, prefix KvM and
            // the number 42 give KvM000042.
            return prefix + juce::String (juce::Random::getSystemRandom().nextInt (1000000)).paddedLeft ('0', 6);
        }

        pid_t start (const juce::String& executableFileName, const juce::String& target,
                     const juce::StringArray& args, int stdinFd = -1)
        {
            // The link's name, not the target's, becomes the child's command name, so any old link
            // of that name is removed first.
            const auto link = folder.getChildFile (executableFileName);
            link.deleteFile();
            EXPECT_TRUE (juce::File (target).createSymbolicLink (link, true));

            // argv[0] is the chosen name; argStrings owns the text and argv points into it, so
            // argStrings must outlive the spawn call.
            std::vector<std::string> argStrings { executableFileName.toStdString() };

            for (auto& a : args)
                argStrings.push_back (a.toStdString());

            std::vector<char*> argv;

            for (auto& a : argStrings)
                argv.push_back (a.data());

            argv.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);

            // When stdinFd is given, the child reads it as standard input, so a test can hold the
            // child until it writes.
            if (stdinFd >= 0)
                posix_spawn_file_actions_adddup2 (&actions, stdinFd, 0);

            pid_t pid = 0;
            const auto rc = posix_spawn (&pid, link.getFullPathName().toRawUTF8(), &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy (&actions);
            EXPECT_EQ (rc, 0);

            if (rc == 0)
            {
                children.push_back (pid);

                // The kernel names the child only after the parent has resumed from the spawn.
                const auto ownName = commandName (::getpid());
                // Waits, for about five seconds at most, until the child's command name differs
                // from this process's own, so lookups that follow see the new name.
                waitFor ([&] { return commandName (pid) != ownName; });
            }

            return pid;
        }

        pid_t startSleep (const juce::String& executableFileName)
        {
            return start (executableFileName, "/bin/sleep", { "60" });
        }

        // Drops the child from children so TearDown does not wait for it again; returns false if
        // waitpid did not return that pid.
        bool reap (pid_t pid, int& status)
        {
            const auto reaped = ::waitpid (pid, &status, 0) == pid;
            children.erase (std::remove (children.begin(), children.end(), pid), children.end());
            return reaped;
        }

        static juce::String commandName (pid_t pid)
        {
            // trim removes the newline that ends comm; for a process that is gone the file cannot
            // be read, giving an empty string.
            return juce::File ("/proc/" + juce::String (pid) + "/comm").loadFileAsString().trim();
        }

        static bool waitFor (std::function<bool()> condition)
        {
            // 500 tries with 10 ms sleeps between them is about five seconds.
            for (int i = 0; i < 500; ++i)
            {
                if (condition())
                    return true;

                juce::Thread::sleep (10);
            }

            return false;
        }

        // Inside this test process's private HOME, so parallel test processes never share it.
        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("processes");
        std::vector<pid_t> children;

        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    };
}

TEST_F (ProcessesTest, FindsArenaByItsExeNameIgnoringCase)
{
    const auto child = startSleep ("ARENA.EXE");
    const auto found = platform::findProcessId ("Arena");

    // Another test run on this machine may have its own ARENA.EXE with a lower id.
    ASSERT_NE (found, 0u);
    // When another process of that name has a lower id, the found one may not be this child, so
    // only its name is checked.
    if (found != (uint32_t) child)
    {
        EXPECT_TRUE (commandName ((pid_t) found).equalsIgnoreCase ("ARENA.EXE"));
    }

    EXPECT_TRUE (platform::isProcessRunning ((uint32_t) child));
}

TEST_F (ProcessesTest, NameMatchingTable)
{
    const auto name = uniqueName ("KvM");
    // The mixed-case ".eXe" shows that case is ignored in the suffix as well as in the name.
    const auto child = startSleep (name + ".eXe");

    struct Case { juce::String query; bool found; };
    const Case cases[] = {
        { name,                    true },
        { name.toLowerCase(),      true },
        { name.toUpperCase(),      true },
        { name + ".exe",           false },  // ".exe" is added by the lookup
        { name.dropLastCharacters (1), false },
        { name + "X",              false },
        { "sleep",                 false },  // the real program behind the link is not the name
        { "",                      false },
    };

    for (const auto& c : cases)
    {
        const auto found = platform::findProcessId (c.query);
        EXPECT_EQ (found == (uint32_t) child, c.found) << c.query;
    }
}

TEST_F (ProcessesTest, FirstMatchInProcessIdOrder)
{
    const auto name = uniqueName ("KvF");
    const auto first = startSleep (name + ".EXE");
    const auto second = startSleep (name + ".exe");

    // When two processes match, the lower id is returned.
    EXPECT_EQ (platform::findProcessId (name), (uint32_t) std::min (first, second));
}

TEST_F (ProcessesTest, NamesLongerThanTheKernelCommandNameNeedTheFullName)
{
    // The kernel keeps "KvLongName1234" + "5" (15 characters) as the command name.
    const auto name = "KvLongName" + juce::String (juce::Random::getSystemRandom().nextInt (100000)).paddedLeft ('0', 5) + "Q";
    const auto child = startSleep (name + ".exe");

    // The kernel keeps only the first 15 characters, so lookup must compare full names:
    // KvLongName00042Q is found, while KvLongName00042Z, with the same 15 characters, finds
    // nothing.
    ASSERT_EQ (commandName (child), name.substring (0, 15));
    EXPECT_EQ (platform::findProcessId (name), (uint32_t) child);
    EXPECT_EQ (platform::findProcessId (name.substring (0, 15) + "Z"), 0u);
}

TEST_F (ProcessesTest, NoProcessGivesZero)
{
    EXPECT_EQ (platform::findProcessId (uniqueName ("KvNone")), 0u);
}

TEST_F (ProcessesTest, IdZeroAndImpossibleIdsAreNeverRunningNorTerminated)
{
    // 0, the largest 32-bit value and INT_MAX + 1 cover an id no process has and ids that do not
    // fit a positive pid_t.
    for (uint32_t id : { 0u, 0xffffffffu, (uint32_t) INT_MAX + 1u })
    {
        EXPECT_FALSE (platform::isProcessRunning (id)) << id;
        EXPECT_FALSE (platform::terminateProcess (id)) << id;
    }
}

TEST_F (ProcessesTest, ExitedProcessesAreNotRunningAndNotFound)
{
    const auto name = uniqueName ("KvZ");
    const auto child = startSleep (name + ".exe");
    ASSERT_EQ (platform::findProcessId (name), (uint32_t) child);

    ::kill (child, SIGKILL);
    // After SIGKILL and before it is reaped, the child is a zombie; it must already count as not
    // running and be missed by lookup.
    ASSERT_TRUE (waitFor ([&] { return ! platform::isProcessRunning ((uint32_t) child); }));   // a zombie until reaped
    EXPECT_EQ (platform::findProcessId (name), 0u);
    EXPECT_FALSE (platform::terminateProcess ((uint32_t) child));

    int status = 0;
    // Once reaped, the child's id must still not count as running.
    ASSERT_TRUE (reap (child, status));
    EXPECT_FALSE (platform::isProcessRunning ((uint32_t) child));
}

TEST_F (ProcessesTest, TerminateKillsTheFoundProcess)
{
    const auto name = uniqueName ("KvT");
    const auto child = startSleep (name + ".exe");
    ASSERT_EQ (platform::findProcessId (name), (uint32_t) child);

    EXPECT_TRUE (platform::terminateProcess ((uint32_t) child));

    int status = 0;
    ASSERT_TRUE (reap (child, status));
    // The child must have died of SIGKILL, and a second terminate of the same id fails.
    EXPECT_TRUE (WIFSIGNALED (status));
    EXPECT_EQ (WTERMSIG (status), SIGKILL);
    EXPECT_FALSE (platform::terminateProcess ((uint32_t) child));
}

TEST_F (ProcessesTest, TerminateRefusesAProcessThatWasNeverLookedUp)
{
    const auto child = startSleep (uniqueName ("KvU") + ".exe");

    EXPECT_TRUE (platform::isProcessRunning ((uint32_t) child));
    // A running child whose id was never returned by findProcessId is left alive.
    EXPECT_FALSE (platform::terminateProcess ((uint32_t) child));
    EXPECT_TRUE (platform::isProcessRunning ((uint32_t) child));
}

TEST_F (ProcessesTest, TerminateRefusesWhenTheIdNoLongerShowsTheFoundProgram)
{
    // The found process becomes another program under the same id (as a
    // reused id would): it must not be killed, nor count as still running.
    int fds[2];
    ASSERT_EQ (::pipe (fds), 0);

    const auto name = uniqueName ("KvR");
    // The shell blocks on read until the pipe is written, then execs sleep under the same id, so
    // the command name turns from the chosen name into "sleep".
    const auto child = start (name + ".exe", "/bin/sh", { "-c", "read x; exec /bin/sleep 60" }, fds[0]);
    ::close (fds[0]);
    ASSERT_EQ (platform::findProcessId (name), (uint32_t) child);

    ASSERT_EQ (::write (fds[1], "\n", 1), 1);
    ::close (fds[1]);
    ASSERT_TRUE (waitFor ([&] { return commandName (child) == "sleep"; }));

    EXPECT_FALSE (platform::isProcessRunning ((uint32_t) child));
    EXPECT_FALSE (platform::terminateProcess ((uint32_t) child));
    // Signal 0 only checks that the process exists, showing that terminate did not kill it.
    EXPECT_EQ (::kill (child, 0), 0);   // still alive
}
