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
