/*
 * Tests a point editor made of a bold title and two number fields. Setting a point from code
 * reports nothing, while typing into a field or clicking its plus button reports exactly one
 * change. When the fields are linked, the other axis scales in proportion. The fixture puts the
 * component in a visible test window and records the point inside every change callback, so each
 * test sees what an owner would read while handling the change.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/PointComponent.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    class PointComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (point);
            point.setBounds (0, 0, 200, 30);
            // Reading getPoint inside the callback, not afterwards, shows whether both numbers
            // were already updated when the owner was told.
            point.onChange = [this] { changes.push_back (point.getPoint()); };
            window.activate();
        }

        // Clears any focus first so the given field's editor takes focus on its own, then types
        // the text and commits it with Return, as a user would.
        void type (NumberComponent& field, const juce::String& text)
        {
            juce::Component::unfocusAllComponents();
            field.editor->grabKeyboardFocus();
            keyboard.type (text);
            keyboard.pressReturn();
        }

        Window window;
        PointComponent point { "Size" };
        // The keyboard is built from the window, so the window must be declared, and therefore
        // constructed, before it.
        Keyboard keyboard { window };
        Mouse mouse;
        std::vector<juce::Point<float>> changes;
    };
}

TEST_F (PointComponentTest, SetPointRoundTripsWithoutReporting)
{
    point.setPoint ({ 12.345f, -7.5f });
    EXPECT_EQ (point.getPoint(), juce::Point<float> (12.345f, -7.5f));
    // Shown text is rounded to two decimals with trailing zeros dropped: 12.345 appears as 12.35
    // and -7.5 stays -7.5, while getPoint keeps the exact values.
    EXPECT_EQ (point.getXComponent().editor->getText(), "12.35");
    EXPECT_EQ (point.getYComponent().editor->getText(), "-7.5");
    EXPECT_TRUE (changes.empty());
}

TEST_F (PointComponentTest, LinkedNumbersFollowEachOtherInProportion)
{
    struct Case
    {
        const char* name;
        bool linked;
        juce::Point<float> start;
        bool onX;
        const char* typed;   // nullptr: the field's "+" button
        juce::Point<float> expected;
    };

    // Linked edits keep the x:y ratio. Typing 300 over x = 200 scales by 1.5, so y 100 becomes
    // 150. The plus button adds 1, so x 201 gives y 100.5 and y 101 gives x 202. When the edited
    // axis starts at zero there is no ratio, so the other axis moves by the same amount: 50 + 10 =
    // 60 and 30 - 5 = 25.
    const Case cases[] = {
        { "linked, x grows by half", true, { 200, 100 }, true, "300", { 300, 150 } },
        { "linked, y halves", true, { 200, 100 }, false, "50", { 100, 50 } },
        { "linked, + on x", true, { 200, 100 }, true, nullptr, { 201, 100.5f } },
        { "linked, + on y", true, { 200, 100 }, false, nullptr, { 202, 101 } },
        { "linked from x = 0: same amount", true, { 0, 50 }, true, "10", { 10, 60 } },
        { "linked from y = 0: same amount", true, { 30, 0 }, false, "-5", { 25, -5 } },
        { "not linked, x", false, { 200, 100 }, true, "300", { 300, 100 } },
        { "not linked, + on y", false, { 200, 100 }, false, nullptr, { 200, 101 } },
    };

    for (const auto& c : cases)
    {
        point.linked = c.linked;
        point.setPoint (c.start);
        changes.clear();

        auto& field = c.onX ? point.getXComponent() : point.getYComponent();

        if (c.typed != nullptr)
            type (field, c.typed);
        else
            mouse.click (field.getPlusButton());

        EXPECT_EQ (point.getPoint(), c.expected) << c.name;
        ASSERT_EQ (changes.size(), 1u) << c.name;
        EXPECT_EQ (changes.front(), c.expected) << c.name << ": the owner reads both numbers in the callback";

        auto& otherField = c.onX ? point.getYComponent() : point.getXComponent();
        const auto otherValue = c.onX ? c.expected.y : c.expected.x;
        // The untouched field must display the new value, rounded the way its editor rounds.
        EXPECT_EQ (otherField.editor->getText(), NumberEditor::roundedText (otherValue)) << c.name;
    }
}

// Typing 400 over x = 200 makes (400, 200); typing 100 over y = 200 then halves it to (200, 100),
// so the second scale starts from the first result.
TEST_F (PointComponentTest, ASecondLinkedChangeScalesFromTheFirstResult)
{
    point.linked = true;
    point.setPoint ({ 200, 100 });
    type (point.getXComponent(), "400");
    type (point.getYComponent(), "100");

    EXPECT_EQ (point.getPoint(), juce::Point<float> (200, 100));
    EXPECT_EQ (changes.size(), 2u);
}

TEST_F (PointComponentTest, LaysOutTheTitleAndTwoFields)
{
    struct Case
    {
        int width;
        int title, x, y;
    };

    // The title takes up to 100 pixels and the rest is split evenly, rounding down: 150 gives 100
    // + 25 + 25, 301 gives 100 + 100 + 100 with a pixel unused, and 60 leaves both fields zero
    // wide.
    const Case cases[] = { { 150, 100, 25, 25 }, { 301, 100, 100, 100 }, { 60, 60, 0, 0 } };

    for (const auto& c : cases)
    {
        point.setSize (c.width, 30);
        EXPECT_EQ (point.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, c.title, 30)) << c.width;
        EXPECT_EQ (point.getXComponent().getBounds(), juce::Rectangle<int> (c.title, 0, c.x, 30)) << c.width;
        EXPECT_EQ (point.getYComponent().getBounds(), juce::Rectangle<int> (c.title + c.x, 0, c.y, 30)) << c.width;
    }
}

TEST_F (PointComponentTest, TheTitleIsBoldAndTheAxisNamesAreKept)
{
    // Only the x axis name is given, so y keeps its default name.
    PointComponent named ("Scale", "w");
    EXPECT_EQ (named.getTitleLabel().getText(), "Scale");
    EXPECT_EQ (named.getXAxisName(), "w");
    EXPECT_EQ (named.getYAxisName(), "y");
    EXPECT_TRUE (named.getTitleLabel().getLookAndFeel().getLabelFont (named.getTitleLabel()).isBold());
}
