#pragma once

#include "ui/toolkit/VelmorLookAndFeel.h"

// Side-bar and panel headings: bold italic labels, and buttons whose text sits
// at the left in one colour whatever the button's state.
class BoldItalicLabelLookAndFeel : public VelmorLookAndFeel
{
public:
    BoldItalicLabelLookAndFeel() = default;
    ~BoldItalicLabelLookAndFeel() override = default;

    // Bold, half the button's height up to 24, and smaller where the text
    // would not fit whole between the indents.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label& label) override;

    // Space kept free at each end of a button's text.
    static constexpr int textIndent = 10;

protected:
    void drawButtonTextIn (juce::Graphics& g, juce::TextButton& button,
                           juce::Justification justification, juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoldItalicLabelLookAndFeel)
};
