/*
 * Label text is bold, at half the label's height.
 */
#include "ui/toolkit/BoldLabelLookAndFeel.h"

juce::Font BoldLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::FontOptions ((float) label.getHeight() * 0.5f, juce::Font::bold);
}
