/*
 * Tests the slice row. A drag button fills the area right of the lock and eye icons, and a name
 * button lies over it and lets mouse events through. The fold and remove icons sit at the right
 * end. The fixture puts one row in a window and wires every callback to append a short entry to a
 * log; takeLog returns the log and clears it, so each test compares the exact order of callbacks.
 * Other cases cover layout for each icon combination, selection on name clicks, drags, silent
 * setters, a row deleted by its own callback, and the selection colour.
 */
#include "app/Palette.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/panels/SliceButtonComponent.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

namespace
{
    using R = juce::Rectangle<int>;

    class SliceButtonComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.addAndMakeVisible (row);
            row.setBounds (0, 10, 240, 30);
            wire (row);
            // Drains messages posted during setup, so they cannot reach the first test's log.
            handleMessagesPostedSoFar();
        }

        void wire (SliceButtonComponent& r)
        {
            // Each callback reads the row's state when it is called, so the log shows the state
            // after the flip.
            r.onLockClicked = [this, &r] { log.add (juce::String ("lock ") + (r.isLocked() ? "on" : "off")); };
            r.onVisibilityClicked = [this, &r] { log.add (juce::String ("eye ") + (r.isShown() ? "on" : "off")); };
            r.onFoldClicked = [this, &r] { log.add (juce::String ("fold ") + (r.isFolded() ? "on" : "off")); };
            r.onRemoveClicked = [this] { log.add ("remove"); };
            r.onClicked = [this, &r] { log.add (juce::String ("clicked ") + (r.isSelected() ? "selected" : "unselected")); };
            r.onRightClicked = [this] { log.add ("right"); };
            r.onDrag = [this] (const juce::MouseEvent&) { log.add ("drag"); };
            r.onDragEnded = [this] (const juce::MouseEvent&) { log.add ("dropped"); };
        }

        juce::String takeLog()
        {
            // Joined with commas, for example "drag,drag,drag,dropped".
            auto text = log.joinIntoString (",");
            log.clear();
            return text;
        }

        void dragName (juce::ModifierKeys buttons)
        {
            mouse.moveTo (row, { 100, 15 });
            mouse.press (row, { 100, 15 }, buttons);
            // Each of the three dragTo calls yields one drag entry.
            mouse.dragTo (row, { 110, 16 }, buttons);
            mouse.dragTo (row, { 130, 30 }, buttons);
            mouse.dragTo (row, { 140, 40 }, buttons);
            mouse.release (row, { 140, 40 });
        }

        Window window { { 20, 20, 300, 200 } };
        SliceButtonComponent row { "Slice 1" };
        Mouse mouse;
        juce::StringArray log;
    };
}

TEST_F (SliceButtonComponentTest, LaysOutTheIconsAroundTheName)
{
    struct Case
    {
        const char* name;
        int width;
        bool lock, eye, remove, fold;
        R lockBounds, eyeBounds, drag, foldBounds, removeBounds, nameBounds;
    };

    const Case cases[] = {
        { "all icons", 240, true, true, true, true,
          { 7, 6, 11, 16 }, { 30, 5, 15, 20 }, { 50, 0, 190, 30 }, { 195, 5, 15, 20 }, { 220, 5, 15, 20 }, { 50, 0, 140, 30 } },
        { "as built: no remove icon", 240, true, true, false, true,
          { 7, 6, 11, 16 }, { 30, 5, 15, 20 }, { 50, 0, 190, 30 }, { 220, 5, 15, 20 }, {}, { 50, 0, 165, 30 } },
        { "no lock", 240, false, true, true, true,
          {}, { 5, 5, 15, 20 }, { 25, 0, 215, 30 }, { 195, 5, 15, 20 }, { 220, 5, 15, 20 }, { 25, 0, 165, 30 } },
        { "name only", 240, false, false, false, false,
          {}, {}, { 0, 0, 240, 30 }, {}, {}, { 0, 0, 240, 30 } },
        { "too narrow", 40, true, true, true, true,
          { 7, 6, 11, 16 }, { 30, 5, 5, 20 }, { 40, 0, 0, 30 }, { 45, 5, 0, 20 }, { 45, 5, 0, 20 }, { 40, 0, 0, 30 } },
    };

    for (const auto& c : cases)
    {
        SliceButtonComponent r ("Row");

        if (! c.lock)    r.hideLockButton();
        if (! c.eye)     r.hideVisibilityButton();
        if (c.remove)    r.showRemoveButton();
        r.setFoldButtonVisible (c.fold);
        r.setBounds (0, 0, c.width, 30);

        if (c.lock)     { EXPECT_EQ (r.getLockButton().getBounds(), c.lockBounds) << c.name; }
        if (c.eye)      { EXPECT_EQ (r.getVisibilityButton().getBounds(), c.eyeBounds) << c.name; }
        if (c.fold)     { EXPECT_EQ (r.getFoldButton().getBounds(), c.foldBounds) << c.name; }
        if (c.remove)   { EXPECT_EQ (r.getRemoveButton().getBounds(), c.removeBounds) << c.name; }
        EXPECT_EQ (r.dragButton.getBounds(), c.drag) << c.name;
        EXPECT_EQ (r.nameButton.getBounds(), c.nameBounds) << c.name;
        EXPECT_EQ (r.getLockButton().isVisible(), c.lock) << c.name;
        EXPECT_EQ (r.getRemoveButton().isVisible(), c.remove) << c.name;
    }
}

TEST_F (SliceButtonComponentTest, TheIconsLieAboveTheDragButtonAndTheNameLetsTheMouseThrough)
{
    // At x 100 the name button lets the mouse through, so the hit lands on the drag button.
    EXPECT_EQ (row.getComponentAt (100, 15), &row.dragButton);
    // The fixture's row has no remove icon, so x 227 falls on the fold icon at 220.
    EXPECT_EQ (row.getComponentAt (227, 15), &row.getFoldButton());
    EXPECT_EQ (row.getComponentAt (37, 15), &row.getVisibilityButton());
    EXPECT_EQ (row.nameButton.getButtonText(), "Slice 1");

    row.setName ("Renamed");
    EXPECT_EQ (row.getName(), "Renamed");
    EXPECT_EQ (row.nameButton.getButtonText(), "Renamed");
}

TEST_F (SliceButtonComponentTest, ClicksOnTheNameFlipTheSelectionBeforeReporting)
{
    mouse.clickAt (row, { 100, 15 });
    EXPECT_EQ (takeLog(), "clicked selected");
    EXPECT_TRUE (row.isSelected());

    mouse.clickAt (row, { 100, 15 });
    EXPECT_EQ (takeLog(), "clicked unselected");

    // A right click selects first and then also reports the right click.
    mouse.clickAt (row, { 100, 15 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (takeLog(), "clicked selected,right");

    // Held for longer than a click takes, with a jitter too small to be a move: still a click.
    mouse.moveTo (row, { 100, 15 });
    mouse.press (row, { 100, 15 });
    mouse.advanceClock (400);
    mouse.dragTo (row, { 101, 15 });
    mouse.release (row, { 101, 15 });
    // The one-pixel move still logs a drag, but the release still counts as a click.
    EXPECT_EQ (takeLog(), "drag,clicked unselected");
}

TEST_F (SliceButtonComponentTest, DragsReportEveryMoveAndOneDropWithoutChangingTheSelection)
{
    dragName (juce::ModifierKeys::leftButtonModifier);
    // Three moves and one drop, with no click and no change of selection.
    EXPECT_EQ (takeLog(), "drag,drag,drag,dropped");
    EXPECT_FALSE (row.isSelected());

    row.setSelected (true);
    dragName (juce::ModifierKeys::rightButtonModifier);
    // A right-button drag also ends with the right-click report.
    EXPECT_EQ (takeLog(), "drag,drag,drag,dropped,right");
    EXPECT_TRUE (row.isSelected());
}

TEST_F (SliceButtonComponentTest, WithSelectionDisabledAClickKeepsTheState)
{
    row.setSelected (true);
    row.disableSelection();
    mouse.clickAt (row, { 100, 15 });
    // The click is still reported, but the state stays selected.
    EXPECT_EQ (takeLog(), "clicked selected");

    row.setSelected (false);
    EXPECT_TRUE (row.isSelected()) << "the setter does nothing while selection is disabled";
}

TEST_F (SliceButtonComponentTest, IconsFlipTheirStateBeforeReporting)
{
    row.showRemoveButton();
    // Shown first, so the first eye click turns it off.
    row.setShown (true);

    mouse.click (row.getLockButton());
    EXPECT_EQ (takeLog(), "lock on");
    mouse.click (row.getLockButton());
    EXPECT_EQ (takeLog(), "lock off");
    mouse.click (row.getVisibilityButton());
    EXPECT_EQ (takeLog(), "eye off");
    mouse.click (row.getFoldButton());
    EXPECT_EQ (takeLog(), "fold on");
    mouse.click (row.getRemoveButton());
    EXPECT_EQ (takeLog(), "remove");
    EXPECT_FALSE (row.isSelected()) << "an icon click is not a click on the name";
}

TEST_F (SliceButtonComponentTest, SettersReportNothing)
{
    int clicks = 0;

    // The row's own click handlers on the icons, and one on the drag button.
    row.dragButton.onClick = [&clicks] { ++clicks; };

    row.setLocked (true);
    row.setShown (true);
    row.setFolded (true);
    row.setSelected (true);
    // Pumps posted messages, so a notification sent asynchronously would reach the log before the
    // check.
    handleMessagesPostedSoFar();

    EXPECT_TRUE (row.isLocked() && row.isShown() && row.isFolded() && row.isSelected());
    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (clicks, 0);

    row.setLocked (false);
    row.setShown (false);
    row.setFolded (false);
    row.setSelected (false);
    handleMessagesPostedSoFar();
    EXPECT_FALSE (row.isLocked() || row.isShown() || row.isFolded() || row.isSelected());
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (SliceButtonComponentTest, ARowDeletedByItsClickCallbackIsLeftAlone)
{
    auto doomed = std::make_unique<SliceButtonComponent> ("Doomed");
    window.addAndMakeVisible (*doomed);
    doomed->setBounds (0, 60, 240, 30);
    int rightClicks = 0;
    // The click callback deletes the row during its own mouse-up, and the row must not go on to
    // call its right-click callback.
    doomed->onClicked = [&doomed] { doomed.reset(); };
    doomed->onRightClicked = [&rightClicks] { ++rightClicks; };

    mouse.moveTo (window, { 100, 75 });
    mouse.press (window, { 100, 75 }, juce::ModifierKeys::rightButtonModifier);
    mouse.release (window, { 100, 75 });

    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (rightClicks, 0);
}

TEST_F (SliceButtonComponentTest, TheSelectionIsTheNameAreasBackground)
{
    VelmorLookAndFeel look;
    ScopedDefaultLookAndFeel scoped (look);
    // Distinct colours, so the pixel shows which of the two the drag button drew.
    row.dragButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    row.dragButton.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);

    // Away from the name's text and from the mouse.
    mouse.moveTo (window, { 190, 190 });
    // Pixel 60,3 is in the name area near the top edge, clear of the text.
    const auto unselected = render (row).getPixelAt (60, 3);
    row.setSelected (true);
    const auto selected = render (row).getPixelAt (60, 3);

    EXPECT_TRUE (sameRgb (unselected, juce::Colours::blue)) << unselected.toDisplayString (true);
    EXPECT_TRUE (sameRgb (selected, juce::Colours::red)) << selected.toDisplayString (true);
    // The bottom edge is red as well, so the selection fills the full height.
    EXPECT_TRUE (sameRgb (render (row).getPixelAt (60, 27), juce::Colours::red));
}
