/*
 * Starts a program with posix_spawn, with HOME set to the given directory and both stdout and
 * stderr going to child-output.txt inside it. The inherited environment is filtered and then
 * extended. isRunning polls waitpid without blocking and records the exit code when it reaps the
 * child; waitForExit, sendSignal and the destructor build on that reaped state. waitUntil is a
 * plain polling loop that waitForExit uses.
 */
#include "support/ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProgram::ChildProgram (const juce::String& program, const juce::StringArray& args, const juce::File& home,
                            const juce::File& workingDirectory, const juce::StringArray& environment)
    : outputFile (home.getChildFile ("child-output.txt"))
{
    home.createDirectory();

    std::vector<std::string> argStrings { program.toStdString() };
    for (auto& a : args)
        argStrings.push_back (a.toStdString());

    // The name is the text before the first '='. For an entry with no '=', it is the whole entry,
    // which is how "NAME" removes a variable.
    auto nameOf = [] (const juce::String& entry) { return entry.upToFirstOccurrenceOf ("=", false, false); };
    juce::StringArray changedNames;
    for (auto& change : environment)
        changedNames.add (nameOf (change));

    std::vector<std::string> envStrings;
    // This drops HOME, every XDG_ variable and any variable named in environment. With {"FOO=1",
    // "BAR"}, the parent's FOO and BAR both go, and only FOO=1 is added below.
    for (char** e = environ; *e != nullptr; ++e)
        if (nameOf (*e) != "HOME" && ! juce::String (*e).startsWith ("XDG_") && ! changedNames.contains (nameOf (*e)))
            envStrings.push_back (*e);
    envStrings.push_back ("HOME=" + home.getFullPathName().toStdString());

    for (auto& change : environment)
        if (change.containsChar ('='))
            envStrings.push_back (change.toStdString());

    // argv and envp point into argStrings and envStrings, so those vectors must outlive
    // posix_spawn; both lists need the trailing nullptr.
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back (s.data());
    for (auto& s : envStrings) envp.push_back (s.data());
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // File descriptor 1 is opened on the truncated output file first; the dup2 then copies it to
    // 2, so both streams share the file.
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    if (workingDirectory != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.getFullPathName().toRawUTF8());

    // argv[0] is used as the path, and posix_spawn does not search PATH. On failure pid stays -1,
    // which the other methods treat as not running.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram()
{
    // The child is killed and waited for so that no zombie outlives the object.
    if (pid > 0 && ! reaped)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

bool ChildProgram::isRunning()
{
    if (pid <= 0 || reaped)
        return false;

    int status = 0;
    auto result = ::waitpid (pid, &status, WNOHANG);

    if (result == pid)
    {
        reaped = true;
        // A child ended by a signal records -1.
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return false;
    }

    return result == 0;
}

bool ChildProgram::sendSignal (int signal)
{
    return pid > 0 && ! reaped && ::kill (pid, signal) == 0;
}

int ChildProgram::waitForExit (int timeoutMs)
{
    if (! waitUntil ([this] { return ! isRunning(); }, timeoutMs))
        return -1;

    return exitCode;
}

bool waitUntil (std::function<bool()> condition, int timeoutMs)
{
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (condition())
            return true;

        juce::Thread::sleep (20);
    }

    // One last check after the deadline lets a condition that turned true while sleeping still
    // count.
    return condition();
}
