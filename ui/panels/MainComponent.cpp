#include "ui/panels/MainComponent.h"
#include "app/Palette.h"
#include "ui/toolkit/DialogComponent.h"

MainComponent::MainComponent (KorvController& controller)
    : korv (controller)
{
    lookAndFeel.setColour (DialogComponent::backgroundColourId, juce::Colour (0xff280040));
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setOpaque (true);
    setSize (1280, 800);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setSize (display->userArea.getWidth(), display->userArea.getHeight());

    korv.addListener (this);
    korv.selectFirstLook();
    korv.broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });
}

MainComponent::~MainComponent()
{
    // The preview may live inside one of our children: it goes first.
    korv.closePreview();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}
