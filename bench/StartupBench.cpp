// Start-up of the real program with a 2048-slice Arena setup (64 screens of
// 32 slices), against a bare JUCE window built the same way (BareJuceWindow:
// the same window, linked against the same code, doing nothing else).
//
// A start is timed from launching the process until its main window is
// mapped on the X display; then the program is asked to quit (SIGINT) and
// waited for. "First start" begins without a program folder, so the
// program imports the setup and makes its first document; "later start"
// opens the document a previous start saved. "vsBareWindow" is the start
// over a bare window's start launched right after it.
//
// Needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build-rel/bench/StartupBench

#include "support/ChildProgram.cpp"
#include "support/X11Probe.cpp"

#include "BenchSetups.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    juce::File home;

    juce::File programFolder()    { return home.getChildFile ("Documents/Korvantis"); }

    void writeArenaSetup()
    {
        auto setup = home.getChildFile ("Documents/Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        setup.replaceWithText (benchSetups::makeSetup (64, 32));
    }

    // Seconds from launch until a window of that name is mapped, then the
    // program is asked to quit; a negative value when the window never came.
    double timeStart (const juce::String& program, const juce::String& windowName)
    {
        X11Probe probe;

        if (! probe.isAvailable())
            return -1.0;

        auto start = Clock::now();
        ChildProgram child (program, {}, home);
        auto isShown = [&]
        {
            for (auto& window : probe.findWindowsOf (child.getPid()))
                if (window.name == windowName)
                    return true;

            return false;
        };

        auto shown = false;

        while (! shown && child.isRunning() && Clock::now() - start < std::chrono::seconds (30))
        {
            shown = isShown();

            if (! shown)
                juce::Thread::sleep (2);
        }

        auto seconds = std::chrono::duration<double> (Clock::now() - start).count();

        child.sendSignal (SIGINT);

        if (child.waitForExit (60000) != 0 || ! shown)
            return -1.0;

        return seconds;
    }

    double bareStart()
    {
        return timeStart (KORV_BARE_WINDOW_PATH, "Bare JUCE Window");
    }

    void runStarts (benchmark::State& state, bool firstStart)
    {
        writeArenaSetup();
        double startSeconds = 0, bareSeconds = 0;

        // A later start needs the document an earlier start saved.
        if (! firstStart)
        {
            programFolder().deleteRecursively();

            if (timeStart (KORV_APP_PATH, "Korvantis") < 0)
            {
                state.SkipWithError ("the program did not start");
                return;
            }
        }

        for (auto _ : state)
        {
            if (firstStart)
                programFolder().deleteRecursively();

            auto seconds = timeStart (KORV_APP_PATH, "Korvantis");
            auto bare = bareStart();

            if (seconds < 0 || bare < 0)
            {
                state.SkipWithError ("a program did not start, show its window or quit");
                return;
            }

            state.SetIterationTime (seconds);
            startSeconds += seconds;
            bareSeconds += bare;
        }

        state.counters["bareWindow_ms"] = bareSeconds / (double) state.iterations() * 1000.0;
        state.counters["vsBareWindow"] = startSeconds / bareSeconds;
    }
}

static void BM_BareJuceWindowStart (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto seconds = bareStart();

        if (seconds < 0)
        {
            state.SkipWithError ("the bare window did not start (run under an X display)");
            return;
        }

        state.SetIterationTime (seconds);
    }
}
BENCHMARK (BM_BareJuceWindowStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_FirstStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, true);
}
BENCHMARK (BM_FirstStartWith2048Slices)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_LaterStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, false);
}
BENCHMARK (BM_LaterStartWith2048Slices)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("korvantis-bench-start-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;

    home = juce::File (pattern.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
