#include "ui/panels/InspectorComponent.h"

#include "app/Palette.h"

InspectorComponent::InspectorComponent()
{
    setSize (width, 110);
}

int InspectorComponent::getLookPanelHeight() const
{
    if (controller == nullptr)
        return 110;

    auto* look = controller->getCurrentLook();
    auto canChoosePreset = ! controller->getPresets().isEmpty() && (look == nullptr || ! look->hasPreset());
    return canChoosePreset ? 140 : 110;
}

void InspectorComponent::toolsChanged()
{
    if (controller != nullptr)
        setVisible (controller->isInspectorVisible());
}

void InspectorComponent::modelChanged()
{
    resized();
    repaint();
}

void InspectorComponent::resized()
{
    auto wanted = getLookPanelHeight();

    if (getHeight() != wanted)
        setBounds (getX(), getY(), getWidth(), wanted);
}

void InspectorComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::surfaces[1]);
    g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat(), 5.0f);

    if (controller == nullptr)
        return;

    if (auto* look = controller->getCurrentLook())
    {
        g.setColour (Palette::white);
        g.setFont (juce::FontOptions (20.0f, juce::Font::bold));
        g.drawFittedText (look->getName(), getLocalBounds().reduced (20, 10).removeFromTop (40),
                          juce::Justification::centredLeft, 1);
    }
}
