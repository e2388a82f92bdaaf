/*
 * These tests check FlatTextEditor, a pill-shaped field that reports a changed text through
 * onTextCommitted when Return is pressed or the focus leaves, and then gives the focus away.
 * Escape brings back the last committed text without a report, and setText reports nothing. The
 * font starts at 0.666 of the field height and shrinks by steps of 0.9 until the text fits, for at
 * most five steps. The fixture puts the field and a second editor inside a focusable content
 * component, under VelmorLookAndFeel as the default look. Each commit is collected in a list.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/FlatTextEditor.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ToolkitTest;

namespace
{
    // The window's content: the first child of the top level, which takes the
    // focus back from the field.
    struct Content : juce::Component
    {
        // A focusable content component gives the field somewhere to hand the keys back to on
        // commit.
        Content()   { setWantsKeyboardFocus (true); }
    };

    class FlatTextEditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (content);
            content.setBounds (window.getLocalBounds());
            content.addAndMakeVisible (field);
            content.addAndMakeVisible (elsewhere);
            field.setBounds (10, 10, 120, 30);
            elsewhere.setBounds (10, 100, 120, 30);
            field.setText ("100%");
            // Each report is kept, so the tests can check that a commit happened exactly once.
            field.onTextCommitted = [this] (const juce::String& text) { commits.add (text); };
            window.activate();
        }

        void focusAndType (const juce::String& text)
        {
            field.getEditor().grabKeyboardFocus();
            keyboard.type (text);
        }

        bool fieldHasFocus()   { return field.hasKeyboardFocus (true); }

        VelmorLookAndFeel look;
        // Members are destroyed in reverse order. So the window and field go before the default
        // look is reset, and the look itself goes last.
        ScopedDefaultLookAndFeel scopedLook { look };
        Window window;
        Content content;
        FlatTextEditor field { juce::Colours::darkgrey, juce::Colours::white };
        juce::TextEditor elsewhere;
        Keyboard keyboard { window };
        juce::StringArray commits;
    };
}

TEST_F (FlatTextEditorTest, ReturnCommitsAChangedTextOnceAndGivesTheFocusBack)
{
    focusAndType ("150");
    keyboard.pressReturn();
    handleMessagesPostedSoFar();
    // The typed text has replaced the "100%" set in SetUp, since the single commit is "150".
    EXPECT_EQ (commits, juce::StringArray ("150"));
    EXPECT_FALSE (fieldHasFocus());
    EXPECT_TRUE (content.hasKeyboardFocus (false));

    // Leaving the field after the Return commit must not report the same text again.
    elsewhere.grabKeyboardFocus();
    handleMessagesPostedSoFar();
    EXPECT_EQ (commits, juce::StringArray ("150"));
    EXPECT_EQ (field.getLastCommittedText(), "150");
}

TEST_F (FlatTextEditorTest, LeavingTheFieldCommitsAChangedTextOnce)
{
    focusAndType ("75%");
    elsewhere.grabKeyboardFocus();
    handleMessagesPostedSoFar();
    EXPECT_EQ (commits, juce::StringArray ("75%"));

    field.getEditor().grabKeyboardFocus();
    elsewhere.grabKeyboardFocus();
    handleMessagesPostedSoFar();
    EXPECT_EQ (commits, juce::StringArray ("75%"));
}

TEST_F (FlatTextEditorTest, ReturnWithoutAChangeReportsNothingButStillGivesTheFocusAway)
{
    field.getEditor().grabKeyboardFocus();
    keyboard.pressReturn();
    handleMessagesPostedSoFar();
    EXPECT_TRUE (commits.isEmpty());
    EXPECT_FALSE (fieldHasFocus());
    // Even with nothing to report, Return leaves the field with the caret back at position 0.
    EXPECT_EQ (field.getEditor().getCaretPosition(), 0);
}

TEST_F (FlatTextEditorTest, EscapeRestoresTheLastCommittedTextWithoutReporting)
{
    focusAndType ("abc");
    keyboard.pressEscape();
    handleMessagesPostedSoFar();
    // "100%" is the text set in SetUp, which counts as the last committed text.
    EXPECT_EQ (field.getEditor().getText(), "100%");
    EXPECT_FALSE (fieldHasFocus());

    elsewhere.grabKeyboardFocus();
    handleMessagesPostedSoFar();
    EXPECT_TRUE (commits.isEmpty());
}

TEST_F (FlatTextEditorTest, TheFocusLeavesEvenWhenTheContentDoesNotTakeIt)
{
    // With no focusable content, the field must still give up the focus on commit.
    content.setWantsKeyboardFocus (false);
    focusAndType ("150");

    // What Return runs, checked at once: with nothing focused, a late
    // activation of the window by the window system would focus its first field.
    field.commit();
    EXPECT_EQ (commits, juce::StringArray ("150"));
    EXPECT_FALSE (fieldHasFocus());
}

TEST_F (FlatTextEditorTest, SetTextReportsNothingAndRefitsOnlyAChangedText)
{
    field.setText ("25%");
    EXPECT_EQ (field.getEditor().getText(), "25%");

    const juce::Font custom (juce::FontOptions (7.0f));
    field.getEditor().applyFontToAllText (custom);
    field.setText ("25%");
    EXPECT_EQ (field.getEditor().getFont().getHeight(), 7.0f) << "the same text keeps the font";

    field.setText ("30%");
    // A changed text refits the font from its largest size: 0.666 * 30 = 19.98 for the
    // 30-pixel-high field.
    EXPECT_NEAR (field.getEditor().getFont().getHeight(), 0.666f * 30.0f, 0.01f);
    handleMessagesPostedSoFar();
    EXPECT_TRUE (commits.isEmpty());
}

TEST_F (FlatTextEditorTest, TheFontShrinksInStepsToFitAndStopsAtItsSmallestStep)
{
    struct Case
    {
        const char* text;
        int steps;   // -1: at least one step but not the last
    };

    // Five steps of 0.9: 0.9^5 is about 0.590, and 0.666 * 0.590 * 30 is about 11.80.
    const auto smallest = 0.666f * std::pow (0.9f, 5.0f);

    for (const auto& c : { Case { "1", 0 }, Case { "100%", 0 }, Case { "1234567890", -1 },
                           Case { "A text much too long for a field of this size", 5 } })
    {
        field.setText (c.text);
        const auto fontHeight = field.getEditor().getFont().getHeight();
        // The editor is 1.25 font heights tall, truncated. At 19.98 that is 24 pixels.
        const auto editorHeight = (int) (1.25f * fontHeight);

        if (c.steps == 0)
            EXPECT_NEAR (fontHeight, 0.666f * 30.0f, 0.01f) << c.text;
        else if (c.steps == 5)
            EXPECT_NEAR (fontHeight, smallest * 30.0f, 0.01f) << c.text;
        else
            EXPECT_TRUE (fontHeight < 0.666f * 30.0f - 0.01f && fontHeight > smallest * 30.0f + 0.01f)
                << c.text << ": " << fontHeight;

        // The editor is centred and then raised by an eighth of its height. At 24 pixels, y = (30
        // - 24) / 2 - 24 / 8 = 3 - 3 = 0.
        EXPECT_EQ (field.getEditor().getBounds(),
                   juce::Rectangle<int> (0, (30 - editorHeight) / 2 - editorHeight / 8, 120, editorHeight)) << c.text;
    }
}

TEST_F (FlatTextEditorTest, ATextSetBeforeTheFirstLayoutGetsTheLargestFontThatFits)
{
    FlatTextEditor fresh (juce::Colours::darkgrey, juce::Colours::white);
    // The text is set while the field has no size. The font must still be fitted once the bounds
    // arrive.
    fresh.setText ("100%");
    fresh.setBounds (0, 0, 120, 30);
    EXPECT_NEAR (fresh.getEditor().getFont().getHeight(), 0.666f * 30.0f, 0.01f);
}

TEST_F (FlatTextEditorTest, PaintsAPill)
{
    const auto image = render (field);
    // Pixel (60, 2) lies just inside the pill's top edge, in its fill. Pixel (1, 1) lies outside
    // the rounded corner and stays transparent.
    EXPECT_TRUE (sameRgb (image.getPixelAt (60, 2), juce::Colours::darkgrey));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "the corners are round";
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 20) << "the text shows";
}
