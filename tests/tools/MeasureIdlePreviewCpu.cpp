// Measures the CPU time the stand-alone preview ("Korvantis -preview") uses
// while nothing happens: no Arena, so the window shows only its "No input
// found!" message. Run it on a display, e.g. under tests/run-on-private-display:
//
//   MeasureIdlePreviewCpu [SECONDS] [PATH-TO-KORVANTIS]
//
// It starts the program with a fresh HOME, waits for it to settle, then
// reports the program's user and system CPU time over SECONDS (default 10) as
// a share of one core, and the same for the X server when it can be found.
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // User plus system time of a process, in clock ticks; -1 when unknown.
    long long cpuTicksOf (pid_t pid)
    {
        auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();

        // The command name may hold blanks; the fields follow its closing parenthesis.
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() < 13)
            return -1;

        // After the name: state is field 0, utime field 11, stime field 12.
        return fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    }

    juce::StringArray commandLineOf (const juce::File& processFolder)
    {
        // /proc reports a size of 0, so the file is read until it ends.
        std::string bytes;
        char buffer[4096];
        const int fd = ::open (processFolder.getChildFile ("cmdline").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        for (ssize_t n; fd >= 0 && (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            bytes.append (buffer, (size_t) n);

        if (fd >= 0)
            ::close (fd);

        for (auto& c : bytes)
            if (c == 0)
                c = '\n';

        juce::StringArray args;
        args.addTokens (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()), "\n", {});
        args.removeEmptyStrings();
        return args;
    }

    pid_t parentOf (const juce::File& processFolder)
    {
        auto stat = processFolder.getChildFile ("stat").loadFileAsString();
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        return (pid_t) fields[1].getIntValue();
    }

    // The X server this process draws on: the Xvfb started beside it by
    // tests/run-on-private-display, else an X server started for its display.
    pid_t findXServer()
    {
        auto display = ":" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).fromFirstOccurrenceOf (":", false, false)
                                 .upToFirstOccurrenceOf (".", false, false);

        for (auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            auto pid = entry.getFileName().getIntValue();
            auto args = commandLineOf (entry);

            if (pid <= 0 || ! (args[0].endsWith ("Xvfb") || args[0].endsWith ("Xorg")))
                continue;

            if (args.contains (display) || (args.contains ("-displayfd") && parentOf (entry) == ::getppid()))
                return (pid_t) pid;
        }

        return 0;
    }

    pid_t startPreview (const juce::String& program, const juce::File& home)
    {
        std::vector<std::string> envStrings;

        for (char** e = environ; *e != nullptr; ++e)
            if (! juce::String (*e).startsWith ("HOME=") && ! juce::String (*e).startsWith ("XDG_"))
                envStrings.push_back (*e);

        envStrings.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::string programString = program.toStdString(), previewArg = "-preview";
        std::vector<char*> argv { programString.data(), previewArg.data(), nullptr };
        std::vector<char*> envp;

        for (auto& s : envStrings)
            envp.push_back (s.data());

        envp.push_back (nullptr);

        pid_t pid = -1;
        return posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
    }

    double shareOfOneCore (long long ticks, double seconds)
    {
        return 100.0 * (double) ticks / ((double) ::sysconf (_SC_CLK_TCK) * seconds);
    }
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? juce::String (argv[1]).getDoubleValue() : 10.0;
    const auto program = argc > 2 ? juce::String (argv[2])
                                  : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                        .getParentDirectory().getParentDirectory().getParentDirectory()
                                        .getChildFile ("Korvantis").getFullPathName();

    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korv-idle-preview", {}, false);
    home.getChildFile ("Documents").createDirectory();

    const auto pid = startPreview (program, home);

    if (pid <= 0)
    {
        std::cerr << "Could not start " << program << std::endl;
        return 1;
    }

    // Start-up (plug-in check, first frames) is not idle time.
    juce::Thread::sleep (4000);

    const auto server = findXServer();
    const auto programBefore = cpuTicksOf (pid);
    const auto serverBefore = server > 0 ? cpuTicksOf (server) : -1;
    juce::Thread::sleep ((int) (seconds * 1000));
    const auto programAfter = cpuTicksOf (pid);
    const auto serverAfter = server > 0 ? cpuTicksOf (server) : -1;

    int status = 0;
    const auto stillRunning = ::waitpid (pid, &status, WNOHANG) == 0;

    ::kill (pid, SIGINT);
    ::waitpid (pid, &status, 0);
    home.deleteRecursively();

    if (! stillRunning || programBefore < 0 || programAfter < 0)
    {
        std::cerr << "The preview ended before the measurement was done" << std::endl;
        return 1;
    }

    std::cout << "Idle preview over " << seconds << " s: program "
              << juce::String (shareOfOneCore (programAfter - programBefore, seconds), 1) << " % of one core";

    if (serverBefore >= 0 && serverAfter >= 0)
        std::cout << ", X server " << juce::String (shareOfOneCore (serverAfter - serverBefore, seconds), 1) << " %";

    std::cout << std::endl;
    return 0;
}
