/*
 * Buttons get no filled background or outline; a button joined on its right gets only a short
 * white divider.
 */
#include "ui/toolkit/FlatButtonLookAndFeel.h"

FlatButtonLookAndFeel::FlatButtonLookAndFeel()
{
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
}

void FlatButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    if (! button.isConnectedOnRight())
        return;

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();

    g.setColour (juce::Colours::white);
    // The divider covers the middle quarter of the height: on a 40-pixel button it runs from 15 to
    // 25.
    g.drawLine (width, height * 0.375f, width, height * 0.625f, 1.0f);
}

juce::Font FlatButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::FontOptions (juce::jmin ((float) buttonHeight * 0.6f, 15.0f)).withStyle ("Bold");
}
