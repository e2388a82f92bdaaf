#include "resolume/OpenGLPreview.h"

namespace
{
    // A solid circle with a cross cut out of it, in a 1 x 1 box.
    juce::Path makeCircledCross()
    {
        juce::Path circle;
        circle.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);

        juce::Path cross;
        cross.addLineSegment ({ 0.32f, 0.32f, 0.68f, 0.68f }, 0.12f);
        cross.addLineSegment ({ 0.68f, 0.32f, 0.32f, 0.68f }, 0.12f);

        circle.setUsingNonZeroWinding (false);
        circle.addPath (cross);
        return circle;
    }
}

OpenGLPreview::OpenGLPreview()
    : renderer (std::make_unique<PreviewRenderer>()),
      closeButton ("close", juce::Colours::white.withAlpha (0.6f), juce::Colours::white, juce::Colours::lightgrey)
{
    closeButton.setShape (makeCircledCross(), false, true, false);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    setInterceptsMouseClicks (false, true);

    // Before the component shows, while no context exists yet.
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
}

OpenGLPreview::~OpenGLPreview()
{
    shutdownOpenGL();
}

juce::Rectangle<int> OpenGLPreview::closeButtonBounds (int width, int height)
{
    auto k = juce::jmin (width, 30);
    auto buttonHeight = height < 30 ? juce::jmax (0, height - 10) : 20;
    return { width - k + 5, 5, juce::jmax (0, k - 10), buttonHeight };
}

void OpenGLPreview::paint (juce::Graphics& g)
{
    if (getWidth() <= 1)
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OpenGLPreview::resized()
{
    closeButton.setBounds (closeButtonBounds (getWidth(), getHeight()));
}

void OpenGLPreview::initialise()
{
    renderer->initialise();
}

void OpenGLPreview::shutdown()
{
    renderer->shutdown();
}

void OpenGLPreview::render()
{
    renderer->render();
}

void OpenGLPreview::setOutputEnabled (int output, bool enabled)
{
    renderer->setOutputEnabled (output, enabled);
}

void OpenGLPreview::setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& guide, int width, int height)
{
    renderer->setMeshes (sliceMesh, guide, width, height);
}
