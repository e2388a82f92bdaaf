#include "ui/toolkit/NumberEditor.h"

#include "app/Palette.h"
#include "ui/toolkit/ArithmeticEvaluator.h"

#include <cmath>
#include <cstdio>

namespace
{
    // The field's own text size; a text too wide to read whole at it is set
    // smaller, down to a size still easy to read. A typed text longer than
    // that scrolls, as in any text field.
    constexpr float fontHeight = 14.0f;
    constexpr float smallestFontHeight = 9.0f;

    juce::String generalNotation (float number)
    {
        // Adding zero turns a negative zero into zero: a field never shows "-0".
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) (number + 0.0f));
        return text;
    }
}

void NumberEditor::Traverser::addEditor (NumberEditor& editor)
{
    for (auto& listed : editors)
        if (listed.getComponent() == &editor)
            return;

    editors.emplace_back (&editor);
}

NumberEditor::NumberEditor()
{
    setInputRestrictions (ArithmeticEvaluator::maxTextLength, ArithmeticEvaluator::typeableCharacters);
    setJustification (juce::Justification::centredRight);
    setFont (juce::FontOptions (fontHeight, juce::Font::bold));
    setColour (juce::TextEditor::highlightColourId, Palette::accentLight);
    setSelectAllWhenFocused (true);
    addListener (&typedTextFitter);
}

NumberEditor::~NumberEditor()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressElsewhere);
    removeListener (&typedTextFitter);
}

void NumberEditor::setValue (float newValue)
{
    value = newValue;
    updateText();
}

void NumberEditor::evaluate()
{
    const auto result = ArithmeticEvaluator::evaluate (getText());

    // A refused entry leaves the field showing the value in effect, as the
    // focus has it: the typed text would pass for a value taken.
    if (! result.has_value())
    {
        showText (hasKeyboardFocus (false) ? fullText (value) : roundedText (value));
        return;
    }

    if (*result == value)
        return;

    value = *result;

    // The owner may rebuild its panel, and this field with it, in the callback.
    juce::Component::SafePointer<NumberEditor> self (this);

    if (onValueChange)
        onValueChange();

    if (self != nullptr)
        updateText();
}

juce::String NumberEditor::roundedText (float number)
{
    // In float, as the field holds it: 0.005f times 100 rounds up to 0.5 there,
    // but stays below it in double.
    const auto scaled = number * 100.0f;

    // Numbers this large have no decimals to round, and scaling them could overflow.
    if (! std::isfinite (scaled))
        return generalNotation (number);

    return generalNotation (std::round (scaled) / 100.0f);
}

juce::String NumberEditor::fullText (float number)
{
    return generalNotation (number);
}

void NumberEditor::updateText()
{
    showText (roundedText (value));
}

void NumberEditor::showText (const juce::String& text)
{
    textSetByProgram = text;
    setText (text, false);
    fitText();
}

void NumberEditor::fitText()
{
    // The room the framework gives the text: inside the border, after the
    // indent and the caret's place at the right.
    constexpr int caretRoom = 2;
    const auto room = (float) (getWidth() - getBorder().getLeftAndRight() - getLeftIndent() - caretRoom);
    const auto text = getText();
    juce::Font font (juce::FontOptions (fontHeight, juce::Font::bold));

    // Widths grow nearly in proportion to the height; a few steps settle it.
    for (int step = 0; step < 8 && room > 0.0f; ++step)
    {
        const auto width = juce::GlyphArrangement::getStringWidth (font, text);

        if (width <= room || font.getHeight() <= smallestFontHeight)
            break;

        font = font.withHeight (juce::jmax (smallestFontHeight, font.getHeight() * room / width * 0.98f));
    }

    if (font != getFont())
        applyFontToAllText (font);
}

void NumberEditor::resized()
{
    juce::TextEditor::resized();
    fitText();
}

bool NumberEditor::isTextEditedByUser() const
{
    return getText() != textSetByProgram;
}

void NumberEditor::increment()   { step (1.0f); }
void NumberEditor::decrement()   { step (-1.0f); }

void NumberEditor::step (float amount)
{
    value += amount;
    updateText();

    if (onValueChange)
        onValueChange();
}

void NumberEditor::returnPressed()
{
    // The shown text is rounded: evaluating it unedited would round the value.
    if (isTextEditedByUser())
        evaluate();
}

void NumberEditor::escapePressed()
{
    updateText();
}

bool NumberEditor::keyPressed (const juce::KeyPress& key)
{
    // The framework moves the focus on a Tab this field leaves unused; the
    // direction is noted for the move along the container's order.
    if (key.isKeyCode (juce::KeyPress::tabKey))
        tabbingBackwards = key.getModifiers().isShiftDown();

    return juce::TextEditor::keyPressed (key);
}

void NumberEditor::focusGained (FocusChangeType cause)
{
    showText (fullText (value));
    juce::Desktop::getInstance().addGlobalMouseListener (&pressElsewhere);
    juce::TextEditor::focusGained (cause);
}

void NumberEditor::focusLost (FocusChangeType cause)
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressElsewhere);
    juce::TextEditor::focusLost (cause);
    juce::Component::SafePointer<NumberEditor> self (this);

    // Unedited, the field only shows its value rounded again: evaluating the
    // shown text would round the value itself.
    if (isTextEditedByUser())
        evaluate();
    else
        updateText();

    if (self == nullptr)
        return;

    if (cause == focusChangedByTabKey)
        moveFocusAlongTraverser (! tabbingBackwards);

    moveCaretToEnd();
}

void NumberEditor::PressElsewhere::mouseDown (const juce::MouseEvent& e)
{
    // The framework has handed the focus on by now. A press that kept it here
    // ends the entry, except in the field itself, on what is made to leave
    // the focus alone (the step buttons) and in other windows (a menu).
    auto* pressed = e.eventComponent;

    if (pressed == nullptr || ! editor.hasKeyboardFocus (true)
        || &editor == pressed || editor.isParentOf (pressed)
        || ! pressed->getMouseClickGrabsKeyboardFocus()
        || pressed->getTopLevelComponent() != editor.getTopLevelComponent())
        return;

    editor.giveUpFocus();
}

void NumberEditor::giveUpFocus()
{
    // To the window's content, which passes the keys on as a window does;
    // one that does not take the focus leaves the field without it all the same.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->getNumChildComponents() > 0)
        if (auto* content = top->getChildComponent (0); content->isShowing())
            content->grabKeyboardFocus();

    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

void NumberEditor::moveFocusAlongTraverser (bool forwards)
{
    auto* traverser = findParentComponentOfClass<Traverser>();

    if (traverser == nullptr || traverser->editors.empty())
        return;

    const auto& editors = traverser->editors;
    const auto count = (int) editors.size();
    int position = -1;

    for (int i = 0; i < count; ++i)
        if (editors[(size_t) i].getComponent() == this)
            position = i;

    // Each field at most once, this one last; a field not listed starts at the first.
    const auto start = position >= 0 ? position : (forwards ? count - 1 : 0);

    for (int offset = 1; offset <= count; ++offset)
    {
        const auto index = ((start + (forwards ? offset : -offset)) % count + count) % count;

        if (auto* candidate = editors[(size_t) index].getComponent(); candidate != nullptr && candidate->isShowing())
        {
            candidate->grabKeyboardFocus();
            return;
        }
    }
}
