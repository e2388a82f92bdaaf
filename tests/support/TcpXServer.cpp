/*
 * Starts a private Xvfb that listens on TCP and learns its display number through a pipe. The
 * constructor spawns it with the pipe's write end as descriptor 3 and reads one line before a
 * deadline. It keeps either the number or a reason in problem, and the destructor ends the child
 * and reaps it.
 */
#include "support/TcpXServer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
    // Xvfb writes the display number it chose to this descriptor once it
    // accepts clients.
    constexpr int displayNumberDescriptor = 3;

    // Far beyond what starting takes on a machine busy with other builds.
    constexpr int startDeadlineMs = 20000;

    // Reads one byte at a time, so nothing past the newline is consumed. It stops at a newline,
    // end of file, a read error or the deadline, and returns whatever arrived. Each poll waits at
    // most 100 ms, so the deadline is checked often.
    juce::String readLine (int descriptor, int timeoutMs)
    {
        juce::String line;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd readable { descriptor, POLLIN, 0 };

            if (::poll (&readable, 1, 100) <= 0)
                continue;

            char c = 0;

            if (::read (descriptor, &c, 1) != 1 || c == '\n')
                break;

            line << juce::String::charToString (c);
        }

        return line;
    }
}

TcpXServer::TcpXServer()
{
    int pipeEnds[2];

    // O_CLOEXEC keeps both ends out of the child; the dup2 below gives it a copy at descriptor 3
    // without that flag.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        problem = "no pipe";
        return;
    }

    std::vector<std::string> args { "Xvfb", "-displayfd", std::to_string (displayNumberDescriptor),
                                    "-screen", "0", "1920x1080x24", "-listen", "tcp", "+extension", "GLX" };
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], displayNumberDescriptor);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    // The write end was closed just above, so if Xvfb exits, read returns 0 and the wait ends
    // before the deadline.
    auto number = pid > 0 ? readLine (pipeEnds[0], startDeadlineMs) : juce::String();
    ::close (pipeEnds[0]);

    // A line such as "12" is accepted; an empty or partial answer counts as failure.
    if (number.isNotEmpty() && number.containsOnly ("0123456789"))
        displayNumber = number.getIntValue();
    else
        problem = pid > 0 ? "Xvfb did not say which display it serves" : "Xvfb could not be started";
}

TcpXServer::~TcpXServer()
{
    // waitpid reaps the child after SIGTERM, so none outlives the test.
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
    }
}
