/*
 * These tests check LabeledComboBox, a row with a label and a combo box. Items are given as a
 * label text and a list of strings, where "-" makes a separator and an empty string adds nothing.
 * Selection works by an index that counts only real entries. Setters select without reporting,
 * while a pick made through the popup is reported through onItemSelected. The popup is found among
 * the desktop's windows and driven by sending it key presses.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/LabeledComboBox.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    class LabeledComboBoxTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (row);
            row.setBounds (0, 0, 200, 30);
            // Every reported pick is collected, so tests can prove that setters report none.
            row.onItemSelected = [this] (int index) { picks.push_back (index); };
            // These items give two real entries, A and B, with a separator between them; the empty
            // string is dropped.
            row.setItems ("Input", { "A", "-", "", "B" });
            window.activate();
        }

        // The menu's own window, opened by the box.
        juce::Component* findMenuWindow()
        {
            auto& desktop = juce::Desktop::getInstance();

            // The search starts from the topmost desktop window and returns the first showing one
            // that is not the test window, which is the open popup.
            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (auto* c = desktop.getComponent (i); c != &window && c->isShowing())
                    return c;

            return nullptr;
        }

        // Opens the list and picks with the keyboard, as a user would, and
        // waits for the pick to be reported.
        void pickWithKeys (std::initializer_list<juce::KeyPress> keys)
        {
            row.getComboBox().showPopup();
            // The popup appears asynchronously, so messages are pumped until it shows.
            ASSERT_TRUE (pumpUntil ([this] { return findMenuWindow() != nullptr; }));
            auto* menu = findMenuWindow();
            const auto picksBefore = picks.size();

            for (const auto& key : keys)
                menu->keyPressed (key);

            // Both the popup closing and the pick being reported happen later, so the test waits
            // for both.
            ASSERT_TRUE (pumpUntil ([&] { return findMenuWindow() == nullptr && picks.size() > picksBefore; }));
        }

        std::vector<juce::String> entries()
        {
            std::vector<juce::String> result;

            for (juce::PopupMenu::MenuItemIterator it (*row.getComboBox().getRootMenu()); it.next();)
            {
                const auto& item = it.getItem();
                // Separators are listed as "---" and other items as text=id, so the test sees
                // which ids were given.
                result.push_back (item.isSeparator ? juce::String ("---") : item.text + "=" + juce::String (item.itemID));
            }

            return result;
        }

        Window window;
        LabeledComboBox row;
        std::vector<int> picks;
    };

    const juce::KeyPress down (juce::KeyPress::downKey), up (juce::KeyPress::upKey), enter (juce::KeyPress::returnKey);
}

TEST_F (LabeledComboBoxTest, SeparatorsAndEmptyTextsTakeNoIdOrIndex)
{
    // The empty string takes no id, so B is item 2.
    EXPECT_EQ (entries(), (std::vector<juce::String> { "A=1", "---", "B=2" }));
    EXPECT_EQ (row.getLabel().getText(), "Input");

    row.setItems ("Other", { "-", "X", "", "Y", "-", "Z" });
    // The box keeps no separator before its first entry.
    EXPECT_EQ (entries(), (std::vector<juce::String> { "X=1", "Y=2", "---", "Z=3" }));
    EXPECT_EQ (row.getLabel().getText(), "Other");
}

TEST_F (LabeledComboBoxTest, SettersSelectByIndexWithoutReporting)
{
    struct Case
    {
        int index;
        const char* shown;
    };

    // Index 5 is beyond the entries and -1 is below them; both leave the box empty.
    const Case cases[] = { { 1, "B" }, { 0, "A" }, { 5, "" }, { -1, "" }, { 1, "B" } };

    for (const auto& c : cases)
    {
        row.setSelectedIndex (c.index);
        // Any messages the selection posted are handled before the shown text is read.
        handleMessagesPostedSoFar();
        EXPECT_EQ (row.getText(), juce::String (c.shown)) << c.index;
    }

    row.setItems ("Input", { "C", "D" });
    handleMessagesPostedSoFar();
    EXPECT_EQ (row.getText(), "");
    // Replacing the items clears the selection, and no setter call has reported a pick.
    EXPECT_TRUE (picks.empty());
}

TEST_F (LabeledComboBoxTest, AUserPickReportsTheEntrysIndexNotCountingSeparators)
{
    row.setSelectedIndex (0);
    // From A, the down key skips the separator to B, which is reported as index 1.
    pickWithKeys ({ down, enter });
    EXPECT_EQ (row.getText(), "B");
    EXPECT_EQ (picks, (std::vector<int> { 1 }));

    pickWithKeys ({ up, enter });
    EXPECT_EQ (row.getText(), "A");
    EXPECT_EQ (picks, (std::vector<int> { 1, 0 }));
}

TEST_F (LabeledComboBoxTest, TheLabelTakesUpTo125Pixels)
{
    struct Case
    {
        int width, label, box;
    };

    // The label takes the first min(width, 125) pixels and the box gets the rest: at 300 that is
    // 125 and 175, at 100 it is 100 and 0.
    for (const auto& c : { Case { 100, 100, 0 }, Case { 125, 125, 0 }, Case { 300, 125, 175 } })
    {
        row.setSize (c.width, 30);
        EXPECT_EQ (row.getLabel().getBounds(), juce::Rectangle<int> (0, 0, c.label, 30)) << c.width;
        EXPECT_EQ (row.getComboBox().getBounds(), juce::Rectangle<int> (c.label, 0, c.box, 30)) << c.width;
    }
}
