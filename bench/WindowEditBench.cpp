// One edit on the show-sized stage as the user makes it: through the real
// controller with the main window's real content listening, so that every
// panel's answer to the edit is counted. 2048 slices (64 screens of 32) and
// 16 Looks of 16 focals, in a 1920 x 1080 window.
//
// - "LookName/<tab>": the current Look renamed, as its name field does it;
// - "Move/<tab>": the first slice moved by a pixel, a gesture step and its
//   end, as a drag on the stage does it;
// - "UndoRedo/<tab>": a rename and its undo, then the redo, by turns; both
//   reload the model and every panel rebuilds from it;
// each with no side bar panel open (0), the Stage list open (1) or the Looks
// list open (2). The time is the message thread's, from the edit until the
// window has painted it; the counter "paint_ms" is the painting alone. The
// message loop runs between edits (untimed), as it would between a user's
// edits. The autosave that follows costs what `ShowStageEditBench` measures.
//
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

        std::unique_ptr<KorvController> controller;
        std::unique_ptr<Window> window;
        int moves = 0;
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

    void lookName (benchmark::State& state)   { editBenchmark (state, [] (Show& s) { s.renameLook(); }); }
    void move (benchmark::State& state)       { editBenchmark (state, [] (Show& s) { s.moveSlice(); }); }

    BENCHMARK (lookName)->Name ("LookName")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (move)->Name ("Move")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (undoRedo)->Name ("UndoRedo")->Arg (noTab)->Arg (stageTab)->Arg (looksTab)
        ->Iterations (10)->UseManualTime()->Unit (benchmark::kMillisecond);
}

int main (int argc, char** argv)
{
    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();
    auto result = benchMain::runWithGui (argc, argv, [] {});
    home.deleteRecursively();
    return result;
}
