#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KorvController;
class OpenGLPreview;
class HiddenResizableWindow;

// Owns the live preview and decides where it lives: in its own window, or as
// an invisible 1 x 1 child of the side bar that keeps the OpenGL context (and
// with it the Spout and NDI outputs) running. It hands the preview the
// meshes of the stage, the guide picture and the output size.
class PreviewController
{
public:
    PreviewController();
    virtual ~PreviewController();

    enum Switch { spoutSwitch = 0, windowSwitch = 1, ndiSwitch = 2 };

    // Any other index reads as off and sets nothing.
    bool getSwitch (int index) const;
    void setSwitch (int index, bool on);

    // Brings the preview in line with the switches and the model; ends with previewCallback.
    void updatePreview();

    // Where the preview lives while it has no window of its own (the side bar).
    void setEmbedParent (juce::Component* parent)       { embedParent = parent; }

    // Deletes the preview window and component, leaving the switches alone.
    void closePreview();

    OpenGLPreview* getPreview() const noexcept                  { return preview.get(); }
    HiddenResizableWindow* getPreviewWindow() const noexcept    { return previewWindow.get(); }

    static constexpr int defaultWindowWidth = 640, defaultWindowHeight = 360;

    std::function<void()> previewCallback;
    KorvController* owner = nullptr;
    juce::Rectangle<int> savedWindowBounds;
    bool spout = false;
    bool ndi = false;
    bool windowed = false;

private:
    void createPreview();
    void embedPreview();
    void openWindow();
    void closeWindow();
    void handOverModel();

    std::unique_ptr<HiddenResizableWindow> previewWindow;
    std::unique_ptr<OpenGLPreview> preview;
    // The side bar can go before the preview does (the preview-only mode has none).
    juce::Component::SafePointer<juce::Component> embedParent;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewController)
};
