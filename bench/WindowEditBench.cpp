// One edit on the show-sized stage as the user makes it: through the real
// controller with the main window's real content listening, so that every
// panel's answer to the edit is counted. 2048 slices (64 screens of 32) and
// 16 Looks of 16 focals, in a 1920 x 1080 window.
//
// - "LookName/<tab>": the current Look renamed, as its name field does it;
// - "Move/<tab>": the first slice moved by a pixel, a gesture step and its
//   end, as a drag on the stage does it;
// - "DragStep/<tab>" and "DragRelease/<tab>": a slice dragged on the stage
//   with the mouse, through the window: one step of the drag, and the
//   release that ends it (the counter "movedX" shows the slice moved);
// - "UndoRedo/<tab>": a rename and its undo, then the redo, by turns; both
//   reload the model, which keeps what the undo did not change;
// - "UndoMove/<tab>": a one-slice move undone and redone, by turns;
// - "SelectOnStage/<tab>": a click on a slice on the stage, two slices by turns;
// - "SelectInList/2": a click on a row of the Stage list, two rows by turns;
// - "NextLook/<tab>": the next Look made current, as the Look panel's arrow does;
// - "AddFocal/<tab>": a focal made around the selected slice (the key F), then
//   removed again untimed;
// each with no side bar panel open (0), the Stage list open (2) or the Looks
// list open (3), the side bar's own tab numbers. The time is the message
// thread's, from the edit until the window has painted it; the counter
// "paint_ms" is the painting alone. The message loop runs between edits
// (untimed), as it would between a user's edits. The autosave that follows
// costs what `ShowStageEditBench` measures.
//
// Ten iterations each; KORV_BENCH_ITERATIONS=n takes n (many, to profile one).
// A frame at 60 Hz is 16.7 ms. Needs an X display, e.g.
//   tests/run-on-private-display build-rel/bench/WindowEditBench

#include "app/KorvController.h"
#include "platform/SystemFolders.h"
#include "ui/panels/MainComponent.h"

// Xvfb has no window manager: this creates the atoms JUCE's windows need.
#include "tests/platform/XvfbWindowAtoms.cpp"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include "BenchSetups.h"
#include "GuiBenchmarkMain.h"
#include "PrivateHome.h"
#include "ShowLooks.h"
#include "Timing.h"

#include <benchmark/benchmark.h>

namespace
{
    using benchTiming::Clock;
    using benchTiming::secondsSince;
    using benchTiming::timed;

    std::unique_ptr<KorvController> makeShowController()
    {
        platform::getUserDocumentsFolder().getChildFile ("Korvantis").deleteRecursively();
        auto setup = platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        setup.replaceWithText (benchSetups::makeSetup (64, 32));

        auto korv = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
        showLooks::addTo (*korv);
        korv->updateFocalCoverage();
        korv->selectFirstLook();
        korv->commit();
        korv->flushPendingSave (false);
        return korv;
    }

    // A main-window-sized window holding the program's content.
    struct Window : juce::Component
    {
        explicit Window (KorvController& korv)
            : content (korv)
        {
            X11ErrorTolerance::install();
            setBounds (0, 0, 1920, 1080);
            setOpaque (true);
            addToDesktop (0);
            setVisible (true);
            addAndMakeVisible (content);
            content.setBounds (getLocalBounds());
            paintNow();
        }

        ~Window() override   { removeFromDesktop(); }

        void paintNow()
        {
            if (auto* peer = getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        // The window system's answer to the last paint arrives through the
        // message loop; until it has, the framework holds the next paint back.
        void settle()
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        void openTab (int tab)
        {
            if (tab > 0)
                content.getSideBar().getTab (tab)->setToggleState (true, juce::sendNotificationSync);

            settle();
            paintNow();
        }

        MainComponent content;
    };

    struct Show
    {
        Show() : controller (makeShowController()), window (std::make_unique<Window> (*controller)) {}

        ~Show()
        {
            window.reset();
            controller->flushPendingSave (false);
            controller.reset();
        }

        void renameLook()
        {
            auto* look = controller->getCurrentLook();
            look->setName (look->getName() == "Intro" ? "Outro" : "Intro");
            controller->lookNameChanged();
        }

        void moveSlice()
        {
            auto* slice = controller->getScreens()[0]->slices[0];
            auto placement = slice->getTransform();
            placement.transform = placement.transform.translated ((moves++ % 2) == 0 ? 1.0f : -1.0f, 0.0f);
            slice->setTransform (placement);
            controller->stageItemsMoving();
            controller->finishMoveStageItems();
        }

        // The first slice that a press at its centre reaches (most lie under
        // a focal, whose parts take the press), and where that is in the window.
        std::pair<ArenaSlice*, juce::Point<float>> firstSliceInReach() const
        {
            for (auto* screen : controller->getScreens())
            {
                for (auto* slice : screen->slices)
                {
                    auto* item = window->content.getStage()->findItem (slice->getUid());
                    auto centre = window->getLocalPoint (item, item->getLocalBounds().getCentre().toFloat());

                    if (window->getComponentAt (centre.toInt()) == item)
                        return { slice, centre };
                }
            }

            return {};
        }

        // A mouse event in the window, as the window system delivers it.
        void mouse (juce::Point<float> position, bool buttonDown)
        {
            auto buttons = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            juce::ModifierKeys::currentModifiers = buttons;
            window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                                 juce::MouseInputSource::defaultPressure,
                                                 juce::MouseInputSource::defaultOrientation, eventTime += 20);
        }

        std::unique_ptr<KorvController> controller;
        std::unique_ptr<Window> window;
        int moves = 0;
        juce::int64 eventTime = juce::Time::currentTimeMillis();
    };

    enum Tab { noTab = 0, stageTab = SideBarComponent::stageTab, looksTab = SideBarComponent::looksTab };

    template <typename Edit>
    void editBenchmark (benchmark::State& state, Edit edit)
    {
        // Each tab starts from a window of its own, so that one run's open
        // panel does not weigh on the next.
        Show show;
        show.window->openTab ((int) state.range (0));
        double paintSeconds = 0;

        for (auto _ : state)
        {
            show.window->settle();
            auto start = Clock::now();
            edit (show);
            paintSeconds += timed ([&] { show.window->paintNow(); });
            state.SetIterationTime (secondsSince (start));

            // The autosave is not this benchmark's to time.
            show.controller->flushPendingSave (false);
        }

        state.counters["paint_ms"] = paintSeconds / (double) state.iterations() * 1000.0;
    }

    // A drag of a slice on the stage, as the user makes it: each
    // iteration times one step of the drag, or the release that ends it.
    void drag (benchmark::State& state, bool timeTheRelease)
    {
        Show show;
        show.window->openTab ((int) state.range (0));
        const auto [slice, start] = show.firstSliceInReach();

        if (slice == nullptr)
        {
            state.SkipWithError ("no slice shows where a press reaches it");
            return;
        }

        const auto placedBefore = slice->getTransform().transform;
        double paintSeconds = 0;
        int step = 0;

        for (auto _ : state)
        {
            show.window->settle();

            // Presses far apart in time: two close together make a double click.
            if (timeTheRelease || step == 0)
            {
                show.eventTime += 1000;
                show.mouse (start, true);
            }

            auto to = start + juce::Point<float> ((float) (4 + 4 * (step++ % 2)), 0.0f);
            auto begin = Clock::now();

            if (timeTheRelease)
            {
                show.mouse (to, true);
                begin = Clock::now();
                show.mouse (to, false);
            }
            else
            {
                show.mouse (to, true);
            }

            paintSeconds += timed ([&] { show.window->paintNow(); });
            state.SetIterationTime (secondsSince (begin));
            show.controller->flushPendingSave (false);
        }

        // How far the last step took the slice on the stage: a drag that
        // moved nothing would time nothing.
        state.counters["movedX"] = slice->getTransform().transform.getTranslationX() - placedBefore.getTranslationX();
        show.mouse (start, false);
        show.controller->flushPendingSave (false);
        state.counters["paint_ms"] = paintSeconds / (double) state.iterations() * 1000.0;
    }

    // Clicks by turns on two slices on the stage, or on two rows of the
    // Stage list: each a press and a release, timed until painted.
    void select (benchmark::State& state, bool inList)
    {
        Show show;
        show.window->openTab (inList ? (int) stageTab : (int) state.range (0));

        juce::Array<juce::Point<float>> targets;

        if (inList)
        {
            auto& rows = show.window->content.getSideBar().getStageList().getSliceRows();

            for (int i = 0; i < 2 && i < rows.size(); ++i)
                targets.add (show.window->getLocalPoint (rows[i], rows[i]->getLocalBounds().getCentre().toFloat()));
        }
        else
        {
            targets.add (show.firstSliceInReach().second);

            for (auto* screen : show.controller->getScreens())
                for (auto* slice : screen->slices)
                    if (auto* item = show.window->content.getStage()->findItem (slice->getUid()); item != nullptr && targets.size() < 2)
                    {
                        auto centre = show.window->getLocalPoint (item, item->getLocalBounds().getCentre().toFloat());

                        if (show.window->getComponentAt (centre.toInt()) == item && centre != targets.getFirst())
                            targets.add (centre);
                    }
        }

        if (targets.size() < 2)
        {
            state.SkipWithError ("no two places to click");
            return;
        }

        double paintSeconds = 0;
        int click = 0;

        for (auto _ : state)
        {
            show.window->settle();
            auto at = targets[click++ % 2];
            show.eventTime += 1000;
            auto begin = Clock::now();
            show.mouse (at, true);
            show.mouse (at, false);
            paintSeconds += timed ([&] { show.window->paintNow(); });
            state.SetIterationTime (secondsSince (begin));
            show.controller->flushPendingSave (false);
        }

        state.counters["selected"] = (double) show.controller->getSelectedIds().size();
        state.counters["paint_ms"] = paintSeconds / (double) state.iterations() * 1000.0;
    }

    void selectOnStage (benchmark::State& state)   { select (state, false); }
    void selectInList (benchmark::State& state)    { select (state, true); }

    // F on a selected slice; the focal is removed again before the next turn.
    void addFocal (benchmark::State& state)
    {
        Show show;
        show.window->openTab ((int) state.range (0));
        auto sliceId = show.controller->getScreens()[0]->slices[0]->getUid();
        double paintSeconds = 0;

        for (auto _ : state)
        {
            show.controller->setSelection ({ sliceId }, true, true);
            show.window->paintNow();
            show.window->settle();

            auto begin = Clock::now();
            show.controller->addFocal();
            paintSeconds += timed ([&] { show.window->paintNow(); });
            state.SetIterationTime (secondsSince (begin));

            show.controller->removeSelectedFocals();
            show.window->paintNow();
            show.controller->flushPendingSave (false);
        }

        state.counters["paint_ms"] = paintSeconds / (double) state.iterations() * 1000.0;
    }

    void dragStep (benchmark::State& state)      { drag (state, false); }
    void dragRelease (benchmark::State& state)   { drag (state, true); }

    // A rename and its undo, then its redo, by turns: an undo or a redo
    // rebuilds the whole model, as does a changed Arena setup.
    void undoRedo (benchmark::State& state)
    {
        editBenchmark (state, [undone = false] (Show& s) mutable
        {
            if (! undone)
                s.renameLook();

            undone ? s.controller->redo() : s.controller->undo();
            undone = ! undone;
        });
    }

    // A one-slice move undone, then redone, by turns.
    void undoMove (benchmark::State& state)
    {
        editBenchmark (state, [undone = false] (Show& s) mutable
        {
            if (! undone)
                s.moveSlice();

            undone ? s.controller->redo() : s.controller->undo();
            undone = ! undone;
        });
    }

    // Ten of each, or KORV_BENCH_ITERATIONS (more, to profile one of them).
    int iterations()
    {
        return juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KORV_BENCH_ITERATIONS", "10").getIntValue());
    }

    void nextLook (benchmark::State& state)   { editBenchmark (state, [] (Show& s) { s.controller->nextLook(); }); }
    void lookName (benchmark::State& state)   { editBenchmark (state, [] (Show& s) { s.renameLook(); }); }
    void move (benchmark::State& state)       { editBenchmark (state, [] (Show& s) { s.moveSlice(); }); }

    BENCHMARK (lookName)->Name ("LookName")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (move)->Name ("Move")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (dragStep)->Name ("DragStep")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (dragRelease)->Name ("DragRelease")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (undoRedo)->Name ("UndoRedo")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (undoMove)->Name ("UndoMove")->Arg (noTab)->Arg (stageTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (selectOnStage)->Name ("SelectOnStage")->Arg (noTab)->Arg (stageTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (selectInList)->Name ("SelectInList")->Arg (stageTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (nextLook)->Name ("NextLook")->Arg (noTab)->Arg (stageTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (addFocal)->Name ("AddFocal")->Arg (noTab)->Arg (stageTab)
        ->Iterations (iterations())->UseManualTime()->Unit (benchmark::kMillisecond);
}

int main (int argc, char** argv)
{
    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();
    auto result = benchMain::runWithGui (argc, argv, [] {});
    home.deleteRecursively();
    return result;
}
