// Start-up of the real program with a 2048-slice Arena setup (64 screens of
// 32 slices), against a bare JUCE window built the same way (BareJuceWindow:
// the same window, linked against the same code, doing nothing else).
//
// A start is timed from launching the process until its window's last X
// DAMAGE before a quiet spell of 400 ms: the window has then drawn what it
// goes on showing. The program and the bare window are timed by the same
// code (timeStart), in the same run, taking turns at going first, each
// launched after the machine has settled from the one before. "First start"
// begins without a program folder, so the program imports the setup and
// makes its first document; "later start" opens the document a previous
// start saved; "later start with Looks" opens a document with 16 Looks of 16
// focals. "vsBareWindow" is the median start over the bare window's median;
// "pairRatio" is the median of the ratios of the two starts taken in turns
// (each program start over the bare window's start next to it, which the
// machine's load changed least), with its quartiles ("pairRatio_q1" and
// "_q3") as the spread; the first damage ("firstPaint_ms"), the first
// moment the damage covered the whole screen ("wholeFrame_ms": the first
// complete picture of the full-screen window), the moment the first window
// was made ("windowMade_ms": what came before it is the process's start and
// the framework's making of the desktop, the same for both) and the damaged
// area ("px") are kept as counters. A table of the medians and the worst
// starts, both ratios, and the machine's load before and after, is printed
// at the end.
//
// Needs an X display with the DAMAGE extension and no other program making
// windows, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build-rel/bench/StartupBench
// KORV_BENCH_PROGRAM=path/to/Korvantis times another build of the program;
// several builds separated by ':' are timed in the same turns (each turn
// launches every build and the bare window, the order rotating from turn to
// turn), and each later build is compared with the first start by start
// ("vsFirstBuild": the median of the ratios of the starts in the same turn);
// KORV_BENCH_VERBOSE=1 shows each pair of starts, KORV_BENCH_TRACE=1 each
// launch and every rectangle as it arrives (in the steady clock's
// milliseconds); KORV_BENCH_STARTS=n takes n starts of each (15 by default);
// KORV_BENCH_CPUS=2-5 keeps both programs on those processors;
// KORV_BENCH_QUIET_MS=n waits for a quiet spell of n ms instead of 400;
// KORV_BENCH_KEEP_HOME=1 leaves the home with its documents for profiling.

#include "PrivateHome.h"
#include "ShowDocument.h"

#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sched.h>
#include <unistd.h>
#include <vector>

// The X headers last: their macros (None, Bool, Status...) clash with names above.
#include "support/ChildProgram.cpp"
#include "WindowDriver.h"

namespace
{
    using Clock = WindowDriver::Clock;

    juce::File home;

    juce::File programFolder()    { return home.getChildFile ("Documents/Korvantis"); }

    struct Start
    {
        double settled = -1.0;    // ms until the last damage before the window fell quiet
        double firstPaint = -1.0; // ms until the first damage
        double wholeFrame = -1.0; // ms until the damage covered the whole screen
        double windowMade = -1.0; // ms until the first window was made
        double area = 0.0;        // pixels damaged

        bool happened() const noexcept    { return settled >= 0.0; }
    };

    // The window has settled when it has drawn nothing for this long.
    constexpr auto settledAfter = std::chrono::milliseconds (400);

    // KORV_BENCH_QUIET_MS waits longer (or shorter) for the quiet spell: a
    // long one shows whether anything is drawn well after the first picture.
    std::chrono::milliseconds quietSpell()
    {
        static const auto quiet = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_QUIET_MS", juce::String (settledAfter.count())).getIntValue();
        return std::chrono::milliseconds (juce::jmax (1, quiet));
    }

    // Launches a program and times it until its windows have drawn for the
    // last time before falling quiet; then asks it to quit. The program and
    // the bare window are timed by this same code: every window made after
    // the launch is watched through the DAMAGE extension from the moment it
    // is made, and each rectangle is dated when the server reported it, that
    // is once the server had drawn it.
    Start timeStart (WindowDriver& driver, const juce::String& program)
    {
        driver.watchWindowsMadeFromNowOn();
        auto launched = Clock::now();

        if (std::getenv ("KORV_BENCH_TRACE") != nullptr)
            std::fprintf (stderr, "%.1f ms: launch %s\n", std::chrono::duration<double, std::milli> (launched.time_since_epoch()).count(),
                          program.toRawUTF8());

        ChildProgram child (program, {}, home);
        auto redraw = driver.redrawAfter (launched, quietSpell(), std::chrono::seconds (30));
        driver.stopWatching();

        child.sendSignal (SIGINT);
        auto exitCode = child.waitForExit (60000);

        if (exitCode != 0 || ! redraw.happened())
        {
            std::cerr << program << ": " << (redraw.happened() ? "it did not end cleanly" : "it drew no window")
                      << ", exit code " << exitCode << "\n" << child.getOutput() << std::endl;
            return {};
        }

        return { redraw.ms, redraw.firstMs, redraw.wholeMs, redraw.windowMadeMs, (double) redraw.area };
    }

    // The program built with this benchmark, or the builds of it named in
    // KORV_BENCH_PROGRAM, to compare builds in the same turns.
    juce::StringArray programPaths()
    {
        return juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_PROGRAM", KORV_APP_PATH), ":", {});
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return -1.0;

        std::sort (values.begin(), values.end());
        auto middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    // The value below which this share (0 - 1) of the values lie, between
    // the two nearest when it falls between them.
    double quantile (std::vector<double> values, double share)
    {
        if (values.empty())
            return -1.0;

        std::sort (values.begin(), values.end());
        auto position = share * (double) (values.size() - 1);
        auto below = (size_t) position;
        auto above = juce::jmin (below + 1, values.size() - 1);
        return values[below] + (position - (double) below) * (values[above] - values[below]);
    }

    double worst (const std::vector<double>& values)
    {
        return values.empty() ? -1.0 : *std::max_element (values.begin(), values.end());
    }

    juce::String machineLoad()
    {
        return juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), false)
                   .joinIntoString (" ", 0, 3);
    }

    enum class Kind { firstStart, laterStart, laterStartWithLooks };

    std::string kindName (Kind kind)
    {
        return kind == Kind::firstStart ? "first start" : (kind == Kind::laterStart ? "later start" : "later start with 16 x 16 Looks");
    }

    // Before each launch, the machine is left to finish with the start
    // before it: that program's process has ended, but what it wrote (the
    // document, the preferences, the mapping file on quitting) is still to
    // be written back, and the X server still frees what it left there.
    // Launched at once, a start pays for part of that. The bare window used
    // to be launched right after every quit of the program, and its starts
    // took 501 - 589 ms there against 317 ms in a run of bare windows alone.
    void letTheMachineSettle()
    {
        ::sync();
        juce::Thread::sleep (500);
    }

    // One build's starts of one kind, each with the bare window's start and
    // the first build's start of the same turn.
    struct Row
    {
        std::string name;
        std::vector<double> program, bare, pairRatios, vsFirstBuild, wholeFrames, bareWholeFrames,
                            windowsMade, bareWindowsMade, framesAfterWindow, bareFramesAfterWindow;
        juce::String loadBefore, loadAfter;
    };

    std::vector<Row> rows;
    WindowDriver* driver = nullptr;

    struct Timings
    {
        std::vector<double> settled, firstPaints, wholeFrames, windowsMade, framesAfterWindow, areas;

        void add (const Start& start)
        {
            settled.push_back (start.settled);
            firstPaints.push_back (start.firstPaint);
            wholeFrames.push_back (start.wholeFrame);
            windowsMade.push_back (start.windowMade);
            framesAfterWindow.push_back (start.wholeFrame - start.windowMade);
            areas.push_back (start.area);
        }
    };

    // The counters are medians: now and then a start takes twice as long
    // as the others (the machine busy elsewhere), and one such start would
    // move a mean of a few starts by far more than the changes measured.
    void runStarts (benchmark::State& state, Kind kind)
    {
        const auto programs = programPaths();
        const auto builds = (size_t) programs.size();
        std::vector<Timings> timings (builds);
        Timings bareTimings;
        std::vector<std::vector<double>> pairRatios (builds), vsFirstBuild (builds);
        auto verbose = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_VERBOSE", {}).isNotEmpty();
        auto loadBefore = machineLoad();

        if (kind == Kind::laterStartWithLooks)
        {
            // Made by a controller of this process, saved as the last used document.
            juce::ScopedJuceInitialiser_GUI gui;
            showDocument::write().reset();
            juce::DeletedAtShutdown::deleteAll();
        }
        else
        {
            showDocument::writeArenaSetup();
            programFolder().deleteRecursively();
        }

        // A later start needs the document an earlier start saved.
        if (kind != Kind::firstStart && ! timeStart (*driver, programs[0]).happened())
        {
            state.SkipWithError ("the program did not start");
            return;
        }

        int iteration = 0;

        for (auto _ : state)
        {
            // Every build and the bare window (the last of the turn's
            // launches) are timed alike: each waits for the machine to settle,
            // and the one to go first changes from turn to turn.
            std::vector<Start> starts (builds + 1);
            const auto firstOfTurn = (size_t) iteration++;

            for (size_t n = 0; n <= builds; ++n)
            {
                const auto launch = (firstOfTurn + n) % (builds + 1);

                if (kind == Kind::firstStart)
                    programFolder().deleteRecursively();

                letTheMachineSettle();
                starts[launch] = timeStart (*driver, launch < builds ? programs[(int) launch] : juce::String (KORV_BARE_WINDOW_PATH));
            }

            if (std::any_of (starts.begin(), starts.end(), [] (const Start& s) { return ! s.happened(); }))
            {
                state.SkipWithError ("a program did not start, draw its window or quit");
                return;
            }

            const auto& bare = starts[builds];

            if (verbose)
            {
                const auto describe = [] (const Start& start)
                {
                    return juce::String (start.settled, 1) + " ms (window made " + juce::String (start.windowMade, 1) + ", first paint "
                           + juce::String (start.firstPaint, 1) + ", whole frame " + juce::String (start.wholeFrame, 1) + ", "
                           + juce::String (juce::roundToInt (start.area)) + " px)";
                };

                for (size_t b = 0; b < builds; ++b)
                    std::cerr << "build " << b + 1 << " " << describe (starts[b]) << ", ";

                std::cerr << "bare window " << describe (bare) << ", first of the turn: " << (firstOfTurn % (builds + 1)) + 1 << std::endl;
            }

            state.SetIterationTime (starts[0].settled / 1000.0);
            bareTimings.add (bare);

            for (size_t b = 0; b < builds; ++b)
            {
                timings[b].add (starts[b]);
                pairRatios[b].push_back (starts[b].settled / bare.settled);
                vsFirstBuild[b].push_back (starts[b].settled / starts[0].settled);
            }
        }

        const auto& first = timings[0];
        state.counters["median_ms"] = median (first.settled);
        state.counters["worst_ms"] = worst (first.settled);
        state.counters["bareWindow_ms"] = median (bareTimings.settled);
        state.counters["bareWindow_worst_ms"] = worst (bareTimings.settled);
        state.counters["vsBareWindow"] = median (first.settled) / median (bareTimings.settled);
        state.counters["pairRatio"] = median (pairRatios[0]);
        state.counters["pairRatio_q1"] = quantile (pairRatios[0], 0.25);
        state.counters["pairRatio_q3"] = quantile (pairRatios[0], 0.75);
        state.counters["firstPaint_ms"] = median (first.firstPaints);
        state.counters["bareFirstPaint_ms"] = median (bareTimings.firstPaints);
        state.counters["wholeFrame_ms"] = median (first.wholeFrames);
        state.counters["bareWholeFrame_ms"] = median (bareTimings.wholeFrames);
        state.counters["windowMade_ms"] = median (first.windowsMade);
        state.counters["bareWindowMade_ms"] = median (bareTimings.windowsMade);
        state.counters["px"] = median (first.areas);
        state.counters["bare_px"] = median (bareTimings.areas);

        for (size_t b = 0; b < builds; ++b)
        {
            if (b > 0)
            {
                const auto build = "build" + std::to_string (b + 1);
                state.counters[build + "_median_ms"] = median (timings[b].settled);
                state.counters[build + "_vsFirstBuild"] = median (vsFirstBuild[b]);
            }

            auto name = kindName (kind) + (builds > 1 ? ", build " + std::to_string (b + 1) : std::string());
            rows.push_back ({ name, timings[b].settled, bareTimings.settled, pairRatios[b], vsFirstBuild[b],
                              timings[b].wholeFrames, bareTimings.wholeFrames, timings[b].windowsMade, bareTimings.windowsMade,
                              timings[b].framesAfterWindow, bareTimings.framesAfterWindow, loadBefore, machineLoad() });
        }
    }

    void printTable()
    {
        if (rows.empty())
            return;

        std::cout << "\nStart until the window settled, ms: median (worst) of the starts; the bare window of the same run; "
                     "the ratio of the medians; the median of the ratios of the starts taken in turns, with their quartiles; "
                     "against the first build, the same for the starts of each turn; the first whole frame, median, "
                     "and the bare window's; the window made, and the first whole frame after it, medians, program / bare "
                     "window; the load before -> after\n";

        for (auto& row : rows)
        {
            auto ms = [] (double value) { return juce::String (juce::roundToInt (value)); };
            auto cell = [ms] (const std::vector<double>& v) { return ms (median (v)) + " (" + ms (worst (v)) + ")"; };
            auto ratio = [] (const std::vector<double>& v)
            {
                return juce::String (median (v), 2) + "x (" + juce::String (quantile (v, 0.25), 2) + " - "
                       + juce::String (quantile (v, 0.75), 2) + ")";
            };

            std::cout << "| " << row.name << " | " << cell (row.program) << " | " << cell (row.bare) << " | "
                      << juce::String (median (row.program) / median (row.bare), 2) << "x | " << ratio (row.pairRatios) << " | "
                      << ratio (row.vsFirstBuild) << " | " << ms (median (row.wholeFrames)) << " / "
                      << ms (median (row.bareWholeFrames)) << " | " << ms (median (row.windowsMade)) << " / "
                      << ms (median (row.bareWindowsMade)) << ", " << ms (median (row.framesAfterWindow)) << " / "
                      << ms (median (row.bareFramesAfterWindow)) << " | " << row.loadBefore << " -> " << row.loadAfter << " |\n";
        }
    }

    // KORV_BENCH_CPUS ("0-3", "2,3,6") keeps this process, and so every
    // program it launches, on those processors: both programs then run on the
    // same ones, whatever the load elsewhere does to the others.
    bool pinToProcessors (const juce::String& list)
    {
        cpu_set_t set;
        CPU_ZERO (&set);

        for (auto& item : juce::StringArray::fromTokens (list, ",", {}))
        {
            auto first = item.upToFirstOccurrenceOf ("-", false, false).trim().getIntValue();
            auto last = item.containsChar ('-') ? item.fromFirstOccurrenceOf ("-", false, false).trim().getIntValue() : first;

            for (auto cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu)
                CPU_SET (cpu, &set);
        }

        return CPU_COUNT (&set) > 0 && sched_setaffinity (0, sizeof (set), &set) == 0;
    }

    int startsPerBenchmark()
    {
        return juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_STARTS", "15").getIntValue());
    }
}

// The bare window alone, each start after the machine settled.
static void BM_BareJuceWindowStart (benchmark::State& state)
{
    std::vector<double> starts;

    for (auto _ : state)
    {
        letTheMachineSettle();
        auto times = timeStart (*driver, KORV_BARE_WINDOW_PATH);

        if (! times.happened())
        {
            state.SkipWithError ("the bare window did not start (run under an X display)");
            return;
        }

        state.SetIterationTime (times.settled / 1000.0);
        starts.push_back (times.settled);
    }

    state.counters["median_ms"] = median (starts);
    state.counters["worst_ms"] = worst (starts);
}

static void BM_FirstStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, Kind::firstStart);
}

static void BM_LaterStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, Kind::laterStart);
}

static void BM_LaterStartWith2048SlicesAndLooks (benchmark::State& state)
{
    runStarts (state, Kind::laterStartWithLooks);
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    for (auto [name, fn] : { std::pair { "BM_BareJuceWindowStart", BM_BareJuceWindowStart },
                             std::pair { "BM_FirstStartWith2048Slices", BM_FirstStartWith2048Slices },
                             std::pair { "BM_LaterStartWith2048Slices", BM_LaterStartWith2048Slices },
                             std::pair { "BM_LaterStartWith2048SlicesAndLooks", BM_LaterStartWith2048SlicesAndLooks } })
        benchmark::RegisterBenchmark (name, fn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (startsPerBenchmark());

    // The program's HOME is this process's too: the document with Looks is
    // made here.
    home = benchHome::makePrivateHome();

    if (auto cpus = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_CPUS", {}); cpus.isNotEmpty() && ! pinToProcessors (cpus))
    {
        std::cerr << "KORV_BENCH_CPUS: cannot keep the programs on processors " << cpus << std::endl;
        return 1;
    }

    // The watcher stays connected for the whole run: Xvfb resets itself
    // whenever its last client leaves, and refuses connections while it does.
    // A window that is gone before it is watched is an X error to ignore.
    X11ErrorTolerance::install();
    WindowDriver watcher;

    if (! watcher.isUsable())
    {
        std::cerr << "StartupBench needs an X display with the DAMAGE extension" << std::endl;
        return 1;
    }

    driver = &watcher;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    // KORV_BENCH_KEEP_HOME leaves the home, with its setup and documents,
    // for profiling a start by hand.
    if (juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_KEEP_HOME", {}).isNotEmpty())
        std::cerr << "The home is kept: " << home.getFullPathName() << std::endl;
    else
        home.deleteRecursively();

    return 0;
}
