// Renders the stage canvas with a sample stage to a PNG file for a visual check:
//   StageSnapshot [--empty] <output.png> [seconds to stay open for a screen grab]
// Two screens with several slices (one of them masked) and a focal over part
// of them with one covered slice excluded, the focal selected; with --empty,
// the empty stage and its animation.
#include "tests/ui/stage/StageTestSupport.h"

#include <iostream>

namespace
{
    void buildSampleStage (KorvController& controller)
    {
        using namespace StageTest;

        controller.setScreens ({
            screenRecord (1, "Wall", { sliceRecord (11, "Left panel", { 0, 0, 900, 520 }),
                                       sliceRecord (12, "Right panel", { 1000, 0, 920, 520 }),
                                       maskedSliceRecord (13, "Hexagon", { 560, 560, 800, 500 }) }),
            screenRecord (2, "Floor", { sliceRecord (21, "Riser A", { 0, 600, 480, 200 }, 0.2f),
                                        sliceRecord (22, "Riser B", { 1440, 600, 480, 200 }, -0.2f) })
        });

        // The floor's risers hang lower than Arena has them.
        for (auto* screen : controller.getScreens())
        {
            if (screen->getId() != 2)
                continue;

            for (auto* slice : screen->slices)
            {
                auto placement = slice->getTransform();
                placement.transform = placement.transform.translated (0.0f, 420.0f);
                slice->setTransform (placement);
            }
        }

        // Stage pixels to canvas units for a 1920 x 1080 stage.
        juce::Point<float> toCanvas ((float) StageComponent::canvasCentre - 960.0f,
                                     (float) StageComponent::canvasCentre - 540.0f);
        auto* focal = addFocal (controller, juce::Rectangle<float> (300.0f, 60.0f, 1300.0f, 700.0f) + toCanvas, 0.12f);
        focal->flip = 1;
        focal->cover = 1;
    }

    void excludeOneAndSelect (KorvController& controller)
    {
        auto* focal = controller.getCurrentLook()->getFocals().getFirst();

        if (focal == nullptr)
            return;

        controller.updateFocalCoverage();

        if (! focal->coveredIds.isEmpty())
            focal->excludedIds.add (focal->coveredIds.getLast());

        controller.setSelection ({ focal->getUid() }, true, true);
        controller.changeFocalCoverage ({ focal }, false);
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    auto empty = args.contains ("--empty");
    args.removeString ("--empty");

    if (args.isEmpty())
    {
        std::cerr << "usage: StageSnapshot [--empty] <output.png> [seconds]\n";
        return 2;
    }

    auto seconds = args.size() > 1 ? args[1].getDoubleValue() : 0.0;
    juce::ScopedJuceInitialiser_GUI gui;

    {
        KorvController controller (KorvController::StartupJobs::skip);
        controller.selectFirstLook();
        controller.setStageSize (1920, 1080);

        if (! empty)
            buildSampleStage (controller);

        StageTest::StageWindow window ({ 40, 40, 1600, 900 });
        StageTest::MainStandIn main (window.zoomport);
        controller.addListener (&main);
        main.wire();
        window.show();

        controller.addListener (window.canvas);
        excludeOneAndSelect (controller);
        window.zoomToFit();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        auto image = window.createComponentSnapshot (window.getLocalBounds());
        juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat().writeImageToStream (image, stream);
        std::cout << output.getFullPathName() << "\n";

        if (seconds > 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000));

        controller.removeListener (window.canvas);
        controller.removeListener (&main);
    }

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
