#pragma once

#include "app/KorvController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's right-hand column. It shows while the tool bar's info
// toggle is on and sizes itself to what it holds: for now the top panel's
// strip, 350 wide.
class InspectorComponent : public juce::Component,
                           public KorvController::Listener
{
public:
    InspectorComponent();
    ~InspectorComponent() override = default;

    void toolsChanged() override;
    void modelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The top panel's height: taller when the current Look could choose an input preset.
    int getLookPanelHeight() const;

    static constexpr int width = 350;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorComponent)
};
