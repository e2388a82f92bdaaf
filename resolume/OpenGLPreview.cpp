#include "resolume/OpenGLPreview.h"

#include "BinaryData.h"

OpenGLPreview::OpenGLPreview()
    : renderer (std::make_unique<PreviewRenderer>()),
      closeButton (BinaryData::times_circle_svg, (size_t) BinaryData::times_circle_svgSize)
{
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    setInterceptsMouseClicks (false, true);

    // Before the component shows, while no context exists yet.
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);

    // Drawing without pause would keep a core busy for an unchanged picture
    // (software OpenGL has no vertical sync to slow it down).
    openGLContext.setContinuousRepainting (false);
}

void OpenGLPreview::onDisplayFrame()
{
    if (renderer->needsNewFrame())
        openGLContext.triggerRepaint();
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
    openGLContext.triggerRepaint();
}

void OpenGLPreview::setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& guide, int width, int height)
{
    renderer->setMeshes (sliceMesh, guide, width, height);
    openGLContext.triggerRepaint();
}
