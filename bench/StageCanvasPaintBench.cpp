// Painting the stage canvas of a show-sized stage (2048 slices, 64 screens of
// 32, a quarter of them with curved masks) fitted into a 1600 x 1000 view, as
// the main window paints it at start and on every pan and zoom, through the
// real controller, canvas and viewport, with the software renderer the
// window uses. The reference is filling the same view with one colour, the
// least any full repaint costs.
//
// The canvas asks the desktop for its monitors, so it needs an X display:
//   tests/run-on-private-display build-rel/bench/StageCanvasPaintBench

#include "app/KorvController.h"
#include "platform/SystemFolders.h"
#include "ui/stage/StageComponent.h"
#include "ui/stage/ZoomportComponent.h"

#include "BenchSetups.h"
#include "GuiBenchmarkMain.h"
#include "PrivateHome.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int viewWidth = 1600, viewHeight = 1000;

    struct ShowView
    {
        ShowView()
        {
            auto setup = platform::getUserDocumentsFolder().getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
            setup.getParentDirectory().createDirectory();
            setup.replaceWithText (benchSetups::makeSetup (64, 32));

            controller = std::make_unique<KorvController> (KorvController::StartupJobs::skip);
            controller->selectFirstLook();

            stage = new StageComponent();
            controller->addListener (stage);
            viewport.setContent (stage);
            viewport.setBounds (0, 0, viewWidth, viewHeight);

            // As the main window fits the stage at start.
            viewport.zoomToFit ((float) StageComponent::canvasSize / (float) stage->getItemsBounds().getWidth());
        }

        std::unique_ptr<KorvController> controller;
        ZoomportComponent viewport;
        StageComponent* stage = nullptr;
    };
}

static void BM_FillView (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (BM_FillView)->Unit (benchmark::kMillisecond);

static void BM_PaintShowStage (benchmark::State& state)
{
    ShowView view;
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.viewport.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (viewWidth / 2, viewHeight / 2));
    }

    state.counters["slices"] = (double) view.stage->getNumChildComponents();
}
BENCHMARK (BM_PaintShowStage)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The program folder, the preferences and the Arena setup stay private.
    auto home = benchHome::makePrivateHome();
    auto result = benchMain::runWithGui (argc, argv);
    home.deleteRecursively();
    return result;
}
