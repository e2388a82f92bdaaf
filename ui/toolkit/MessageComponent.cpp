#include "ui/toolkit/MessageComponent.h"

void MessageComponent::setText (const juce::String& text)
{
    attributedText.clear();
    attributedText.append (text, juce::FontOptions (24.0f));
}

void MessageComponent::layoutForWidth (int width)
{
    attributedText.setColour (findColour (juce::TextEditor::textColourId));
    attributedText.setJustification (juce::Justification::topLeft);
    attributedText.setWordWrap (juce::AttributedString::byWord);

    // A few pixels short of the full width, so wrapped text never touches the edge.
    layout.createLayout (attributedText, (float) (width - 5), 10000000.0f);
    setBounds (0, 0, width, (int) std::ceil (layout.getHeight()));
}

void MessageComponent::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}
