/*
 * Builds on the side-bar heading look, keeping its bold italic labels and its shared text-drawing
 * helper, and replaces only how button text is sized and placed.
 */
#pragma once

#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"

// Panel buttons with centred bold italic text.
class CenteredItalicButtonLookAndFeel : public BoldItalicLabelLookAndFeel
{
public:
    CenteredItalicButtonLookAndFeel() = default;
    ~CenteredItalicButtonLookAndFeel() override = default;

    // Takes no account of the button's width.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenteredItalicButtonLookAndFeel)
};
