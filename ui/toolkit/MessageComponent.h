#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The word-wrapped message of a dialog; as tall as its text, so that the
// dialog's viewport scrolls a long message.
class MessageComponent : public juce::Component
{
public:
    MessageComponent() = default;
    ~MessageComponent() override = default;

    void setText (const juce::String& text);
    void layoutForWidth (int width);

    juce::String getText() const        { return attributedText.getText(); }

    void paint (juce::Graphics& g) override;

private:
    juce::TextLayout layout;
    juce::AttributedString attributedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageComponent)
};
