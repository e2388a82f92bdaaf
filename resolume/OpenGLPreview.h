#pragma once

#include "ui/toolkit/SvgButton.h"

#include "resolume/PreviewRenderer.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

// The component that owns the preview's OpenGL context and its renderer. It
// lives either in its own window or as an invisible 1 x 1 child of the side
// bar, which keeps the context (and so the Spout and NDI outputs) running.
//
// The context paints no components, which would cost a full-window blended
// layer every frame: the close button takes the clicks as a child component
// and its picture is drawn by the renderer over the window's frame.
class OpenGLPreview : public juce::OpenGLAppComponent,
                     private juce::Button::Listener,
                     private juce::ComponentListener
{
public:
    OpenGLPreview();
    ~OpenGLPreview() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void initialise() override;
    void shutdown() override;
    void render() override;

    // output: 0 Spout, 1 window, 2 NDI.
    void setOutputEnabled (int output, bool enabled);
    void setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& guide, int width, int height);

    // The framework's X11 context registers with the window its component is
    // in when it starts, and unregisters from the window its component is in
    // when it ends. Ended after the preview left a window, it would leave
    // that window a native child and a repaint listener pointing to freed
    // memory. Whoever moves the preview to another window therefore ends the
    // context before the move and starts it again after it; the renderer is
    // shut down and initialised again on the way.
    void detachContext();
    void attachContext();

    // The resizer in the corner of the window the preview fills: the
    // context covers it, so the renderer draws its picture at its place, as
    // it draws the close button's. Null while the preview is in no window.
    void setWindowCornerResizer (juce::Component* resizer);

    PreviewRenderer& getRenderer() noexcept            { return *renderer; }
    juce::Button& getCloseButton() noexcept            { return closeButton; }

    std::function<void()> onClose;

    static juce::Rectangle<int> closeButtonBounds (int width, int height);

private:
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void lookAndFeelChanged() override;

    // Hand the controls' pictures, as they look now, to the renderer.
    void updateControlPictures();
    void updateCloseButtonPicture();
    void updateControlPicture (int overlay, juce::Component* control);

    void onDisplayFrame();

    std::unique_ptr<PreviewRenderer> renderer;
    SvgButton closeButton;
    juce::Component::SafePointer<juce::Component> cornerResizer;

    // The context draws only when asked: at most once per frame of the
    // display the preview is on, and only when the picture may have changed.
    juce::VBlankAttachment frameClock { this, [this] { onDisplayFrame(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLPreview)
};
