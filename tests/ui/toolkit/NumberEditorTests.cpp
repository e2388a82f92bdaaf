/*
 * These tests check NumberComponent, a NumberEditor text field with minus and plus buttons,
 * together with ArithmeticEvaluator. Typed arithmetic is evaluated on Return, Tab or loss of
 * focus. onValueChange fires only when the result is a new finite value; a refused text brings
 * back the value in effect. Unfocused, the field shows the value rounded to two decimals, and
 * focused it shows the full value. A parent that is a NumberEditor::Traverser sets the Tab order
 * by the order in which its fields were first laid out.
 */
#include "tests/ui/toolkit/DrawnText.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/ArithmeticEvaluator.h"
#include "ui/toolkit/NumberComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ToolkitTest;

namespace
{
    // A container giving its number fields their Tab order.
    struct Fields : juce::Component, NumberEditor::Traverser
    {
    };

    class NumberEditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (fields);
            // The container fills the window, so a press on its empty area lands on it and not on
            // a field.
            fields.setBounds (window.getLocalBounds());

            for (auto* component : { &field, &other })
                fields.addAndMakeVisible (component);

            field.setBounds (0, 0, 150, 30);
            other.setBounds (0, 40, 150, 30);
            // Only the first field's value changes are counted. The second field serves as a place
            // to move the focus to.
            field.editor->onValueChange = [this] { ++calls; };

            window.activate();
        }

        NumberEditor& editor()   { return *field.editor; }

        // Focuses the field (which selects its text), types over it and presses Return.
        void typeAndReturn (const juce::String& text)
        {
            juce::Component::unfocusAllComponents();
            editor().grabKeyboardFocus();

            // Focusing selects the whole text, so a single Backspace empties it and any typed text
            // replaces it.
            if (text.isEmpty())
                keyboard.pressBackspace();
            else
                keyboard.type (text);

            keyboard.pressReturn();
        }

        void leaveField()
        {
            other.editor->grabKeyboardFocus();
            // Focus changes can post messages, so they are handled before the test checks the
            // field.
            handleMessagesPostedSoFar();
        }

        Window window;
        Fields fields;
        NumberComponent field, other;
        Keyboard keyboard { window };
        Mouse mouse;
        int calls = 0;
    };
}

TEST_F (NumberEditorTest, TypedArithmeticChangesTheValueOnlyWhenItEvaluatesToANewFiniteNumber)
{
    struct Case
    {
        const char* typed;
        float before, after;
        int calls;
        const char* shown;
    };

    // In "14/2" the result 7 equals the current value, so nothing is reported and the typed text
    // stays. In "1a2" the letter cannot be typed, giving 12. In "2*pi" the letters are also
    // dropped, leaving "2*", which is refused, so the value stays 0. Zero division and the float
    // overflow of the long product are refused.
    const Case cases[] = {
        { "3*(4+1)", 0.0f, 15.0f, 1, "15" },
        { "14/2", 7.0f, 7.0f, 0, "14/2" },          // same value: the typed text stays
        { "2+", 4.0f, 4.0f, 0, "4" },               // refused: the value in effect shows again
        { "", 4.0f, 4.0f, 0, "4" },
        { "(1", 4.0f, 4.0f, 0, "4" },
        { "1.2.3", 4.0f, 4.0f, 0, "4" },
        { "0/0", 4.0f, 4.0f, 0, "4" },
        { "1/0", 4.0f, 4.0f, 0, "4" },
        { "99999999*99999999*99999999*99999999*99999999", 4.0f, 4.0f, 0, "4" },
        { "1--1", 0.0f, 2.0f, 1, "2" },
        { "-(-3*-6)", 0.0f, -18.0f, 1, "-18" },
        { "2(3)", 0.0f, 6.0f, 1, "6" },
        { ".5", 0.0f, 0.5f, 1, "0.5" },
        { "10/4", 0.0f, 2.5f, 1, "2.5" },
        { "1a2", 0.0f, 12.0f, 1, "12" },             // letters cannot be typed
        { "2*pi", 0.0f, 0.0f, 0, "0" },              // so the constants are out of reach
    };

    for (const auto& c : cases)
    {
        // Another field evaluates first: a failed text must not pick up its result.
        other.editor->setText ("5", false);
        other.editor->evaluate();
        ASSERT_EQ (other.editor->getValue(), 5.0f);

        editor().setValue (c.before);
        calls = 0;
        typeAndReturn (c.typed);

        EXPECT_EQ (editor().getValue(), c.after) << c.typed;
        EXPECT_EQ (calls, c.calls) << c.typed;

        EXPECT_EQ (editor().getText(), juce::String (c.shown)) << c.typed;

        // The other field is reset so the next case starts from the same state.
        other.editor->setValue (0.0f);
    }
}

TEST_F (NumberEditorTest, ReturnAgainAndLeavingAfterAnEvaluationChangeNothing)
{
    typeAndReturn ("3*(4+1)");
    // A second Return and leaving the field find nothing new to evaluate, so the count stays at 1.
    keyboard.pressReturn();
    leaveField();
    EXPECT_EQ (editor().getValue(), 15.0f);
    EXPECT_EQ (calls, 1);

    // The shown text is rounded; the value keeps its precision when the field is left.
    typeAndReturn ("10/3");
    EXPECT_EQ (editor().getText(), "3.33");
    leaveField();
    // The value remains exactly 10/3 in float. The shown "3.33" is not read back when the field is
    // left.
    EXPECT_EQ (editor().getValue(), 10.0f / 3.0f);
    EXPECT_EQ (calls, 2);
}

TEST_F (NumberEditorTest, FocusingAndLeavingAFieldWithoutEditingNeverChangesIt)
{
    // Each value's rounded text differs from the value itself, such as 0.005 shown as "0.01". So
    // any reading back of the shown text would change the value.
    for (const auto value : { 1234.567f, 0.005f, 3.33333f, -0.004f, 1234567.0f })
    {
        editor().setValue (value);
        calls = 0;

        editor().grabKeyboardFocus();
        keyboard.pressReturn();
        leaveField();

        editor().grabKeyboardFocus();
        keyboard.type ("99");
        // Escape drops the typed "99", and leaving afterwards must not evaluate it.
        keyboard.pressEscape();
        leaveField();

        EXPECT_EQ (editor().getValue(), value);
        EXPECT_EQ (calls, 0) << value;
    }
}

TEST_F (NumberEditorTest, AnEditedTextIsEvaluatedWhenTheFieldLosesTheFocus)
{
    editor().setValue (1.0f);
    editor().grabKeyboardFocus();
    keyboard.type ("2*4");
    // Typing alone does not evaluate the text.
    EXPECT_EQ (calls, 0);

    leaveField();
    EXPECT_EQ (editor().getValue(), 8.0f);
    EXPECT_EQ (editor().getText(), "8");
    EXPECT_EQ (calls, 1);
}

TEST_F (NumberEditorTest, ARefusedTextLeftBehindShowsTheValueInEffect)
{
    struct Way { const char* how; std::function<void()> leave; };

    // A press on the background keeps the framework's focus in the field: it
    // is the panel's own child.
    const Way ways[] = {
        { "another field takes the keys", [this] { leaveField(); } },
        { "a press on the panel's background", [this] { mouse.clickAt (fields, { 100.0f, 150.0f }); } },
    };

    for (const auto& way : ways)
    {
        for (const auto* typed : { "0/0", "2+", "(" })
        {
            SCOPED_TRACE (juce::String (typed) + ", then " + way.how);
            // 12.345 is shown rounded as "12.35" once the focus has gone.
            editor().setValue (12.345f);
            calls = 0;
            editor().grabKeyboardFocus();
            keyboard.type (typed);
            way.leave();
            handleMessagesPostedSoFar();

            // Either way of leaving must take the focus out of the editor, which triggers the
            // evaluation.
            EXPECT_FALSE (editor().hasKeyboardFocus (true));
            EXPECT_EQ (editor().getValue(), 12.345f);
            EXPECT_EQ (editor().getText(), juce::String ("12.35"));
            EXPECT_EQ (calls, 0);
        }
    }

    // A good entry ends the same way.
    editor().grabKeyboardFocus();
    keyboard.type ("2*4");
    mouse.clickAt (fields, { 100.0f, 150.0f });
    // A click on the background evaluates a good text the same way leaving the field does.
    EXPECT_EQ (editor().getValue(), 8.0f);
    EXPECT_EQ (editor().getText(), "8");
    EXPECT_EQ (calls, 1);
}

TEST_F (NumberEditorTest, EscapeDropsTheTypedTextAndKeepsTheFocus)
{
    editor().setValue (12.345f);
    editor().grabKeyboardFocus();
    keyboard.type ("7+");
    keyboard.pressEscape();

    // Escape brings back the shown text and reports nothing, but keeps the focus so the user can
    // type again.
    EXPECT_EQ (editor().getText(), "12.35");
    EXPECT_TRUE (editor().hasKeyboardFocus (false));
    EXPECT_EQ (calls, 0);
}

TEST_F (NumberEditorTest, ShowsTwoDecimalsAndTheFullValueWhileFocused)
{
    struct Case
    {
        float value;
        const char* shown;
        const char* focused;
    };

    // Rounded in float: in double 0.005 and 1.005 would round down.
    const Case cases[] = {
        { 2.0f, "2", "2" },
        { 0.005f, "0.01", "0.005" },
        { 1.005f, "1.01", "1.005" },
        { 12.345f, "12.35", "12.345" },
        { -12.345f, "-12.35", "-12.345" },
        { 1234.567f, "1234.57", "1234.57" },
        { 1234567.0f, "1.23457e+06", "1.23457e+06" },
        { -0.004f, "0", "-0.004" },
        { 3.0e38f, "3e+38", "3e+38" },               // too large to scale by 100 in float
    };

    // Each value is checked three times: unfocused, then focused, then unfocused again after
    // leaving, so focusing must not change what is shown later.
    for (const auto& c : cases)
    {
        editor().setValue (c.value);
        EXPECT_EQ (editor().getText(), juce::String (c.shown)) << c.value;

        editor().grabKeyboardFocus();
        EXPECT_EQ (editor().getText(), juce::String (c.focused)) << c.value;
        leaveField();
        EXPECT_EQ (editor().getText(), juce::String (c.shown)) << c.value;
    }
}

TEST_F (NumberEditorTest, TheShownValueReadsWholeInANarrowField)
{
    // As wide as a field of the inspector's points.
    field.setBounds (0, 0, 115, 30);

    for (const auto value : { 2.0f, -1234567.5f, 99999.99f, -46340.25f, 3.0e38f })
    {
        editor().setValue (value);
        // drawsWhole checks that the whole text fits in the 115-pixel field as drawn, both when
        // rounded and when focused.
        EXPECT_TRUE (drawsWhole (editor(), editor().getText())) << value;

        editor().grabKeyboardFocus();
        EXPECT_TRUE (drawsWhole (editor(), editor().getText())) << value;
        leaveField();
    }

    // A value that fits is shown at the field's own size.
    editor().setValue (2.0f);
    // A text that fits is drawn at the field's normal font height of 14.
    EXPECT_FLOAT_EQ (drawnFontHeight (editor()), 14.0f);

    // What the user types reads whole as well, while it is typed.
    editor().grabKeyboardFocus();
    keyboard.type ("-1234567.5");
    handleMessagesPostedSoFar();
    EXPECT_TRUE (drawsWhole (editor(), "-1234567.5"));

    // A long expression is not set smaller than a readable size: it scrolls.
    keyboard.type ("+100+200+300+400+500+600");
    handleMessagesPostedSoFar();
    // The font shrinks no further than 9, and the text is kept in full, not cut.
    EXPECT_GE (drawnFontHeight (editor()), 9.0f);
    EXPECT_EQ (editor().getText(), juce::String ("-1234567.5+100+200+300+400+500+600"));
}

TEST_F (NumberEditorTest, ALargeShownNumberEvaluatesToItselfWhenEdited)
{
    editor().setValue (1234567.0f);
    editor().grabKeyboardFocus();
    // The focused text here is "1.23457e+06", which reads back as 1234570. Appending "+1" gives
    // 1234571.
    editor().moveCaretToEnd();
    keyboard.type ("+1");
    keyboard.pressReturn();

    EXPECT_EQ (editor().getValue(), 1234571.0f);
    EXPECT_EQ (calls, 1);
}

TEST_F (NumberEditorTest, StepButtonsAddOneAndReportEveryClickWithoutTakingTheFocus)
{
    editor().setValue (2.5f);
    editor().grabKeyboardFocus();

    mouse.click (field.getPlusButton());
    // One press of plus adds 1: 2.5 becomes 3.5, with one change reported.
    EXPECT_EQ (editor().getValue(), 3.5f);
    EXPECT_EQ (editor().getText(), "3.5");
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (editor().hasKeyboardFocus (false));

    mouse.click (field.getPlusButton());
    mouse.click (field.getMinusButton());
    mouse.click (field.getMinusButton());
    mouse.click (field.getMinusButton());
    // Then plus once and minus three times: 3.5+1-3=1.5. Each of the five presses was reported,
    // and the editor kept the focus throughout.
    EXPECT_EQ (editor().getValue(), 1.5f);
    EXPECT_EQ (calls, 5);
    EXPECT_TRUE (editor().hasKeyboardFocus (false));
}

TEST_F (NumberEditorTest, LaysOutTheEditorLeftOfMinusAndPlus)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> editorBounds, minus, plus;
    };

    // At 150 wide, plus and minus each take 18 at the right, leaving 114 for the editor. At 30
    // wide, plus keeps its 18 and minus gets the remaining 12. At 10 wide, plus takes all 10. The
    // buttons start at y 3 and are 8 shorter than the field, which is 0 at height 4. The editor is
    // placed at y -1 with the full height.
    const Case cases[] = {
        { 150, 30, { 0, -1, 114, 30 }, { 114, 3, 18, 22 }, { 132, 3, 18, 22 } },
        { 30, 30, { 0, -1, 0, 30 }, { 0, 3, 12, 22 }, { 12, 3, 18, 22 } },
        { 10, 4, { 0, -1, 0, 4 }, { 0, 3, 0, 0 }, { 0, 3, 10, 0 } },
    };

    for (const auto& c : cases)
    {
        field.setSize (c.width, c.height);
        EXPECT_EQ (editor().getBounds(), c.editorBounds) << c.width;
        EXPECT_EQ (field.getMinusButton().getBounds(), c.minus) << c.width;
        EXPECT_EQ (field.getPlusButton().getBounds(), c.plus) << c.width;
    }
}

TEST_F (NumberEditorTest, TheTextIsCappedInLength)
{
    editor().grabKeyboardFocus();
    // The 160 typed characters stop at the evaluator's maximum length.
    keyboard.type (juce::String::repeatedString ("1+", 80));
    EXPECT_EQ (editor().getText().length(), ArithmeticEvaluator::maxTextLength);
}

//==============================================================================
namespace
{
    class NumberTabOrderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (fields);
            fields.setBounds (window.getLocalBounds());

            // The numbers array owns the fields, so removing one from it deletes that field.
            for (int i = 0; i < 4; ++i)
                fields.addAndMakeVisible (numbers.add (new NumberComponent()));

            // Laid out in an order other than their places, top to bottom: the
            // Tab order is the order of the first layout.
            for (const auto i : { 2, 0, 3, 1 })
                numbers[i]->setBounds (0, i * 35, 150, 30);

            window.activate();
        }

        NumberEditor& editor (int i)   { return *numbers[i]->editor; }

        int focusedField()
        {
            for (int i = 0; i < numbers.size(); ++i)
                if (editor (i).hasKeyboardFocus (false))
                    return i;

            return -1;
        }

        Window window;
        Fields fields;
        juce::OwnedArray<NumberComponent> numbers;
        Keyboard keyboard { window };
    };
}

TEST_F (NumberTabOrderTest, TabFollowsTheLayoutOrderSkipsHiddenFieldsAndWraps)
{
    // All four fields registered with the container's traverser.
    ASSERT_EQ (fields.editors.size(), 4u);

    editor (2).grabKeyboardFocus();
    std::vector<int> visited;

    for (int i = 0; i < 5; ++i)
    {
        keyboard.pressTab();
        visited.push_back (focusedField());
    }

    // The fields were laid out in the order 2, 0, 3, 1, so Tab from field 2 goes 0, 3, 1 and then
    // wraps to 2 and 0.
    EXPECT_EQ (visited, (std::vector<int> { 0, 3, 1, 2, 0 }));

    numbers[3]->setVisible (false);
    numbers[2]->setVisible (false);
    // With fields 2 and 3 hidden, only 0 and 1 remain, so Tab from 1 wraps to 0.
    editor (1).grabKeyboardFocus();
    keyboard.pressTab();
    EXPECT_EQ (focusedField(), 0) << "from the last showing field to the first showing one";
    keyboard.pressTab();
    EXPECT_EQ (focusedField(), 1);
}

TEST_F (NumberTabOrderTest, ShiftTabGoesBackwards)
{
    editor (2).grabKeyboardFocus();
    std::vector<int> visited;

    for (int i = 0; i < 4; ++i)
    {
        keyboard.pressTab (true);
        visited.push_back (focusedField());
    }

    // Shift-Tab walks the layout order backwards from 2: 1, 3, 0, then wraps to 2.
    EXPECT_EQ (visited, (std::vector<int> { 1, 3, 0, 2 }));
}

TEST_F (NumberTabOrderTest, TabEvaluatesTheFieldItLeaves)
{
    int calls = 0;
    editor (2).onValueChange = [&calls] { ++calls; };
    editor (2).grabKeyboardFocus();
    keyboard.type ("6/4");
    keyboard.pressTab();

    // 6/4 gives 1.5, and the focus moves on to field 0, which follows field 2 in the layout order.
    EXPECT_EQ (editor (2).getValue(), 1.5f);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (focusedField(), 0);
}

TEST_F (NumberTabOrderTest, AFieldDeletedAfterItsLayoutDropsOutOfTheOrder)
{
    // Removing field 3 deletes it. Tab from 0 then skips to 1, where 3 would have come next.
    numbers.remove (3);
    editor (0).grabKeyboardFocus();
    keyboard.pressTab();
    EXPECT_EQ (focusedField(), 1);
}

//==============================================================================
TEST (ArithmeticEvaluator, RefusesWhatIsNotPlainArithmetic)
{
    // The refused texts include names, functions, assignment, comparisons, ^, %, statement
    // separators, two numbers side by side, 1e40 which is beyond float range, and division by
    // zero.
    const char* refused[] = {
        "pi", "2*pi", "epsilon", "infinity", "sin(1)", "x:=1", "var x:=1;x", "1<2", "1==1", "1 and 1",
        "if(1,2,3)", "while(1){}", "'a'", "2^3", "7%2", "1;2", "2 3", "1e40", "1/0", "0/0", "-1/0",
    };

    for (const auto* text : refused)
        EXPECT_FALSE (ArithmeticEvaluator::evaluate (text).has_value()) << text;

    // With 50 repeats the text is 101 characters and is refused. With 49 repeats it is 99
    // characters and sums to 50.
    EXPECT_FALSE (ArithmeticEvaluator::evaluate (juce::String::repeatedString ("1+", 50) + "1").has_value());
    EXPECT_EQ (ArithmeticEvaluator::evaluate (juce::String::repeatedString ("1+", 49) + "1"), 50.0f);
    // Exponent notation is accepted, so shown values like "1.23457e+06" can be read back.
    EXPECT_EQ (ArithmeticEvaluator::evaluate ("1.5e+06"), 1500000.0f);
    EXPECT_EQ (ArithmeticEvaluator::evaluate ("(1920-1280)/2"), 320.0f);
}
