#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A text field holding a float that accepts typed arithmetic ("1920/2") and
// shows its value rounded to two decimals. Changes made by the user, typed or
// stepped, are reported through onValueChange; setValue reports nothing.
class NumberEditor : public juce::TextEditor
{
public:
    // A container whose number fields take the Tab key in the order listed
    // here (the order in which they were first laid out) rather than in the
    // framework's order by position. Fields that are gone drop out by themselves.
    class Traverser
    {
    public:
        std::vector<juce::Component::SafePointer<NumberEditor>> editors;

        // Adds the field unless it is listed already.
        void addEditor (NumberEditor& editor);

    protected:
        ~Traverser() = default;
    };

    NumberEditor();
    ~NumberEditor() override;

    std::function<void()> onValueChange;

    float getValue() const noexcept   { return value; }
    void setValue (float newValue);

    // Evaluates the text in the field; a text that does not evaluate to a
    // finite number leaves the value as it is and shows it again.
    void evaluate();

    // Shows the value rounded to two decimals.
    void updateText();

    void increment();
    void decrement();

    // True when the text differs from what the program last put into the field.
    bool isTextEditedByUser() const;

    // The value as the field shows it: rounded to two decimals, or in full
    // while the field has the focus; at most six significant digits.
    static juce::String roundedText (float value);
    static juce::String fullText (float value);

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    void returnPressed() override;
    void escapePressed() override;

private:
    // Ends the entry when the user presses anywhere else in the window, also
    // where the press leaves the keyboard focus here (a panel's background).
    struct PressElsewhere : juce::MouseListener
    {
        explicit PressElsewhere (NumberEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent& e) override;
        NumberEditor& editor;
    };

    // Keeps what the user types whole in the field, as a shown value is.
    struct TypedTextFitter : juce::TextEditor::Listener
    {
        explicit TypedTextFitter (NumberEditor& e) : editor (e) {}
        void textEditorTextChanged (juce::TextEditor&) override   { editor.fitText(); }
        NumberEditor& editor;
    };

    void showText (const juce::String& text);
    void fitText();
    void giveUpFocus();
    void step (float amount);
    void moveFocusAlongTraverser (bool forwards);

    float value = 0.0f;
    juce::String textSetByProgram;
    bool tabbingBackwards = false;
    PressElsewhere pressElsewhere { *this };
    TypedTextFitter typedTextFitter { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberEditor)
};
