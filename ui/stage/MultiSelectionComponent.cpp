#include "ui/stage/MultiSelectionComponent.h"

#include "app/Palette.h"

MultiSelectionComponent::MultiSelectionComponent()
{
    // The canvas keeps the drag; the band only shows it.
    setInterceptsMouseClicks (false, false);
}

MultiSelectionComponent::~MultiSelectionComponent() = default;

void MultiSelectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::accentDark);
}
