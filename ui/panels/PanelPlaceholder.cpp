#include "ui/panels/PanelPlaceholder.h"

#include "app/Palette.h"

PanelPlaceholder::PanelPlaceholder (const juce::String& title, int width, int height)
    : naturalHeight (height)
{
    setName (title);
    setSize (width, height);
}

void PanelPlaceholder::setMaximumHeight (int maximum)
{
    // For example, a natural height of 200 with a maximum of 150 gives 150, a maximum of 300 gives
    // 200, and a negative maximum gives 0.
    setSize (getWidth(), juce::jlimit (0, naturalHeight, maximum));
}

void PanelPlaceholder::paint (juce::Graphics& g)
{
    g.fillAll (Palette::surface2);
    g.setColour (Palette::accentLight);
    g.setFont (juce::FontOptions (14.0f, juce::Font::italic));
    g.drawFittedText (getName(), getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, 1);
}
