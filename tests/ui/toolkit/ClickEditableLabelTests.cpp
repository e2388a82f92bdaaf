/*
 * These tests check that a ClickEditableLabel set to edit on a single click opens its editor after
 * a left press that stayed in place, however long it was held, and not after a drag or a right
 * click. The fixture puts the label in an activated window. Each case first drops any open editor,
 * then runs its press and handles the messages it posted before checking. The last check turns
 * single-click editing off and expects a held press to do nothing.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/ClickEditableLabel.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    class ClickEditableLabelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            label.setText ("Look 1", juce::dontSendNotification);
            // The arguments are edit on single click, no edit on double click, and keep changes
            // when focus is lost.
            label.setEditable (true, false, false);
            label.setBounds (10, 10, 180, 40);
            window.addAndMakeVisible (label);
            window.activate();
        }

        Window window;
        ClickEditableLabel label;
        Mouse mouse;
    };
}

TEST_F (ClickEditableLabelTest, APressThatDidNotMoveEditsHoweverLongItWasHeld)
{
    // This is the centre of the label's 180 by 40 bounds: 180 / 2 = 90 and 40 / 2 = 20.
    const juce::Point<float> at (90.0f, 20.0f);

    struct Case
    {
        const char* what;
        std::function<void()> press;
        bool edits;
    };

    const Case cases[] = {
        { "a quick click", [&] { mouse.clickAt (label, at); }, true },
        { "held still for a second", [&] { mouse.holdAt (label, at); }, true },
        { "held, with a jitter too small to be a move", [&]
          {
              mouse.moveTo (label, at);
              mouse.press (label, at);
              // The clock moves on 400 ms between press and drag, so the press counts as held
              // before the one-pixel move.
              mouse.advanceClock (400);
              mouse.dragTo (label, at + juce::Point<float> (1.0f, 1.0f));
              mouse.release (label, at + juce::Point<float> (1.0f, 1.0f));
          }, true },
        { "dragged across the label", [&]
          {
              mouse.moveTo (label, at);
              mouse.press (label, at);
              // A 30-pixel move to the right counts as a drag, so no editor may open.
              mouse.dragTo (label, at + juce::Point<float> (30.0f, 0.0f));
              mouse.release (label, at + juce::Point<float> (30.0f, 0.0f));
          }, false },
        { "a right click", [&] { mouse.clickAt (label, at, juce::ModifierKeys::rightButtonModifier); }, false },
    };

    for (const auto& c : cases)
    {
        // Any editor the previous case opened is discarded, so each case starts with the label not
        // being edited.
        label.hideEditor (true);
        c.press();
        // Lets any work the press posted run before the editing state is read.
        handleMessagesPostedSoFar();
        EXPECT_EQ (label.isBeingEdited(), c.edits) << c.what;
    }

    // Not editable on a single click: nothing, held or not.
    label.hideEditor (true);
    // Now only a double click edits, so a single press, even a held one, must leave the label
    // alone.
    label.setEditable (false, true, false);
    mouse.holdAt (label, at);
    handleMessagesPostedSoFar();
    EXPECT_FALSE (label.isBeingEdited());
}
