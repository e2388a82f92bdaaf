#pragma once

#include "app/KorvController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The side bar's "Preview" panel: three toggles for the preview's outputs,
// its own window, Spout and NDI. They follow the preview's switches and set them.
class PreviewMenuComponent : public juce::Component,
                             public juce::Button::Listener,
                             public KorvController::Listener
{
public:
    PreviewMenuComponent();
    ~PreviewMenuComponent() override = default;

    enum ButtonIndex { windowedButton = 0, spoutButton, ndiButton };

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void previewSettingsChanged() override;

    juce::TextButton* getButton (int index) const   { return buttons[index]; }

    // The preview's switch that the button at this index stands for, -1 for none.
    static int switchForButton (int buttonIndex);

    static constexpr int width = 135, height = 150, rowHeight = 50;

private:
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewMenuComponent)
};
