// The side bar's lists on a show-sized stage: 2048 slices (64 screens of 32)
// and 16 Looks of 16 focals, each focal covering about 40 slices, through
// the real controller and the real side bar in a 1920 x 1080 window.
//
// - "SideBarStart/0" and "/1": what the side bar costs the program's start:
//   the side bar registered with the controller (which registers its
//   panels) and the first Look selected, which broadcasts modelChanged; no
//   tab is open. With the stage alone (the first start's one empty Look),
//   and with the show's Looks.
// - "OpenTabAfterModelChanged/<tab>": a tab clicked until the window has
//   painted the open panel, after a modelChanged broadcast while it was
//   closed (as after an edit, an undo or a changed setup file);
//   "OpenTabAgain/<tab>" the same with no change since it was last open.
//   Closing it again is not timed. The "File" tab opens a small fixed panel:
//   the reference for what opening any panel costs.
// - "ModelChangedWithTabOpen/<tab>" and "ModelChangedWithTabsClosed": a
//   modelChanged broadcast (as after an undo or a changed setup file) with
//   that list open and painted, and with no panel open.
// - "OpenLooksTabFirstTime": the Looks tab opened for the first time in a
//   window whose side bar has just registered, until it has painted.
// - "OpenLooksTabAfterEdit/<edit>": the Looks tab opened after an edit made
//   while it was closed: 0 the current Look renamed, 1 a slice moved across
//   focals and back by turns (their coverage changes), 2 a rename undone and
//   redone by turns (the model reloaded).
// - "EditWithLooksTab/<edit>/<open>": with the Looks tab open and painted
//   (1), or every tab closed for the reference (0), 0 the next Look made
//   current, 1 the previous one, 2 a focal's coverage toggle turned off and
//   on by turns, 3 an undo and a redo by turns; until the window has painted
//   the change.
//
// A frame at 60 Hz is 16.7 ms. Needs an X display, e.g.
//   tests/run-on-private-display build-rel/bench/SideBarListsBench

#include "app/KorvController.h"
#include "platform/SystemFolders.h"
#include "ui/panels/SideBarComponent.h"

// Xvfb has no window manager: this creates the atoms JUCE's windows need.
#include "tests/platform/XvfbWindowAtoms.cpp"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include "BenchSetups.h"
#include "GuiBenchmarkMain.h"
#include "PrivateHome.h"
#include "ShowLooks.h"
#include "Timing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    using benchTiming::timed;

    // The controller of a first start with the show-sized stage, and with
    // the show's Looks or only the first start's empty Look.
    std::unique_ptr<KorvController> makeShowController (bool withLooks)
    {
        platform::getUserDocumentsFolder().getChildFile ("Korvantis").deleteRecursively();
        auto setup = platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        setup.replaceWithText (benchSetups::makeSetup (64, 32));

        auto korv = std::make_unique<KorvController> (KorvController::StartupJobs::skip);

        if (withLooks)
        {
            showLooks::addTo (*korv);
            korv->updateFocalCoverage();
        }

        korv->selectFirstLook();
        return korv;
    }

    std::unique_ptr<KorvController> controller;

    KorvController& showController()
    {
        if (controller == nullptr)
            controller = makeShowController (true);

        return *controller;
    }

    // A main-window-sized window holding the side bar where the main
    // component puts it.
    struct Window : juce::Component
    {
        Window()
        {
            X11ErrorTolerance::install();
            setBounds (0, 0, 1920, 1080);
            setOpaque (true);
            addToDesktop (0);
            setVisible (true);
            addAndMakeVisible (sideBar);
            sideBar.setBounds (0, 50, 120, 1030);
        }

        ~Window() override   { removeFromDesktop(); }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::black); }

        void paintNow()
        {
            if (auto* peer = getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        // The window system's answer to the last paint arrives through the
        // message loop: until it has, the framework holds the next paint
        // back, and the X server, busy with the picture, answers nothing.
        void settle()
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        void setTab (int tab, bool open)
        {
            sideBar.getTab (tab)->setToggleState (open, juce::sendNotificationSync);
            paintNow();
        }

        SideBarComponent sideBar;
    };

    // The window's side bar registered with the show controller, as at a
    // start; its panels leave the controller with it.
    struct RegisteredWindow : Window
    {
        RegisteredWindow()
        {
            showController().addListener (&sideBar);
            showController().selectFirstLook();
            paintNow();
        }
    };

    void sideBarStart (benchmark::State& state)
    {
        // The stage alone, as at a first start, comes first: its controller
        // has the program folder to itself and is gone before the show's.
        auto stageOnly = state.range (0) == 0 ? makeShowController (false) : nullptr;
        auto& korv = stageOnly != nullptr ? *stageOnly : showController();
        state.SetLabel (stageOnly != nullptr ? "stage only" : "stage and Looks");

        for (auto _ : state)
        {
            Window window;
            window.paintNow();

            state.SetIterationTime (timed ([&]
            {
                korv.addListener (&window.sideBar);
                korv.selectFirstLook();
                window.paintNow();
            }));
        }
    }
    BENCHMARK (sideBarStart)->Name ("SideBarStart")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10)
        ->Arg (0)->Arg (1);

    // Each time after a modelChanged broadcast while the tab was closed (as
    // after an edit or an undo), or again without any change in between.
    void openTab (benchmark::State& state, bool afterModelChanged)
    {
        const auto tab = (int) state.range (0);
        RegisteredWindow window;
        window.setTab (tab, true);
        window.setTab (tab, false);

        for (auto _ : state)
        {
            if (afterModelChanged)
                showController().broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });

            state.SetIterationTime (timed ([&] { window.setTab (tab, true); }));
            window.setTab (tab, false);
        }

        state.SetLabel (window.sideBar.getTab (tab)->getButtonText().toStdString());
    }
    BENCHMARK_CAPTURE (openTab, AfterModelChanged, true)->Name ("OpenTabAfterModelChanged")->UseManualTime()
        ->Unit (benchmark::kMillisecond)->Iterations (10)
        ->Arg (SideBarComponent::fileTab)->Arg (SideBarComponent::stageTab)->Arg (SideBarComponent::looksTab);
    BENCHMARK_CAPTURE (openTab, Again, false)->Name ("OpenTabAgain")->UseManualTime()
        ->Unit (benchmark::kMillisecond)->Iterations (10)
        ->Arg (SideBarComponent::fileTab)->Arg (SideBarComponent::stageTab)->Arg (SideBarComponent::looksTab);

    void modelChanged (benchmark::State& state)
    {
        const auto tab = (int) state.range (0);
        RegisteredWindow window;

        if (tab >= 0)
        {
            window.setTab (tab, true);
            state.SetLabel (window.sideBar.getTab (tab)->getButtonText().toStdString());
        }

        for (auto _ : state)
        {
            state.SetIterationTime (timed ([&]
            {
                showController().broadcast ([] (KorvController::Listener& l) { l.modelChanged(); });
                window.paintNow();
            }));
        }
    }
    // The counter "paint_ms" is the painting's share.
    void openLooksTabFirstTime (benchmark::State& state)
    {
        double paintSeconds = 0;

        for (auto _ : state)
        {
            RegisteredWindow window;
            window.settle();
            const auto building = timed ([&]
            {
                window.sideBar.getTab (SideBarComponent::looksTab)->setToggleState (true, juce::sendNotificationSync);
            });
            const auto painting = timed ([&] { window.paintNow(); });
            paintSeconds += painting;
            state.SetIterationTime (building + painting);
        }

        state.counters["paint_ms"] = paintSeconds / (double) state.iterations() * 1000.0;
    }
    BENCHMARK (openLooksTabFirstTime)->Name ("OpenLooksTabFirstTime")->UseManualTime()->Unit (benchmark::kMillisecond)
        ->Iterations (10);

    // Edits on the show controller, each as the program makes it.
    struct ShowEdits
    {
        void renameLook()
        {
            auto& korv = showController();
            auto* look = korv.getCurrentLook();
            look->setName (look->getName() == "Intro" ? "Outro" : "Intro");
            korv.lookNameChanged();
        }

        // The first slice far across the focals above it and back by turns:
        // the coverage of several focals changes each time.
        void moveSlice()
        {
            auto& korv = showController();
            auto* slice = korv.getScreens()[0]->slices[0];
            auto placement = slice->getTransform();
            placement.transform = placement.transform.translated ((moves++ % 2) == 0 ? 400.0f : -400.0f, 0.0f);
            slice->setTransform (placement);
            korv.stageItemsMoving();
            korv.finishMoveStageItems();
        }

        // A rename undone, then redone, by turns: both reload the model.
        void undoOrRedo()
        {
            auto& korv = showController();

            if (! undone)
                renameLook();

            undone ? korv.redo() : korv.undo();
            undone = ! undone;
        }

        // The current Look's first focal stops and starts using its first
        // covered slice, by turns, as its coverage toggle does.
        void toggleCoverage()
        {
            auto& korv = showController();
            auto* focal = korv.getCurrentLook()->getFocals().getFirst();
            const auto sliceId = focal->coveredIds.getFirst();

            if (focal->excludedIds.contains (sliceId))
                focal->excludedIds.removeAllInstancesOf (sliceId);
            else
                focal->excludedIds.add (sliceId);

            korv.changeFocalCoverage ({ focal }, true);
        }

        int moves = 0;
        bool undone = false;
    };

    void openLooksTabAfterEdit (benchmark::State& state)
    {
        const auto edit = (int) state.range (0);
        RegisteredWindow window;
        ShowEdits edits;
        window.setTab (SideBarComponent::looksTab, true);
        window.setTab (SideBarComponent::looksTab, false);

        for (auto _ : state)
        {
            if (edit == 0)
                edits.renameLook();
            else if (edit == 1)
                edits.moveSlice();
            else
                edits.undoOrRedo();

            window.settle();
            state.SetIterationTime (timed ([&] { window.setTab (SideBarComponent::looksTab, true); }));
            window.setTab (SideBarComponent::looksTab, false);
            showController().flushPendingSave (false);
        }

        state.SetLabel (edit == 0 ? "rename" : edit == 1 ? "move" : "undo or redo");
    }
    BENCHMARK (openLooksTabAfterEdit)->Name ("OpenLooksTabAfterEdit")->UseManualTime()->Unit (benchmark::kMillisecond)
        ->Iterations (10)->Arg (0)->Arg (1)->Arg (2);

    void editWithLooksTab (benchmark::State& state)
    {
        const auto edit = (int) state.range (0);
        const auto looksOpen = state.range (1) != 0;
        RegisteredWindow window;
        ShowEdits edits;
        window.setTab (SideBarComponent::looksTab, looksOpen);
        auto& korv = showController();

        for (auto _ : state)
        {
            window.settle();
            state.SetIterationTime (timed ([&]
            {
                if (edit == 0)
                    korv.nextLook();
                else if (edit == 1)
                    korv.previousLook();
                else if (edit == 2)
                    edits.toggleCoverage();
                else
                    edits.undoOrRedo();

                window.paintNow();
            }));

            korv.flushPendingSave (false);
        }

        // The next benchmarks start from the first Look, as the others do.
        korv.selectFirstLook();
        state.SetLabel (juce::String (edit == 0 ? "next Look" : edit == 1 ? "previous Look" : edit == 2 ? "coverage toggle" : "undo or redo")
                            .toStdString() + (looksOpen ? ", Looks open" : ", all closed"));
    }
    BENCHMARK (editWithLooksTab)->Name ("EditWithLooksTab")->UseManualTime()->Unit (benchmark::kMillisecond)
        ->Iterations (10)->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 0 } });

    BENCHMARK (modelChanged)->Name ("ModelChangedWithTabOpen")->UseManualTime()->Unit (benchmark::kMillisecond)
        ->Iterations (10)->Arg (SideBarComponent::stageTab)->Arg (SideBarComponent::looksTab);
    BENCHMARK (modelChanged)->Name ("ModelChangedWithTabsClosed")->UseManualTime()->Unit (benchmark::kMillisecond)
        ->Iterations (10)->Arg (-1);
}

int main (int argc, char** argv)
{
    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();
    auto result = benchMain::runWithGui (argc, argv, [] { controller.reset(); });
    home.deleteRecursively();
    return result;
}
