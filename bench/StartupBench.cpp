// Start-up of the real program with a 2048-slice Arena setup (64 screens of
// 32 slices), against a bare JUCE window built the same way (BareJuceWindow:
// the same window, linked against the same code, doing nothing else).
//
// A start is timed from launching the process until its main window shows
// what it goes on showing: the window is watched from outside, through a
// row and a column of its pixels across its middle, until they have not
// changed for a while; the start ends at the last change (dated when the
// look that saw it returned, see timeStart). The framework maps
// a window as soon as it is made, before the program has built or painted
// what is inside, so the moment of mapping says little on its own; it is
// kept as the counter "mapped_ms". Then the program is asked to quit (SIGINT)
// and waited for. "First start" begins without a program folder, so the
// program imports the setup and makes its first document; "later start"
// opens the document a previous start saved; "later start with Looks" opens
// a document with 16 Looks of 16 focals. "vsBareWindow" is the median start
// over the median start of a bare window; each iteration launches both,
// timed alike (see letTheMachineSettle), taking turns at going first.
//
// Needs an X display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build-rel/bench/StartupBench
// KORV_BENCH_PROGRAM=path/to/Korvantis times another build of the program;
// KORV_BENCH_VERBOSE=1 shows each pair of starts.

#include "PrivateHome.h"
#include "ShowDocument.h"

// After the framework's headers: the X headers' macros clash with its names.
#include "support/ChildProgram.cpp"
#include "support/X11Probe.cpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    juce::File home;

    juce::File programFolder()    { return home.getChildFile ("Documents/Korvantis"); }

    struct Start
    {
        double shown = -1.0;     // seconds until the window showed what it settled on
        double mapped = -1.0;    // seconds until the window was first mapped
        double shownByLookStart = -1.0;  // the same change, dated when its look began
    };

    // What the window shows across its middle: one row and one column.
    struct Glimpse
    {
        juce::Rectangle<int> bounds;
        juce::Image row, column;

        static bool samePixels (const juce::Image& a, const juce::Image& b)
        {
            if (a.getBounds() != b.getBounds())
                return false;

            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;

            return true;
        }

        bool operator== (const Glimpse& other) const
        {
            return bounds == other.bounds && samePixels (row, other.row) && samePixels (column, other.column);
        }
    };

    Glimpse glimpse (X11Probe& probe, juce::Rectangle<int> bounds)
    {
        return { bounds,
                 probe.grab (bounds.withHeight (1).withY (bounds.getCentreY())),
                 probe.grab (bounds.withWidth (1).withX (bounds.getCentreX())) };
    }

    // Launches the program and watches its window until what it shows has
    // stayed the same for this long; then asks it to quit.
    constexpr auto settledAfter = std::chrono::milliseconds (400);

    Start timeStart (const juce::String& program, const juce::String& windowName)
    {
        X11Probe probe;

        if (! probe.isAvailable())
            return {};

        auto start = Clock::now();
        ChildProgram child (program, {}, home);
        auto findWindow = [&]() -> std::optional<X11Probe::Window>
        {
            for (auto& window : probe.findWindowsOf (child.getPid()))
                if (window.name == windowName)
                    return window;

            return std::nullopt;
        };

        Start times;
        std::optional<X11Probe::Window> window;
        std::optional<Glimpse> seen;
        auto secondsSince = [start] (Clock::time_point t) { return std::chrono::duration<double> (t - start).count(); };

        // A change is dated when the look that saw it returned: the X server
        // answers a look only after the drawing requests it received before
        // it, so the pixels were on the screen by then, and not yet when the
        // look before it returned. Dating it when the look began would be
        // too early by as long as the server took to draw: a window's first
        // picture keeps the server busy for tens of milliseconds (it reads
        // the window's new shared image for the first time), and a look that
        // begins meanwhile waits for it.
        auto lastChange = start;
        auto lastChangeLookBegan = start;

        // Every look costs the X server a little time, which the program
        // watched would otherwise have: once the window is known, only its
        // place and the two lines of pixels are asked for.
        while (child.isRunning() && Clock::now() - start < std::chrono::seconds (30))
        {
            auto lookBegan = Clock::now();

            if (! window.has_value())
            {
                window = findWindow();

                if (window.has_value() && times.mapped < 0)
                    times.mapped = secondsSince (lookBegan);
            }

            // The framework may replace the window while it sets it up.
            auto bounds = window.has_value() ? probe.boundsOf (window->id) : std::nullopt;

            if (! bounds.has_value())
                window.reset();

            if (bounds.has_value())
            {
                auto current = glimpse (probe, *bounds);
                auto lookEnded = Clock::now();

                if (! seen.has_value() || ! (*seen == current))
                {
                    seen = current;
                    lastChange = lookEnded;
                    lastChangeLookBegan = lookBegan;
                }
                else if (lookEnded - lastChange >= settledAfter)
                {
                    times.shown = secondsSince (lastChange);
                    times.shownByLookStart = secondsSince (lastChangeLookBegan);
                    break;
                }
            }

            juce::Thread::sleep (2);
        }

        child.sendSignal (SIGINT);
        auto exitCode = child.waitForExit (60000);

        if (exitCode != 0 || times.shown < 0)
        {
            std::cerr << program << ": " << (times.shown < 0 ? "the window never settled" : "it did not end cleanly")
                      << ", exit code " << exitCode << "\n" << child.getOutput() << std::endl;
            return {};
        }

        return times;
    }

    // The program built with this benchmark, or another build of it named in
    // KORV_BENCH_PROGRAM, to compare two builds in one session.
    juce::String programPath()
    {
        return juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_PROGRAM", KORV_APP_PATH);
    }

    Start bareStart()
    {
        return timeStart (KORV_BARE_WINDOW_PATH, "Bare JUCE Window");
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        auto middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    enum class Kind { firstStart, laterStart, laterStartWithLooks };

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

    // The counters are medians: now and then a start takes twice as long
    // as the others (the machine busy elsewhere), and one such start would
    // move a mean of a few starts by far more than the changes measured.
    void runStarts (benchmark::State& state, Kind kind)
    {
        std::vector<double> starts, bareStarts, mapped, bareMapped, byLookStart, bareByLookStart;
        auto verbose = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_VERBOSE", {}).isNotEmpty();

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
        if (kind != Kind::firstStart && timeStart (programPath(), "Korvantis").shown < 0)
        {
            state.SkipWithError ("the program did not start");
            return;
        }

        int iteration = 0;

        for (auto _ : state)
        {
            if (kind == Kind::firstStart)
                programFolder().deleteRecursively();

            // The two are timed alike: each waits for the machine to settle,
            // and they take turns at going first.
            Start times, bare;
            auto programFirst = iteration++ % 2 == 0;

            for (auto program : { programFirst, ! programFirst })
            {
                letTheMachineSettle();
                (program ? times : bare) = program ? timeStart (programPath(), "Korvantis") : bareStart();
            }

            if (times.shown < 0 || bare.shown < 0)
            {
                state.SkipWithError ("a program did not start, show its window or quit");
                return;
            }

            if (verbose)
                std::cerr << "program " << times.shown * 1000.0 << " ms, bare window " << bare.shown * 1000.0 << " ms"
                          << (programFirst ? " (program first)" : " (bare window first)") << std::endl;

            state.SetIterationTime (times.shown);
            starts.push_back (times.shown * 1000.0);
            bareStarts.push_back (bare.shown * 1000.0);
            mapped.push_back (times.mapped * 1000.0);
            bareMapped.push_back (bare.mapped * 1000.0);
            byLookStart.push_back (times.shownByLookStart * 1000.0);
            bareByLookStart.push_back (bare.shownByLookStart * 1000.0);
        }

        state.counters["median_ms"] = median (starts);
        state.counters["bareWindow_ms"] = median (bareStarts);
        state.counters["vsBareWindow"] = median (starts) / median (bareStarts);
        state.counters["mapped_ms"] = median (mapped);
        state.counters["bareMapped_ms"] = median (bareMapped);

        // The ratio as this benchmark measured it until December 15, 2026,
        // with each change dated when the look that saw it began; kept to
        // compare with the figures of that time.
        state.counters["vsBareByLookStart"] = median (byLookStart) / median (bareByLookStart);
    }
}

static void BM_BareJuceWindowStart (benchmark::State& state)
{
    for (auto _ : state)
    {
        letTheMachineSettle();
        auto times = bareStart();

        if (times.shown < 0)
        {
            state.SkipWithError ("the bare window did not start (run under an X display)");
            return;
        }

        state.SetIterationTime (times.shown);
        state.counters["mapped_ms"] = times.mapped * 1000.0;
    }
}
BENCHMARK (BM_BareJuceWindowStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (9);

static void BM_FirstStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, Kind::firstStart);
}
BENCHMARK (BM_FirstStartWith2048Slices)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (9);

static void BM_LaterStartWith2048Slices (benchmark::State& state)
{
    runStarts (state, Kind::laterStart);
}
BENCHMARK (BM_LaterStartWith2048Slices)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (9);

static void BM_LaterStartWith2048SlicesAndLooks (benchmark::State& state)
{
    runStarts (state, Kind::laterStartWithLooks);
}
BENCHMARK (BM_LaterStartWith2048SlicesAndLooks)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (9);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The program's HOME is this process's too: the document with Looks is
    // made here.
    home = benchHome::makePrivateHome();

    // Xvfb resets itself whenever its last client leaves, and refuses
    // connections while it does: between two starts, with no program and no
    // probe connected, the next probe could not connect. A desktop always
    // has clients, so one stays connected for the whole run.
    X11Probe keepServerUp;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
