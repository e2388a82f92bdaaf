#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KorvController;

// Owns the live preview and decides where it lives: in its own window, or as
// an invisible child of the side bar that keeps the outputs running.
class PreviewController
{
public:
    PreviewController() = default;
    virtual ~PreviewController() = default;

    enum Switch { spoutSwitch = 0, windowSwitch = 1, ndiSwitch = 2 };

    bool getSwitch (int index) const;
    void setSwitch (int index, bool on);

    void updatePreview();
    void setEmbedParent (juce::Component* parent)   { embedParent = parent; }
    void closePreview()                             {}

    std::function<void()> previewCallback;
    KorvController* owner = nullptr;
    juce::Component* embedParent = nullptr;
    juce::Rectangle<int> savedWindowBounds;
    bool spout = false;
    bool ndi = false;
    bool windowed = false;
};
