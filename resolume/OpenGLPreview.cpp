/*
 * Hosts the preview's OpenGL context and hands its initialise, render and shutdown calls, mesh
 * changes and output switches to the owned PreviewRenderer. Repaints are triggered only by a mesh
 * or output change or, once per display frame, when the renderer says it needs a new frame. The
 * close button and corner resizer stay real components for the mouse, but their pictures are
 * snapshotted and passed to the renderer as overlays placed in fractions of the preview's size.
 * These pictures are refreshed on any change of state, alpha, place, visibility or look.
 */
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
    // An alpha change alters the overlay's opacity, so the picture is handed over again.
    closeButton.onAlphaChanged = [this] (float) { updateCloseButtonPicture(); };
    closeButton.addListener (this);
    closeButton.addComponentListener (this);
    addAndMakeVisible (closeButton);

    setInterceptsMouseClicks (false, true);

    // Before the component shows, while no context exists yet.
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
    openGLContext.setComponentPaintingEnabled (false);

    // Slices are drawn without depth testing: a depth buffer would only be
    // cleared every frame for nothing.
    openGLContext.setPixelFormat (juce::OpenGLPixelFormat (8, 8, 0, 0));

    // Drawing without pause would keep a core busy for an unchanged picture
    // (software OpenGL has no vertical sync to slow it down).
    openGLContext.setContinuousRepainting (false);
}

void OpenGLPreview::onDisplayFrame()
{
    // The renderer's requested image is made on this thread first; a repaint follows only if a new
    // frame is needed.
    renderer->makeRequestedMessageImage();

    if (renderer->needsNewFrame())
        openGLContext.triggerRepaint();
}

OpenGLPreview::~OpenGLPreview()
{
    setWindowCornerResizer (nullptr);
    shutdownOpenGL();
    closeButton.removeComponentListener (this);
    closeButton.removeListener (this);
}

void OpenGLPreview::detachContext()
{
    openGLContext.detach();
}

void OpenGLPreview::attachContext()
{
    // Attaching to the component it already follows changes nothing.
    openGLContext.attachTo (*this);
}

juce::Rectangle<int> OpenGLPreview::closeButtonBounds (int width, int height)
{
    // For 200 x 100 the button is 20 x 20 at (175, 5); for 20 x 20 it shrinks to 10 x 10 at (5,
    // 5).
    auto k = juce::jmin (width, 30);
    auto buttonHeight = height < 30 ? juce::jmax (0, height - 10) : 20;
    return { width - k + 5, 5, juce::jmax (0, k - 10), buttonHeight };
}

void OpenGLPreview::paint (juce::Graphics& g)
{
    // Only a preview at most one pixel wide, as the hidden side-bar host, fills the background
    // here.
    if (getWidth() <= 1)
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OpenGLPreview::resized()
{
    closeButton.setBounds (closeButtonBounds (getWidth(), getHeight()));

    // Their places in fractions of the window move with the window's size.
    updateControlPictures();
}

void OpenGLPreview::setWindowCornerResizer (juce::Component* resizer)
{
    // Setting the same resizer again returns early, so it is never listened to twice.
    if (cornerResizer == resizer)
        return;

    if (cornerResizer != nullptr)
        cornerResizer->removeComponentListener (this);

    cornerResizer = resizer;

    if (cornerResizer != nullptr)
        cornerResizer->addComponentListener (this);

    updateControlPicture (PreviewRenderer::cornerResizerOverlay, cornerResizer);
}

void OpenGLPreview::buttonStateChanged (juce::Button*)
{
    updateCloseButtonPicture();
}

void OpenGLPreview::componentMovedOrResized (juce::Component&, bool, bool)
{
    updateControlPictures();
}

void OpenGLPreview::componentVisibilityChanged (juce::Component&)
{
    updateControlPictures();
}

void OpenGLPreview::componentBeingDeleted (juce::Component& component)
{
    if (&component == cornerResizer.getComponent())
        setWindowCornerResizer (nullptr);
}

void OpenGLPreview::lookAndFeelChanged()
{
    updateControlPictures();
}

void OpenGLPreview::updateControlPictures()
{
    updateCloseButtonPicture();
    updateControlPicture (PreviewRenderer::cornerResizerOverlay, cornerResizer);
}

void OpenGLPreview::updateCloseButtonPicture()
{
    updateControlPicture (PreviewRenderer::closeButtonOverlay, &closeButton);
}

void OpenGLPreview::updateControlPicture (int overlay, juce::Component* control)
{
    auto area = control != nullptr ? getLocalArea (control, control->getLocalBounds()).toFloat() : juce::Rectangle<float>();

    // A missing, hidden or empty control, or a preview without size, which would divide by zero
    // below, clears the overlay.
    if (control == nullptr || ! control->isVisible() || area.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
    {
        renderer->setWindowOverlay (overlay, {}, {}, 0.0f);
        return;
    }

    auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    auto picture = control->createComponentSnapshot (control->getLocalBounds(), true, scale);
    auto width = (float) getWidth(), height = (float) getHeight();
    // A 20 x 20 button at (175, 5) in a 200 x 100 preview becomes (0.875, 0.05, 0.1, 0.2).
    renderer->setWindowOverlay (overlay, picture, { area.getX() / width, area.getY() / height, area.getWidth() / width, area.getHeight() / height },
                                control->getAlpha());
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
    // Continuous repainting is off, so each change asks for a repaint itself.
    openGLContext.triggerRepaint();
}

void OpenGLPreview::setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& guide, int width, int height)
{
    renderer->setMeshes (sliceMesh, guide, width, height);
    openGLContext.triggerRepaint();
}
