// Opens the preview of a sample stage through the controller, as the program
// does, for a while: ShowStagePreview [SECONDS] [GUIDE_PICTURE]
// Start PublishTestPattern first to feed it a composition.
#include "app/KorvController.h"
#include "resolume/HiddenResizableWindow.h"

namespace
{
    // Builds a slice whose input outline is the given rectangle turned by orientation radians
    // about its own centre. For slice 12, that centre is (1400, 265). The output shape starts as a
    // copy of that turned outline.
    ArenaSliceRecord slice (juce::int64 id, juce::Rectangle<float> input, float orientation)
    {
        ArenaSliceRecord record;
        record.uniqueId = id;
        record.name = "Slice " + juce::String (id);
        record.inputRect.addRectangle (input);
        record.inputRect.applyTransform (juce::AffineTransform::rotation (orientation, input.getCentreX(), input.getCentreY()));
        record.inputOrientation = orientation;
        record.outputShape = record.inputRect;
        return record;
    }
}

int main (int argc, char** argv)
{
    auto seconds = argc > 1 ? juce::String (argv[1]).getDoubleValue() : 5.0;
    juce::ScopedJuceInitialiser_GUI gui;

    KorvController controller (KorvController::StartupJobs::skip);
    controller.setStageSize (1920, 1080);

    ArenaScreen screen;
    screen.uniqueId = 1;
    screen.name = "Screen 1";
    // Four slices with different sizes and with orientations of 0, 0.3 and -0.5 rad, so the
    // preview shows both turned and upright slices.
    screen.slices.add (slice (11, { 0, 0, 960, 540 }, 0.0f));
    screen.slices.add (slice (12, { 1000, 40, 800, 450 }, 0.3f));
    screen.slices.add (slice (13, { 100, 600, 700, 400 }, 0.0f));
    screen.slices.add (slice (14, { 1200, 640, 400, 300 }, -0.5f));
    controller.setScreens ({ screen });

    if (argc > 2)
        controller.setGuideImage (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    // When the preview callback fires while the controller is no longer windowed, the dispatch
    // loop stops so the tool ends early; otherwise it runs for SECONDS.
    controller.previewCallback = [&controller]
    {
        if (! controller.windowed)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    // Opens the preview through the window switch, as the program does, before the loop starts.
    controller.setSwitch (PreviewController::windowSwitch, true);

    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000));
    // Closes the preview while the controller is still alive.
    controller.closePreview();
    return 0;
}
