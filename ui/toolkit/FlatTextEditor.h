#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A one-line text field in a pill whose bold text shrinks to fit its width.
// A changed text is reported once, on Return or when the field loses the
// focus, and the keyboard focus then goes back to the window.
class FlatTextEditor : public juce::Component
{
public:
    FlatTextEditor (juce::Colour backgroundColour, juce::Colour textColour);
    ~FlatTextEditor() override = default;

    std::function<void (const juce::String&)> onTextCommitted;

    // Shows a text from the program; reports nothing.
    void setText (const juce::String& text);

    // Reports the shown text when it differs from the last one committed,
    // then gives the focus away.
    void commit();

    // Hands the keyboard focus, when it is in this field, to the window's content.
    void releaseFocus();

    // Picks the largest font step at which the text fits and places the editor.
    void fitText();

    juce::TextEditor& getEditor() noexcept           { return editor; }
    const juce::String& getLastCommittedText() const noexcept   { return lastCommittedText; }

    // The share of the component's height the font starts at, and the
    // smallest share it shrinks to.
    static constexpr float largestFontFactor = 0.666f;
    static constexpr float fontFactorStep = 0.9f;
    static constexpr float smallestFontFactor = 0.4f;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void restoreLastCommittedText();
    juce::Font fontFor (float factor) const;

    juce::TextEditor editor;
    juce::String lastCommittedText;
    juce::Colour backgroundColour, textColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatTextEditor)
};
