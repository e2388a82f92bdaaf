#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"

juce::Font BoldItalicLabelLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    juce::Font font (juce::FontOptions (juce::jmin ((float) buttonHeight * 0.5f, 24.0f), juce::Font::bold));

    // The sizes were chosen for narrower fonts than some systems have: a text
    // that would not fit its button whole is set smaller rather than cut.
    const auto room = (float) (button.getWidth() - 2 * textIndent);
    const auto text = button.getButtonText();

    if (room <= 0.0f)
        return font;

    // Widths grow nearly in proportion to the height; a few steps settle it.
    for (int step = 0; step < 8; ++step)
    {
        const auto width = juce::GlyphArrangement::getStringWidth (font, text);

        if (width <= room)
            break;

        font = font.withHeight (font.getHeight() * room / width * 0.99f);
    }

    return font;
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
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (textIndent, 0),
                      justification, 1, 1.0f);
}
