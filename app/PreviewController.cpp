#include "app/PreviewController.h"

#include "app/KorvController.h"
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"
#include "resolume/PreviewStageMeshes.h"

PreviewController::PreviewController() = default;

PreviewController::~PreviewController()
{
    closePreview();
}

bool PreviewController::getSwitch (int index) const
{
    switch (index)
    {
        case spoutSwitch:   return spout;
        case windowSwitch:  return windowed;
        case ndiSwitch:     return ndi;
        default:            return false;
    }
}

void PreviewController::setSwitch (int index, bool on)
{
    switch (index)
    {
        case spoutSwitch:   spout = on; break;
        case windowSwitch:  windowed = on; break;
        case ndiSwitch:     ndi = on; break;
        default:            return;
    }

    updatePreview();
}

void PreviewController::closePreview()
{
    closeWindow();
    preview.reset();
}

void PreviewController::updatePreview()
{
    if (! spout && ! windowed && ! ndi)
    {
        closePreview();
    }
    else
    {
        if (preview == nullptr)
            createPreview();

        if (windowed)
            openWindow();
        else
            embedPreview();

        handOverModel();
    }

    if (previewCallback)
        previewCallback();
}

void PreviewController::createPreview()
{
    preview = std::make_unique<OpenGLPreview>();

    // The click arrives inside the close button's own handler, and the update
    // may delete the button with the preview: it runs once the click is over.
    juce::Component::SafePointer<OpenGLPreview> safePreview (preview.get());
    preview->onClose = [this, safePreview]
    {
        juce::MessageManager::callAsync ([this, safePreview]
        {
            // The preview still existing means this controller does too.
            if (safePreview == nullptr)
                return;

            windowed = false;
            updatePreview();
        });
    };
}

void PreviewController::embedPreview()
{
    if (previewWindow != nullptr)
    {
        savedWindowBounds = previewWindow->getBounds();
        closeWindow();
    }

    if (embedParent != nullptr)
    {
        embedParent->addChildComponent (preview.get(), 0);
        preview->setBounds (0, 0, 1, 1);
        preview->setVisible (true);
    }

    // Ended while it left the window, if it was in one.
    preview->attachContext();
}

void PreviewController::openWindow()
{
    if (previewWindow != nullptr)
        return;

    // Its context must end while the preview is still in the side bar's window.
    preview->detachContext();

    if (auto* parent = preview->getParentComponent())
        parent->removeChildComponent (preview.get());

    previewWindow = std::make_unique<HiddenResizableWindow> ("Preview");
    previewWindow->setUsingNativeTitleBar (true);

    // Before the corner resizer is made: a later constrainer would make it anew.
    previewWindow->setConstrainer (&constrainer);
    previewWindow->setResizable (true, true);
    preview->setWindowCornerResizer (previewWindow->getCornerResizer());

    // Changing this on X11 makes the native window anew, which must happen
    // before the OpenGL context embeds its own window into it.
    previewWindow->setAlwaysOnTop (true);

    constrainer.setMinimumSize (100, 100);

    auto restore = savedWindowBounds.getWidth() >= 1 && savedWindowBounds.getHeight() >= 1;

    if (restore)
        preview->setSize (savedWindowBounds.getWidth(), savedWindowBounds.getHeight());
    else
        preview->setSize (defaultWindowWidth, defaultWindowHeight);

    preview->setVisible (true);
    previewWindow->setContentNonOwned (preview.get(), true);

    if (restore)
    {
        previewWindow->setTopLeftPosition (savedWindowBounds.getPosition());
    }
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        previewWindow->setCentrePosition (display->userArea.getCentre());
    }

    previewWindow->setVisible (true);
    preview->attachContext();
}

void PreviewController::closeWindow()
{
    if (previewWindow == nullptr)
        return;

    // The context ends while the preview is still in the window (see
    // OpenGLPreview::detachContext); whoever places the preview next starts it.
    if (preview != nullptr)
        preview->detachContext();

    // The window only shows the preview; it must not take it down with it.
    if (preview != nullptr)
        preview->setWindowCornerResizer (nullptr);

    previewWindow->clearContentComponent();
    previewWindow.reset();
}

void PreviewController::handOverModel()
{
    PreviewMeshes meshes;
    PreviewBackground guide;
    juce::Rectangle<float> area;

    if (owner != nullptr)
    {
        meshes = buildPreviewMeshes (*owner);
        area = owner->getVisibleSlicesBounds();

        if (auto* guideSlice = owner->getGuide())
        {
            guide.image = guideSlice->getImage();
            guide.opacity = owner->isHidden (guideSlice->getUid()) ? 0.0f : guideSlice->getOpacity();
            guide.mesh = std::move (meshes.background);
        }
    }

    // The size in whole pixels; the window's shape from the exact one.
    preview->setMeshes (meshes.slices, guide, (int) area.getWidth(), (int) area.getHeight());

    if (previewWindow != nullptr)
    {
        auto aspect = area.getHeight() > 0.0f ? (double) area.getWidth() / (double) area.getHeight() : 0.0;
        constrainer.setFixedAspectRatio (aspect > 0.0 ? aspect : 0.0);
        previewWindow->setConstrainer (&constrainer);
        constrainer.checkComponentBounds (previewWindow.get());
    }

    preview->setOutputEnabled (spoutSwitch, spout);
    preview->setOutputEnabled (windowSwitch, windowed);
    preview->setOutputEnabled (ndiSwitch, ndi);
}
