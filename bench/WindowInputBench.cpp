// The interactions of the show-sized stage in the real program's window,
// driven and timed from outside as a user meets them: the program is
// launched on a document of 2048 slices (64 screens of 32) and 16 Looks of
// 16 focals, input goes in through XTest, and each interaction is timed from
// its input until the window's last X DAMAGE (WindowDriver), with the damaged
// area as a counter. Each benchmark alternates its interaction with the
// reference, opening the File tab (a small repaint), measured the same way in
// the same run; the machine's load moves every figure, the ratio less.
//
// Where to click is taken from the program's own layout: before the launch,
// this process lays out the same content on the same document in a window of
// the same size and notes where the tabs, buttons, rows and slices are.
//
// Each benchmark reports per measure the median and the worst of its samples
// ("<measure>_ms", "<measure>_worst_ms"), the median damaged area in pixels
// ("<measure>_px"), and the reference's median and worst ("reference_ms",
// "reference_worst_ms"); the benchmarks that wait four idle seconds before
// their interaction also time the reference after the same wait
// ("reference_after_idle_ms"), and their ratio is to that. A table of all of
// them is printed at the end, with the machine's load. A frame at 60 Hz is
// 16.7 ms.
//
// Needs an X display of 1920 x 1080 with the XTEST and DAMAGE extensions and
// no window manager, e.g.
//   Xvfb :46 -screen 0 1920x1080x24 & DISPLAY=:46 build-release/bench/WindowInputBench
// KORV_BENCH_PROGRAM=path/to/Korvantis drives another build of the program;
// --benchmark_filter=Undo runs one benchmark.

#include "app/KorvController.h"
#include "platform/SystemFolders.h"
#include "ui/panels/MainComponent.h"

// Xvfb has no window manager: this creates the atoms JUCE's windows need.
#include "tests/platform/XvfbWindowAtoms.cpp"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include "PrivateHome.h"
#include "ShowDocument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

// The X headers last: their macros (None, Bool, Status...) clash with names above.
#include "support/ChildProgram.cpp"
#include "support/X11Probe.cpp"
#include "WindowDriver.h"

namespace
{
    using namespace std::chrono_literals;
    using Clock = WindowDriver::Clock;

    constexpr int windowWidth = 1920, windowHeight = 1080;

    //==============================================================================
    // Where things are in the main window, in its own coordinates.
    struct Layout
    {
        juce::Point<int> fileTab, stageTab, looksTab;
        juce::Point<int> nextLook, previousLook;
        juce::Point<int> sliceA, sliceB;       // two slices a press reaches, no panel open
        juce::Point<int> emptyCanvas;          // the stage with no item under it
        juce::Point<int> stageCentre;
        juce::Point<int> rowA, rowB;           // two slice rows of the Stage list, its tab open
        juce::Point<int> centreX;              // the centre's x field while slice A is selected
        juce::Rectangle<int> centreXArea;
        float centreXValue = 0.0f;
        juce::Rectangle<int> saveButton;
    };

    // The program's content in a window of the main window's size, laid out
    // from the same document.
    struct LayoutWindow : juce::Component
    {
        explicit LayoutWindow (KorvController& korv) : content (korv)
        {
            X11ErrorTolerance::install();
            setBounds (0, 0, windowWidth, windowHeight);
            setOpaque (true);
            addToDesktop (0);
            setVisible (true);
            addAndMakeVisible (content);
            content.setBounds (getLocalBounds());
            pump();
        }

        ~LayoutWindow() override     { removeFromDesktop(); }

        static void pump()           { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); }

        juce::Rectangle<int> areaOf (juce::Component& c)   { return content.getLocalArea (&c, c.getLocalBounds()); }

        // The first slices whose centre a press reaches (most lie under a
        // focal, whose parts take the press), from the bottom of the stage.
        juce::Array<std::pair<ArenaSlice*, juce::Point<int>>> slicesInReach (KorvController& korv, int wanted)
        {
            juce::Array<std::pair<ArenaSlice*, juce::Point<int>>> found;
            auto screens = korv.getScreens();

            for (int s = screens.size(); --s >= 0 && found.size() < wanted;)
            {
                for (int k = screens[s]->slices.size(); --k >= 0 && found.size() < wanted;)
                {
                    auto* slice = screens[s]->slices[k];
                    auto* item = content.getStage()->findItem (slice->getUid());

                    if (item == nullptr)
                        continue;

                    auto centre = areaOf (*item).getCentre();

                    if (content.getComponentAt (centre) == item)
                        found.add ({ slice, centre });
                }
            }

            return found;
        }

        MainComponent content;
    };

    std::optional<Layout> measureLayout (KorvController& korv)
    {
        LayoutWindow window (korv);
        auto& content = window.content;
        auto& sideBar = content.getSideBar();
        Layout layout;

        layout.fileTab = window.areaOf (*sideBar.getTab (SideBarComponent::fileTab)).getCentre();
        layout.stageTab = window.areaOf (*sideBar.getTab (SideBarComponent::stageTab)).getCentre();
        layout.looksTab = window.areaOf (*sideBar.getTab (SideBarComponent::looksTab)).getCentre();
        layout.nextLook = window.areaOf (content.getInspector().getLookPanel().getNextButton()).getCentre();
        layout.previousLook = window.areaOf (content.getInspector().getLookPanel().getPreviousButton()).getCentre();
        layout.stageCentre = window.areaOf (content.getViewport()).getCentre();

        auto slices = window.slicesInReach (korv, 2);

        if (slices.size() < 2)
            return std::nullopt;

        layout.sliceA = slices[0].second;
        layout.sliceB = slices[1].second;

        // Above and left of every item: where a rubber band starts.
        auto items = window.content.getLocalArea (content.getStage(), content.getStage()->getItemsBounds());
        layout.emptyCanvas = items.getTopLeft() + juce::Point<int> (-30, -30);

        if (content.getComponentAt (layout.emptyCanvas) != content.getStage())
            return std::nullopt;

        // The position panel shows while slice A is selected.
        korv.setSelection ({ slices[0].first->getUid() }, true, true);
        window.pump();
        auto& xField = *content.getInspector().getPositionPanel().getCentreField().getXComponent().editor;
        layout.centreXArea = window.areaOf (xField);
        layout.centreX = layout.centreXArea.getCentre();
        layout.centreXValue = xField.getValue();
        korv.setSelection ({}, false, true);

        // The save button is placed whether it shows or not.
        layout.saveButton = window.areaOf (content.getToolBar().getSaveButton());

        sideBar.getTab (SideBarComponent::stageTab)->setToggleState (true, juce::sendNotificationSync);
        window.pump();
        auto& rows = sideBar.getStageList().getSliceRows();

        if (rows.size() < 3)
            return std::nullopt;

        layout.rowA = window.areaOf (rows[1]->nameButton).getCentre();
        layout.rowB = window.areaOf (rows[2]->nameButton).getCentre();
        sideBar.getTab (SideBarComponent::stageTab)->setToggleState (false, juce::sendNotificationSync);
        return layout;
    }

    //==============================================================================
    juce::String programPath()
    {
        return juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_PROGRAM", KORV_APP_PATH);
    }

    juce::String machineLoad()
    {
        return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
               + " " + juce::File ("/proc/loadavg").loadFileAsString().fromFirstOccurrenceOf (" ", false, false)
                                                    .upToFirstOccurrenceOf (" ", false, false);
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return -1.0;

        std::sort (values.begin(), values.end());
        auto middle = values.size() / 2;
        return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    double worst (const std::vector<double>& values)
    {
        return values.empty() ? -1.0 : *std::max_element (values.begin(), values.end());
    }

    struct Samples
    {
        std::vector<double> ms, area, rectangles;
        int missed = 0;

        void add (const WindowDriver::Redraw& redraw)
        {
            if (! redraw.happened())
            {
                ++missed;
                return;
            }

            ms.push_back (redraw.ms);
            area.push_back ((double) redraw.area);
            rectangles.push_back ((double) redraw.rectangles);
        }
    };

    // What one benchmark measured, kept for the table at the end.
    struct Result
    {
        juce::String benchmark;
        std::vector<std::pair<juce::String, Samples>> measures;
        Samples reference;
        // Taken only by the benchmarks that wait four idle seconds before
        // their interaction; their ratio is to this one.
        Samples referenceAfterIdle;
    };

    std::vector<Result> results;

    //==============================================================================
    // The program on the show-sized document, its window and what drives it.
    class Session
    {
    public:
        explicit Session (juce::File homeFolder) : home (homeFolder) {}

        ~Session()    { quit(); }

        bool prepare()
        {
            if (! driver.isUsable())
                return fail ("no X display with the XTEST and DAMAGE extensions");

            // The document the program opens, saved by a controller of this
            // process, which then lays out the same content to find the targets.
            auto korv = showDocument::write();
            layout = measureLayout (*korv);
            korv->flushPendingSave (false);
            korv.reset();

            if (! layout.has_value())
                return fail ("the layout has no slice in reach, no empty canvas or no Stage list rows");

            return true;
        }

        // Starts the program and waits until its window has settled.
        bool launch()
        {
            quit();
            child = std::make_unique<ChildProgram> (programPath(), juce::StringArray(), home);
            auto deadline = Clock::now() + 60s;
            std::optional<X11Probe::Window> shown;

            // The framework makes the window small and then gives it its size.
            while (Clock::now() < deadline && child->isRunning())
            {
                for (auto& w : probe.findWindowsOf (child->getPid()))
                    if (w.name == "Korvantis")
                        shown = w;

                if (shown.has_value() && shown->bounds.getWidth() == windowWidth && shown->bounds.getHeight() == windowHeight)
                {
                    driver.watch (shown->id, shown->bounds.getPosition());
                    driver.ignoreLateDamageIn (layout->saveButton, 900ms);
                    driver.settle (1500ms, 60s);

                    return true;
                }

                std::this_thread::sleep_for (20ms);
            }

            if (shown.has_value())
                return fail ("the window is " + shown->bounds.toString() + ", not 1920 x 1080 (is the display that size?)");

            return fail ("the program showed no window:\n" + child->getOutput());
        }

        void quit()
        {
            if (child == nullptr)
                return;

            driver.stopWatching();
            child->sendSignal (SIGINT);
            child->waitForExit (60000);
            child.reset();
        }

        bool isRunning() const     { return child != nullptr && child->isRunning(); }

        const juce::String& getError() const noexcept  { return error; }
        const Layout& getLayout() const noexcept       { return *layout; }

        //==============================================================================
        // Untimed steps between the timed ones.
        void pointAt (juce::Point<int> position)
        {
            driver.moveTo (position);
            driver.settle (150ms);
        }

        void clickAt (juce::Point<int> position)
        {
            pointAt (position);
            driver.click();
            driver.settle (300ms);
        }

        void key (KeySym key, std::initializer_list<KeySym> modifiers = {})
        {
            driver.type (key, modifiers);
            driver.settle (300ms);
        }

        // After an edit: the autosave writes the document a second later and
        // then hides the save button; the next interaction must not meet it
        // (an undo or redo waits for a save under way, and the save's work
        // on the message thread holds any repaint back). The window may stay
        // quiet for a good while before a save ends, so the button is
        // watched: it shows once the edit is seen (which may take a moment)
        // and hides when the save has ended.
        void letAutosaveFinish()
        {
            if (! isSaveButtonShowing())
                driver.waitUntil ([&] { return isSaveButtonShowing(); }, 1500ms);

            driver.waitUntil ([&] { return ! isSaveButtonShowing(); }, 30s);
            driver.settle (300ms);
        }

        // Where the save button stands, the tool bar shows nothing but its
        // background while the button is hidden.
        bool isSaveButtonShowing()
        {
            auto pixels = driver.pixelsOf (layout->saveButton);
            return std::any_of (pixels.begin(), pixels.end(), [&] (auto p) { return p != pixels.front(); });
        }

        // Nothing selected, no panel open, the main component has the keyboard.
        void reset()
        {
            clickAt (layout->emptyCanvas);
            letAutosaveFinish();
        }

        //==============================================================================
        // Timed: the redraw that follows each input.
        WindowDriver::Redraw timedClickAt (juce::Point<int> position, std::chrono::milliseconds quiet = 400ms)
        {
            pointAt (position);
            return driver.redrawAfter (driver.click(), quiet);
        }

        WindowDriver::Redraw timedKey (KeySym key, std::initializer_list<KeySym> modifiers = {})
        {
            return driver.redrawAfter (driver.type (key, modifiers));
        }

        WindowDriver::Redraw timedMoveTo (juce::Point<int> position, std::chrono::milliseconds quiet = 150ms)
        {
            return driver.redrawAfter (driver.moveTo (position), quiet, 3000ms);
        }

        WindowDriver::Redraw timedRelease()   { return driver.redrawAfter (driver.release()); }

        WindowDriver::Redraw timedWheel (bool up)
        {
            return driver.redrawAfter (driver.click (up ? 4 : 5));
        }

        // The reference: opening the File tab, then closing it (untimed).
        // With `idleFirst` the window has been idle for four seconds before
        // the click, as before the interactions timed after a pause.
        WindowDriver::Redraw reference (bool idleFirst = false)
        {
            pointAt (layout->fileTab);

            if (idleFirst)
                driver.pause (idleSpell);

            auto opened = driver.redrawAfter (driver.click());
            clickAt (layout->fileTab);
            return opened;
        }

        // Long enough for the framework to drop the window's image (after
        // three idle seconds).
        static constexpr std::chrono::milliseconds idleSpell { 4000 };

        WindowDriver driver;

    private:
        bool fail (const juce::String& message)
        {
            error = message;
            return false;
        }

        juce::File home;
        X11Probe probe;
        std::optional<Layout> layout;
        std::unique_ptr<ChildProgram> child;
        juce::String error;
    };

    std::unique_ptr<Session> session;

    Session* sessionFor (benchmark::State& state)
    {
        if (session == nullptr)
        {
            state.SkipWithError ("the program could not be prepared or started");
            return nullptr;
        }

        if (! session->isRunning() && ! session->launch())
        {
            state.SkipWithError (session->getError().toRawUTF8());
            return nullptr;
        }

        session->reset();
        return session.get();
    }

    // Gathers one benchmark's samples and reports them.
    struct Recorder
    {
        Recorder (benchmark::State& s, const char* name) : state (s)   { result.benchmark = name; }

        ~Recorder()
        {
            if (state.error_occurred())
                return;

            // "select a row in the Stage list" -> "SelectARowInTheStageList_ms"
            auto counterName = [] (const juce::String& measure, const char* suffix)
            {
                juce::String name;

                for (auto word : juce::StringArray::fromTokens (measure.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "), false))
                    name << word.substring (0, 1).toUpperCase() << word.substring (1);

                return (name + suffix).toStdString();
            };

            for (auto& [measure, samples] : result.measures)
            {
                state.counters[counterName (measure, "_ms")] = median (samples.ms);
                state.counters[counterName (measure, "_worst_ms")] = worst (samples.ms);
                state.counters[counterName (measure, "_px")] = median (samples.area);

                if (samples.missed > 0)
                    state.counters[counterName (measure, "_missed")] = samples.missed;
            }

            state.counters["reference_ms"] = median (result.reference.ms);
            state.counters["reference_worst_ms"] = worst (result.reference.ms);

            if (! result.referenceAfterIdle.ms.empty())
            {
                state.counters["reference_after_idle_ms"] = median (result.referenceAfterIdle.ms);
                state.counters["reference_after_idle_worst_ms"] = worst (result.referenceAfterIdle.ms);
            }

            results.push_back (std::move (result));
        }

        // Each iteration begins with the reference.
        void reference()
        {
            auto redraw = session->reference();
            result.reference.add (redraw);
            show ("reference", redraw);
            iterationTimed = false;
        }

        // The reference timed after the same idle spell as the interaction:
        // a pause costs a small repaint something too (the window's image
        // is made anew, and less of the program is in the caches), and a
        // ratio to the plain reference would count that to the interaction.
        void referenceAfterIdle()
        {
            auto redraw = session->reference (true);
            result.referenceAfterIdle.add (redraw);
            show ("reference after 4 s idle", redraw);
        }

        // Records a timed redraw; the iteration's time is its first.
        void add (const juce::String& measure, const WindowDriver::Redraw& redraw)
        {
            auto it = std::find_if (result.measures.begin(), result.measures.end(),
                                    [&] (auto& m) { return m.first == measure; });

            if (it == result.measures.end())
                it = result.measures.insert (result.measures.end(), { measure, Samples() });

            it->second.add (redraw);
            show (measure, redraw);

            if (! iterationTimed)
                state.SetIterationTime (juce::jmax (0.0, redraw.ms) / 1000.0);

            iterationTimed = true;
        }

        // KORV_BENCH_VERBOSE shows every sample as it is taken.
        static void show (const juce::String& measure, const WindowDriver::Redraw& redraw)
        {
            static const auto verbose = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_VERBOSE", {}).isNotEmpty();

            if (verbose)
                std::cerr << measure << ": " << redraw.ms << " ms, " << redraw.area << " px in "
                          << redraw.rectangles << " rectangles" << std::endl;
        }

        bool iterationTimed = false;

        benchmark::State& state;
        Result result;
    };

    //==============================================================================
    // An arrow key moves the selected slice by a unit; undo and redo follow.
    void undoRedoAfterMove (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "UndoRedoAfterMove");
        int i = 0;

        for (auto _ : state)
        {
            record.reference();
            s->clickAt (s->getLayout().sliceA);
            s->key (i++ % 2 == 0 ? XK_Right : XK_Left);
            s->letAutosaveFinish();
            record.add ("undo after a move", s->timedKey (XK_z, { XK_Control_L }));
            s->letAutosaveFinish();
            record.add ("redo after a move", s->timedKey (XK_y, { XK_Control_L }));
            s->letAutosaveFinish();
        }
    }

    // F adds a focal around the selected slice; undo takes it away again.
    void addFocalAndUndo (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "AddFocal");

        for (auto _ : state)
        {
            record.reference();
            s->clickAt (s->getLayout().sliceA);
            s->letAutosaveFinish();
            record.add ("add a Focal (F)", s->timedKey (XK_f));
            s->letAutosaveFinish();
            record.add ("undo of Add Focal", s->timedKey (XK_z, { XK_Control_L }));
            s->letAutosaveFinish();
        }
    }

    // The Looks tab opened after an edit made while it was closed.
    void looksTabAfterEdit (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "LooksTabAfterEdit");
        int i = 0;

        for (auto _ : state)
        {
            record.reference();
            s->clickAt (s->getLayout().sliceA);
            s->key (i++ % 2 == 0 ? XK_Right : XK_Left);
            s->letAutosaveFinish();
            record.add ("open the Looks tab after an edit", s->timedClickAt (s->getLayout().looksTab));
            s->clickAt (s->getLayout().looksTab);
            s->letAutosaveFinish();
        }
    }

    // The Look panel's next and previous buttons.
    void switchLook (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "SwitchLook");

        for (auto _ : state)
        {
            record.reference();
            record.add ("switch Look: next", s->timedClickAt (s->getLayout().nextLook));
            s->letAutosaveFinish();
            record.add ("switch Look: previous", s->timedClickAt (s->getLayout().previousLook));
            s->letAutosaveFinish();
        }
    }

    // Two slice rows of the open Stage list, selected by turns.
    void stageListRow (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "StageListRow");
        int i = 0;

        s->clickAt (s->getLayout().stageTab);
        s->letAutosaveFinish();

        for (auto _ : state)
        {
            // The reference's File tab closes the Stage list: it opens again untimed.
            record.reference();
            s->clickAt (s->getLayout().stageTab);
            s->letAutosaveFinish();
            record.add ("select a row in the Stage list", s->timedClickAt (i++ % 2 == 0 ? s->getLayout().rowA : s->getLayout().rowB));
            s->letAutosaveFinish();
        }

        s->clickAt (s->getLayout().stageTab);
    }

    // Two slices on the stage, selected by turns; with `idleFirst` the window
    // has been idle for four seconds before each (the framework has dropped
    // its image by then).
    void selectOnStage (benchmark::State& state, bool idleFirst)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, idleFirst ? "StageSliceAfterIdle" : "StageSlice");
        int i = 0;

        for (auto _ : state)
        {
            record.reference();

            if (idleFirst)
                record.referenceAfterIdle();

            auto target = i++ % 2 == 0 ? s->getLayout().sliceA : s->getLayout().sliceB;
            s->pointAt (target);

            if (idleFirst)
                s->driver.pause (Session::idleSpell);

            record.add (idleFirst ? "select a slice after 4 s idle" : "select a slice on the stage", s->timedClickAt (target));
            s->letAutosaveFinish();
        }
    }

    void stageSlice (benchmark::State& state)            { selectOnStage (state, false); }
    void stageSliceAfterIdle (benchmark::State& state)   { selectOnStage (state, true); }

    // A slice selected when nothing was, and the selection cleared by a
    // click on the empty canvas, by turns: the frame shows and hides. With
    // `idleFirst` the window has been idle for four seconds before each.
    void selectFromNothing (benchmark::State& state, bool idleFirst)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, idleFirst ? "SelectFromNothingAfterIdle" : "SelectFromNothing");
        const juce::String after (idleFirst ? " after 4 s idle" : "");
        int i = 0;

        s->reset();

        for (auto _ : state)
        {
            record.reference();

            if (idleFirst)
                record.referenceAfterIdle();

            auto target = i++ % 2 == 0 ? s->getLayout().sliceA : s->getLayout().sliceB;

            for (auto [where, measure] : { std::pair (target, "select a slice, nothing selected"),
                                           std::pair (s->getLayout().emptyCanvas, "clear the selection (a click beside the stage)") })
            {
                s->pointAt (where);

                if (idleFirst)
                    s->driver.pause (Session::idleSpell);

                record.add (measure + after, s->timedClickAt (where));
                s->letAutosaveFinish();
            }
        }
    }

    void selectFromNothingNow (benchmark::State& state)         { selectFromNothing (state, false); }
    void selectFromNothingAfterIdle (benchmark::State& state)   { selectFromNothing (state, true); }

    // A rubber band from the empty canvas across the stage, a step at a time.
    void rubberBand (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "RubberBand");
        auto start = s->getLayout().emptyCanvas;

        for (auto _ : state)
        {
            record.reference();
            s->pointAt (start);
            s->driver.press();
            s->driver.settle (300ms);

            for (int step = 1; step <= 12; ++step)
                record.add ("rubber-band drag step", s->timedMoveTo (start + juce::Point<int> (step * 40, step * 25)));

            record.add ("rubber-band release", s->timedRelease());
            s->reset();
        }
    }

    // Slice A dragged a few pixels at a time, right and back by turns.
    void dragSlice (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "DragSlice");
        int i = 0;

        for (auto _ : state)
        {
            record.reference();
            auto start = s->getLayout().sliceA + juce::Point<int> (i % 2 == 0 ? 0 : 60, 0);
            auto direction = i++ % 2 == 0 ? 1 : -1;
            s->pointAt (start);
            s->driver.press();
            s->driver.settle (300ms);

            for (int step = 1; step <= 10; ++step)
                record.add ("drag a slice: a step", s->timedMoveTo (start + juce::Point<int> (direction * step * 6, 0)));

            record.add ("drag a slice: the release", s->timedRelease());
            s->letAutosaveFinish();
        }

        // Each drag is one step to undo. Undone (untimed), they put slice A
        // back exactly where the layout has it, for the benchmarks after
        // this one. Dragged back by hand it did not: the typed value after
        // it then moved no slice, and timed nothing of its own.
        for (int drag = 0; drag < i; ++drag)
        {
            s->driver.type (XK_z, { XK_Control_L });
            s->driver.settle (300ms);
        }

        s->letAutosaveFinish();
    }

    // A value typed into the centre's x field of the selected slice, and Return.
    void typedValue (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "TypedValue");
        auto& layout = s->getLayout();
        int i = 0;

        for (auto _ : state)
        {
            record.reference();
            s->clickAt (layout.sliceA);
            s->letAutosaveFinish();

            // The field's caret blinks while it has the keyboard.
            s->driver.setIgnoredArea (layout.centreXArea);
            s->clickAt (layout.centreX);
            s->driver.typeText (juce::String (juce::roundToInt (layout.centreXValue) + (i++ % 2 == 0 ? 5 : 0)));
            s->driver.settle (300ms);
            record.add ("typed position value", s->timedKey (XK_Return));
            s->driver.setIgnoredArea (std::nullopt);
            s->reset();
        }
    }

    // The mouse wheel over the stage, in and out by turns.
    void wheelZoom (benchmark::State& state)
    {
        auto* s = sessionFor (state);
        if (s == nullptr) return;
        Recorder record (state, "WheelZoom");

        for (auto _ : state)
        {
            record.reference();
            s->pointAt (s->getLayout().stageCentre);
            record.add ("wheel zoom", s->timedWheel (true));
            s->driver.settle (300ms);
            record.add ("wheel zoom", s->timedWheel (false));
            s->driver.settle (300ms);
        }
    }

    // The Looks tab the first time it opens: the program starts anew for each.
    void looksTabFirstTime (benchmark::State& state)
    {
        if (session == nullptr) return;
        Recorder record (state, "LooksTabFirstTime");

        for (auto _ : state)
        {
            if (! session->launch())
            {
                state.SkipWithError (session->getError().toRawUTF8());
                return;
            }

            session->pointAt (session->getLayout().stageCentre);
            record.reference();
            record.add ("open the Looks tab the first time", session->timedClickAt (session->getLayout().looksTab, 1000ms));
            session->clickAt (session->getLayout().looksTab);
        }
    }

    // Seven samples of each, or KORV_BENCH_SAMPLES.
    template <typename Fn>
    void add (const char* name, Fn fn)
    {
        auto samples = juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_SAMPLES", "7").getIntValue();
        benchmark::RegisterBenchmark (name, fn)->Iterations (juce::jmax (1, samples))->UseManualTime()->Unit (benchmark::kMillisecond);
    }

    void registerBenchmarks()
    {
        add ("UndoRedoAfterMove", undoRedoAfterMove);
        add ("AddFocal", addFocalAndUndo);
        add ("LooksTabAfterEdit", looksTabAfterEdit);
        add ("SwitchLook", switchLook);
        add ("StageListRow", stageListRow);
        add ("StageSlice", stageSlice);
        add ("StageSliceAfterIdle", stageSliceAfterIdle);
        add ("SelectFromNothing", selectFromNothingNow);
        add ("SelectFromNothingAfterIdle", selectFromNothingAfterIdle);
        add ("RubberBand", rubberBand);
        add ("DragSlice", dragSlice);
        add ("TypedValue", typedValue);
        add ("WheelZoom", wheelZoom);
        add ("LooksTabFirstTime", looksTabFirstTime);
    }

    juce::String formatted (double ms)
    {
        if (ms < 0)
            return "-";

        return ms < 100.0 ? juce::String (ms, 1) : juce::String (juce::roundToInt (ms));
    }

    void printTable (const juce::String& loadBefore)
    {
        std::cout << "\nInput until the last damage, ms: median (worst); the reference (opening the File tab) of the same\n"
                  << "benchmark, alternated with it (after the same 4 s idle for the rows timed after it); the damaged\n"
                  << "area's median. Load average (1 and 5 min) before: "
                  << loadBefore << ", after: " << machineLoad() << "\n\n"
                  << "| interaction | ms | reference ms | ratio | damaged px | samples |\n|---|---|---|---|---|---|\n";

        for (auto& result : results)
        {
            // The rows timed after an idle spell are compared with the
            // reference timed after the same spell.
            auto afterIdle = ! result.referenceAfterIdle.ms.empty();
            auto& referenceSamples = afterIdle ? result.referenceAfterIdle : result.reference;
            auto reference = median (referenceSamples.ms);
            auto referenceText = formatted (reference) + " (" + formatted (worst (referenceSamples.ms)) + ")";

            if (afterIdle)
                referenceText << " after 4 s idle; without: " << formatted (median (result.reference.ms))
                              << " (" << formatted (worst (result.reference.ms)) << ")";

            for (auto& [measure, samples] : result.measures)
            {
                std::cout << "| " << measure << " | " << formatted (median (samples.ms)) << " (" << formatted (worst (samples.ms)) << ")"
                          << " | " << referenceText
                          << " | " << juce::String (median (samples.ms) / reference, 1) << "x"
                          << " | " << (juce::int64) median (samples.area)
                          << " | " << samples.ms.size() << (samples.missed > 0 ? " (" + juce::String (samples.missed) + " without damage)" : juce::String())
                          << " |\n";
            }
        }

        std::cout << std::flush;
    }
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();
    auto loadBefore = machineLoad();
    registerBenchmarks();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        session = std::make_unique<Session> (home);

        if (! session->prepare() || ! session->launch())
        {
            std::cerr << "WindowInputBench: " << session->getError() << std::endl;
            session.reset();
        }

        benchmark::RunSpecifiedBenchmarks();
        session.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    benchmark::Shutdown();
    printTable (loadBefore);
    home.deleteRecursively();
    return 0;
}
