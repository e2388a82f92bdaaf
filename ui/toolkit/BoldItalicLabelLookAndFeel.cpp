#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"

juce::Font BoldItalicLabelLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::FontOptions (juce::jmin ((float) buttonHeight * 0.5f, 24.0f), juce::Font::bold);
}

void BoldItalicLabelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (juce::TextButton::textColourOnId);

    if (! button.isEnabled())
        colour = colour.darker (0.75f);

    drawButtonTextIn (g, button, juce::Justification::centredLeft, colour);
}

juce::Font BoldItalicLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::FontOptions ((float) label.getHeight() * 0.5f, juce::Font::bold | juce::Font::italic);
}

void BoldItalicLabelLookAndFeel::drawButtonTextIn (juce::Graphics& g, juce::TextButton& button,
                                                   juce::Justification justification, juce::Colour colour)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (10, 0),
                      justification, 1, 1.0f);
}
