/*
 * Draws a rounded pill and centres a transparent inner text editor in it. Return and focus loss
 * commit the text, and Escape restores the last committed one; a field that still exists then
 * releases the focus to the window's content. fitText picks the font and places the editor
 * whenever the text or the size changes.
 */
#include "ui/toolkit/FlatTextEditor.h"

FlatTextEditor::FlatTextEditor (juce::Colour background, juce::Colour text)
    : backgroundColour (background), textColour (text)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::highlightColourId, textColour);
    editor.setColour (juce::CaretComponent::caretColourId, textColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFFF5F5F5));
    editor.setJustification (juce::Justification::centred);
    editor.setSelectAllWhenFocused (true);

    editor.onReturnKey = [this] { commit(); };
    // Clicking elsewhere commits the typed text rather than dropping it.
    editor.onFocusLost = [this] { commit(); };
    editor.onEscapeKey = [this] { restoreLastCommittedText(); };

    addAndMakeVisible (editor);
}

void FlatTextEditor::setText (const juce::String& text)
{
    // An unchanged text keeps its font and place; either way nothing is reported and the focus is
    // released.
    if (text != lastCommittedText)
    {
        editor.setText (text, false);
        lastCommittedText = text;
        fitText();
    }

    releaseFocus();
}

void FlatTextEditor::commit()
{
    const auto text = editor.getText();

    // Return commits and releases the focus; the focus loss that follows calls commit again, finds
    // the text unchanged and reports nothing more.
    if (text != lastCommittedText)
    {
        lastCommittedText = text;
        fitText();

        // The owner may delete this field in the callback.
        juce::Component::SafePointer<FlatTextEditor> self (this);

        if (onTextCommitted)
            onTextCommitted (text);

        if (self == nullptr)
            return;
    }

    releaseFocus();
}

void FlatTextEditor::restoreLastCommittedText()
{
    editor.setText (lastCommittedText, false);
    releaseFocus();
}

void FlatTextEditor::releaseFocus()
{
    // The caret goes to the start, so a text wider than the field shows its beginning.
    editor.moveCaretToTop (false);

    if (! hasKeyboardFocus (true))
        return;

    if (auto* top = getTopLevelComponent(); top != nullptr && top->getNumChildComponents() > 0)
        if (auto* content = top->getChildComponent (0); content->isShowing())
            content->grabKeyboardFocus();

    // A content that does not take the focus leaves it where it was: it
    // leaves this field all the same, so the window's keys work again.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

juce::Font FlatTextEditor::fontFor (float factor) const
{
    return juce::FontOptions (factor * (float) getHeight(), juce::Font::bold);
}

void FlatTextEditor::fitText()
{
    const auto text = editor.getText();
    auto factor = largestFontFactor;
    auto font = fontFor (factor);

    // Measured against the width and height the editor gets for that font,
    // so the font depends only on the text and the size of the field.
    const auto fits = [this, &text] (const juce::Font& f)
    {
        // The editor is 1.25 times the font height, and half of that comes off the width: a
        // 20-pixel font gives an editor of 25 and a limit 12 narrower.
        const auto editorHeight = juce::jmax (0, (int) (1.25f * f.getHeight()));
        const auto limit = getWidth() - editorHeight / 2;
        return juce::GlyphArrangement::getStringWidth (f, text) <= (float) limit;
    };

    // Factors run 0.666, 0.599, 0.539, 0.486, 0.437, 0.393; the loop stops there even if the text
    // still overflows.
    while (! fits (font) && factor > smallestFontFactor)
    {
        factor *= fontFactorStep;
        font = fontFor (factor);
    }

    editor.applyFontToAllText (font, true);

    const auto editorHeight = juce::jmax (0, (int) (1.25f * font.getHeight()));
    editor.setSize (getWidth(), editorHeight);
    editor.setCentrePosition (getLocalBounds().getCentre());
    // Raised from the centre by an eighth of the editor's height: 3 pixels for a 25-pixel editor.
    editor.setTopLeftPosition (editor.getX(), editor.getY() - editorHeight / 8);
}

void FlatTextEditor::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    // A radius of half the height makes both ends fully round.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() / 2.0f);
}

void FlatTextEditor::resized()
{
    fitText();
}
