#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

// The main window's content: it lays out the stage, tool bar, side bar and
// inspector and follows the controller.
class MainComponent final : public juce::Component,
                            public KorvController::Listener
{
public:
    explicit MainComponent (KorvController& controller);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;

private:
    VelmorLookAndFeel lookAndFeel;
    KorvController& korv;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
