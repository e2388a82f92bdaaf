/*
 * Button text is bold italic at half the button's height and centred, without the parent's
 * shrinking to fit.
 */
#include "ui/toolkit/CenteredItalicButtonLookAndFeel.h"

juce::Font CenteredItalicButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::FontOptions ((float) buttonHeight * 0.5f, juce::Font::bold | juce::Font::italic);
}

void CenteredItalicButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Nothing is darkened when disabled: the colour stays textColourOnId in every state.
    drawButtonTextIn (g, button, juce::Justification::centred,
                      button.findColour (juce::TextButton::textColourOnId));
}
