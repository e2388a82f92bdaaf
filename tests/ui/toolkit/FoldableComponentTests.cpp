/*
 * These tests check the foldable section, its selectable variant, the stacking list and the drag
 * button against real components, using the helpers in ToolkitTestSupport. A FoldableComponent's
 * height is its header plus its content, limited by a maximum, and only the header while folded.
 * It owns its content and keeps the scroll position within range when the content changes.
 * ListComponent stacks its rows and takes their total height, so a growing row resizes every
 * section and list around it. DraggableButton reports raw presses, drags and releases instead of
 * clicks.
 */
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/DraggableButton.h"
#include "ui/toolkit/FoldableComponent.h"
#include "ui/toolkit/ListComponent.h"
#include "ui/toolkit/SelectableFoldableComponent.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    // The box is made on the heap and handed to a section or list, which takes ownership; the
    // deletion tests rely on this.
    juce::Component* makeBox (int height)
    {
        auto* box = new juce::Component();
        box->setSize (50, height);
        return box;
    }
}

TEST (FoldableComponent, HeightFollowsHeaderContentFoldAndMaximum)
{
    struct Case
    {
        const char* name;
        int content;   // -1: none
        int maximum;
        bool folded;
        int height;
    };

    // With the default header of 60: no content gives 60; 500 of content gives 60+500=560; a
    // maximum of 200 cuts that to 200; 100 of content stays at 160. A maximum of 0 means no cap.
    // Folding gives 60 even when the maximum is 30, but unfolded that same maximum of 30 cuts the
    // height below the header.
    const Case cases[] = {
        { "no content", -1, 0, false, 60 },
        { "content without maximum", 500, 0, false, 560 },
        { "capped", 500, 200, false, 200 },
        { "under the cap", 100, 200, false, 160 },
        { "folded", 500, 200, true, 60 },
        { "folded whatever the maximum", 500, 30, true, 60 },
        { "a maximum below the header caps it too", 500, 30, false, 30 },
    };

    // Each case builds a fresh section so no fold, maximum or content carries over from the case
    // before.
    for (const auto& c : cases)
    {
        FoldableComponent section;
        section.setWidth (200);

        if (c.content >= 0)
            section.setContent (makeBox (c.content));

        section.setMaximumHeight (c.maximum);
        section.setFolded (c.folded);
        EXPECT_EQ (section.getHeight(), c.height) << c.name;
        // The height rules must leave the width that was set at 200.
        EXPECT_EQ (section.getWidth(), 200) << c.name;
    }
}

TEST (FoldableComponent, FoldReportsOnlyRealChanges)
{
    FoldableComponent section;
    section.setContent (makeBox (100));
    int calls = 0;
    // The callback counts only real changes of state, so setting the current state again must
    // leave the count alone.
    section.onFoldChanged = [&calls] { ++calls; };

    section.setFolded (false);
    EXPECT_EQ (calls, 0);
    section.setFolded (true);
    EXPECT_EQ (calls, 1);
    // Folded, only the default 60-pixel header remains.
    EXPECT_EQ (section.getHeight(), 60);
    section.setFolded (true);
    EXPECT_EQ (calls, 1);
    section.setFolded (false);
    EXPECT_EQ (calls, 2);
    // Unfolded again: 60 of header plus 100 of content.
    EXPECT_EQ (section.getHeight(), 160);

    section.setHeaderHeight (30);
    // A smaller header resizes the section at once: 30+100=130.
    EXPECT_EQ (section.getHeight(), 130);
    // The viewport starts below the 30-pixel header and is 100 tall. It is 0 wide because this
    // section was never given a width.
    EXPECT_EQ (section.getViewport().getBounds(), juce::Rectangle<int> (0, 30, 0, 100));
}

TEST (FoldableComponent, ReplacedContentIsDeletedAtOnceAndTheSameContentIsKept)
{
    FoldableComponent section;
    section.setWidth (200);
    auto* first = makeBox (100);
    juce::Component::SafePointer<juce::Component> firstAlive (first);

    section.setContent (first);
    // Setting the same pointer again must not delete it, or the section would hold a dangling
    // content.
    section.setContent (first);
    EXPECT_NE (firstAlive, nullptr);
    EXPECT_EQ (section.getContent(), first);
    EXPECT_EQ (first->getWidth(), 200) << "the content takes the section's width";

    // Replacing the content deletes the old one at once, and the height becomes 60+40=100.
    section.setContent (makeBox (40));
    EXPECT_EQ (firstAlive, nullptr);
    EXPECT_EQ (section.getHeight(), 100);

    juce::Component::SafePointer<juce::Component> secondAlive (section.getContent());
    {
        FoldableComponent other;
        other.setContent (makeBox (10));
        // The inner scope ends with the section destroyed, which must delete the content it owns.
        secondAlive = other.getContent();
    }
    EXPECT_EQ (secondAlive, nullptr) << "the content goes with its section";
}

TEST (FoldableComponent, TheScrollPositionSurvivesContentChangesWithinTheContent)
{
    FoldableComponent section;
    section.setWidth (200);
    // The visible area is 200-60=140, so 500 of content can scroll up to 500-140=360, and 300 is
    // within range.
    section.setMaximumHeight (200);
    section.setContent (makeBox (500));
    section.getViewport().setViewPosition (0, 300);
    ASSERT_EQ (section.getViewport().getViewPositionY(), 300);

    section.setContent (makeBox (600));
    EXPECT_EQ (section.getViewport().getViewPositionY(), 300) << "a new content keeps the place";

    // A content of 400 can scroll only to 400-140=260, so the position drops from 300 to 260.
    section.getContent()->setSize (200, 400);
    EXPECT_EQ (section.getViewport().getViewPositionY(), 260) << "no empty space below a shrunk content";

    section.setContent (makeBox (250));
    // A content of 250 allows at most 250-140=110.
    EXPECT_EQ (section.getViewport().getViewPositionY(), 110);

    section.setContent (makeBox (50));
    EXPECT_EQ (section.getViewport().getViewPositionY(), 0);
    // A content of 50 fits without scrolling, so the position is 0 and the section shrinks to
    // 60+50=110.
    EXPECT_EQ (section.getHeight(), 110);
}

TEST (FoldableComponent, TheContentIsAsWideAsTheVisibleAreaAndTheHeaderShowsTheName)
{
    FoldableComponent section;
    section.setName ("Stage");
    section.setWidth (200);
    section.setMaximumHeight (200);
    section.setContent (makeBox (500));

    EXPECT_EQ (section.getHeaderLabel().getText(), "Stage");
    // The header label is inset 5 pixels on each side (200-10=190) and fills the 60-pixel header.
    EXPECT_EQ (section.getHeaderLabel().getBounds(), juce::Rectangle<int> (5, 0, 190, 60));
    EXPECT_EQ (section.getViewport().getBounds(), juce::Rectangle<int> (0, 60, 200, 140));
    // The content is sized to the viewport's visible width, which excludes the vertical scroll
    // bar, so no horizontal scroll bar is needed.
    EXPECT_EQ (section.getContent()->getWidth(), section.getViewport().getMaximumVisibleWidth());
    EXPECT_LT (section.getContent()->getWidth(), 200) << "the vertical scroll bar takes its share";
    EXPECT_FALSE (section.getViewport().isHorizontalScrollBarShown());
}

//==============================================================================
TEST (SelectableFoldableComponent, StartsFoldedAndKeepsItsHeadersFoldIconInStep)
{
    // The name given here becomes the header's name.
    SelectableFoldableComponent section ("Screen 1");
    section.setHeaderHeight (30);
    section.setWidth (240);
    section.setContent (makeBox (90));

    EXPECT_TRUE (section.isFolded());
    // A new section starts folded, so its height is only the 30-pixel header.
    EXPECT_EQ (section.getHeight(), 30);
    EXPECT_TRUE (section.getHeader().isFolded());
    EXPECT_EQ (section.getHeader().getName(), "Screen 1");
    EXPECT_EQ (section.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 240, 30));

    int calls = 0;
    section.onFoldChanged = [&calls] { ++calls; };

    // The owner's row click flipped the icon; the unchanged state still sets it back.
    section.getHeader().setFolded (false);
    // The state is already folded, so no change is reported, but the header's icon is still set
    // back to folded.
    section.setFolded (true);
    EXPECT_TRUE (section.getHeader().isFolded());
    EXPECT_EQ (calls, 0);

    section.setFolded (false);
    EXPECT_FALSE (section.getHeader().isFolded());
    // Unfolded: 30 of header plus 90 of content.
    EXPECT_EQ (section.getHeight(), 120);
    EXPECT_EQ (calls, 1);
}

//==============================================================================
TEST (ListComponent, StacksItsRowsIndentedAndTakesTheirHeight)
{
    // Showing: the framework tells a parent of a removed child only then.
    Window window;
    ListComponent list;
    window.addAndMakeVisible (list);
    // An empty list is 0 tall.
    EXPECT_EQ (list.getHeight(), 0);

    list.indent = 10;
    list.setSize (200, 0);
    auto* first = makeBox (30);
    auto* second = makeBox (40);
    list.addAndMakeVisible (first);
    list.addAndMakeVisible (second);

    // Each row is moved right by the indent and is 200-10=190 wide. The rows are stacked from y 0
    // in the order they were added.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (10, 0, 190, 30));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (10, 30, 190, 40));
    EXPECT_EQ (list.getHeight(), 70);

    first->setSize (190, 50);
    // Resizing one row restacks the rows after it and grows the list to 50+40=90.
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (10, 50, 190, 40));
    EXPECT_EQ (list.getHeight(), 90);

    // After removal the list restacks the remaining rows. The removed row is no longer owned by
    // the list, so the test deletes it itself.
    list.removeChildComponent (first);
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (10, 0, 190, 40));
    EXPECT_EQ (list.getHeight(), 40);
    delete first;

    list.setSize (100, 40);
    // A narrower list narrows its rows too: 100 minus the indent of 10 leaves 90.
    EXPECT_EQ (second->getWidth(), 90);
}

TEST (ListComponent, ReadsARowsHeightAfterSettingItsWidth)
{
    // A row whose height follows its width, as wrapped text would.
    struct SquareRow : juce::Component
    {
        // Setting the width gives a height of half that width, so a 100-wide row becomes 50 tall.
        void resized() override   { setSize (getWidth(), getWidth() / 2); }
    };

    ListComponent list;
    list.setSize (100, 0);
    auto* above = makeBox (10);
    auto* row = new SquareRow();
    list.addAndMakeVisible (above);
    list.addAndMakeVisible (row);

    // The list must give the row its width before reading its height. The row then sits below the
    // 10-pixel box, and the list is 10+50=60 tall.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 10, 100, 50));
    EXPECT_EQ (list.getHeight(), 60);
}

TEST (ListComponent, DeletesItsRows)
{
    juce::Component::SafePointer<juce::Component> row;
    {
        ListComponent list;
        row = makeBox (20);
        list.addAndMakeVisible (row.getComponent());
    }
    // Destroying the list deletes the row it owns, so the SafePointer is cleared.
    EXPECT_EQ (row, nullptr);
}

TEST (ListComponent, AGrowingContentGrowsItsSectionAndTheListAroundIt)
{
    ListComponent outer;
    outer.setSize (240, 0);

    auto* section = new SelectableFoldableComponent ("Look 1");
    section->setHeaderHeight (30);
    auto* rows = new ListComponent();
    rows->addAndMakeVisible (makeBox (30));
    section->setContent (rows);
    outer.addAndMakeVisible (section);
    outer.addAndMakeVisible (makeBox (30));

    // The section starts folded at its 30-pixel header, with the 30-pixel box below it: 60 in all.
    EXPECT_EQ (outer.getHeight(), 60);

    section->setFolded (false);
    EXPECT_EQ (section->getHeight(), 60);
    // Unfolded, the section is 30+30=60, and the outer list grows to 60+30=90 and moves the box
    // down to y 60.
    EXPECT_EQ (outer.getHeight(), 90);
    EXPECT_EQ (outer.getChildComponent (1)->getY(), 60);

    rows->addAndMakeVisible (makeBox (30));
    rows->addAndMakeVisible (makeBox (30));
    EXPECT_EQ (rows->getHeight(), 90);
    EXPECT_EQ (section->getHeight(), 120);
    // Two more rows make the inner list 90 tall, the section 30+90=120, and the outer list
    // 120+30=150, without any explicit relayout call.
    EXPECT_EQ (outer.getHeight(), 150);
    EXPECT_EQ (outer.getChildComponent (1)->getY(), 120);
    EXPECT_EQ (rows->getWidth(), 240) << "the inner list fills the section";
}

//==============================================================================
namespace
{
    // The look is declared before the window and button, so it is built first and destroyed last.
    // It is also the default look while they exist.
    class DraggableButtonTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (button);
            button.setBounds (10, 10, 150, 30);
            // A click would be logged as "click", so any click reported would show up in the
            // expected strings.
            button.onClick = [this] { log.add ("click"); };
            button.onMouseDrag = [this] (const juce::MouseEvent&) { log.add ("drag"); };
            button.onMouseUp = [this] (const juce::MouseEvent& e, bool right)
            {
                // Each release is logged with the mouse button used, plus "moved" when the pointer
                // moved far enough since the press.
                log.add (juce::String ("up ") + (right ? "right" : "left")
                         + (e.source.hasMovedSignificantlySincePressed() ? " moved" : ""));
            };
            // The window is activated so synthesized mouse events reach the button.
            window.activate();
        }

        VelmorLookAndFeel look;
        ScopedDefaultLookAndFeel scopedLook { look };
        Window window;
        DraggableButton button;
        Mouse mouse;
        juce::StringArray log;
    };
}

TEST_F (DraggableButtonTest, ReportsRawPressesDragsAndReleasesButNeverClicks)
{
    mouse.click (button);
    // A full click produces only the release entry and leaves the button not down.
    EXPECT_EQ (log.joinIntoString (","), "up left");
    EXPECT_FALSE (button.isDown());

    log.clear();
    mouse.click (button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (log.joinIntoString (","), "up right");

    log.clear();
    // Distinct normal and on colours mean a pressed look would change the sampled pixel.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    mouse.moveTo (button, { 20, 15 });
    // The hovered rendering is the reference that the pressed rendering must still match.
    const auto hovered = render (button).getPixelAt (5, 5);

    // A press that gives the button the keyboard focus marks it down in the framework.
    juce::Component::unfocusAllComponents();
    mouse.press (button, { 20, 15 });
    ASSERT_TRUE (button.hasKeyboardFocus (false));
    EXPECT_EQ (render (button).getPixelAt (5, 5), hovered) << "no pressed state";
    mouse.dragTo (button, { 40, 15 });
    mouse.dragTo (button, { 60, 15 });
    mouse.release (button, { 60, 15 });
    // Each drag step is reported, the release is marked as moved, and no click is logged.
    EXPECT_EQ (log.joinIntoString (","), "drag,drag,up left moved");
}
