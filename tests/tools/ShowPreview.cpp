// Opens the preview window over a few sample slices and a guide for a while,
// so the picture can be looked at or captured: ShowPreview [SECONDS]
// Start PublishTestPattern first to feed it a composition.
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"
#include "resolume/PreviewMeshBuilder.h"

int main (int argc, char** argv)
{
    auto seconds = argc > 1 ? juce::String (argv[1]).getDoubleValue() : 5.0;
    juce::ScopedJuceInitialiser_GUI gui;

    // The stage is 1920 x 1080. The drawn area adds 80 px on each side, starting at (-80, -80)
    // with size 2080 x 1240, so slices placed past the stage edges still show.
    const float w = 1920, h = 1080;
    juce::Rectangle<float> area (-80, -80, w + 160, h + 160);
    PreviewMesh slices;

    // Each slice takes the part of the picture given by input and draws it as a rectangle of the
    // same size at placement. Its mesh is appended to the shared slice arrays.
    auto addSlice = [&] (juce::Rectangle<float> input, juce::AffineTransform placement)
    {
        juce::Path outline, inputOutline;
        outline.addRectangle (0, 0, input.getWidth(), input.getHeight());
        inputOutline.addRectangle (input);
        PreviewMeshBuilder::appendSliceMesh (outline, placement, inputOutline, area, w, h, slices.vertices, slices.indices);
    };

    // The four quarters of the stage: top-left unchanged, top-right rotated 0.2 rad about its own
    // centre (480, 270) and moved, bottom-left shifted, and bottom-right scaled to 60 %.
    addSlice ({ 0, 0, 960, 540 }, juce::AffineTransform::translation (0, 0));
    addSlice ({ 960, 0, 960, 540 }, juce::AffineTransform::rotation (0.2f, 480, 270).translated (1000, 40));
    addSlice ({ 0, 540, 960, 540 }, juce::AffineTransform::translation (100, 560));
    addSlice ({ 960, 540, 960, 540 }, juce::AffineTransform::scale (0.6f).translated (1200, 600));

    // The guide is a 64 x 36 gradient stretched over the whole stage at 30 % opacity, built the
    // same way a slice is.
    PreviewBackground guide;
    guide.image = juce::Image (juce::Image::ARGB, 64, 36, true);
    {
        juce::Graphics g (guide.image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkslateblue, 0, 0, juce::Colours::orange, 64, 36, false));
        g.fillAll();
    }
    guide.opacity = 0.3f;
    juce::Path stage;
    stage.addRectangle (0, 0, w, h);
    PreviewMeshBuilder::appendSliceMesh (stage, {}, PreviewMeshBuilder::wholePictureOutline (w, h), area, w, h,
                                         guide.mesh.vertices, guide.mesh.indices);

    OpenGLPreview preview;
    preview.setSize (640, 360);
    // Passes the area size as integers, 2080 x 1240.
    preview.setMeshes (slices, guide, (int) area.getWidth(), (int) area.getHeight());
    preview.setOutputEnabled (1, true);
    // Closing the window ends the dispatch loop early; otherwise the loop runs for SECONDS.
    preview.onClose = [] { juce::MessageManager::getInstance()->stopDispatchLoop(); };

    HiddenResizableWindow window ("Preview");
    window.setUsingNativeTitleBar (true);
    // The window does not own the preview. clearContentComponent at the end detaches the preview
    // before the locals are destroyed.
    window.setContentNonOwned (&preview, true);
    window.setResizable (true, true);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);

    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000));
    window.clearContentComponent();
    return 0;
}
