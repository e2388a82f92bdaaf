/*
 * Tests for the stage's drawn items. The pure helpers of FocalStageItem and SliceStageItem are
 * checked against tables of worked cases. Slice and CoveredButton painting is checked by counting
 * snapshot pixels. A fixture registers a FocalStageItem as a listener on a real KorvController.
 * There, place() pushes an outline, a transform and a coverage into the focal and then calls
 * focalPropertiesChanged, which rebuilds the item's covered buttons. Clicks go through
 * triggerClick followed by pump, so the click and its undo step have happened before the checks
 * run.
 */
#include "ui/stage/CoveredButton.h"
#include "ui/stage/FocalStageItem.h"
#include "ui/stage/SliceStageItem.h"

#include "app/ItemId.h"
#include "app/Palette.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/ui/stage/StageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Runs the JUCE message loop for ms milliseconds, so that posted messages, such as the
    // asynchronous click from Button::triggerClick, are handled before the test reads any state.
    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // A path of one closed rectangle; a zero-width rectangle gives a path with no area, which the
    // degenerate-part test uses.
    juce::Path rectanglePath (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        return p;
    }

    // Bounds count as finite only when x and y lie within a million of zero and width and height
    // are from 0 up to below a million.
    bool isFinite (juce::Rectangle<int> r)
    {
        return std::abs (r.getX()) < 1000000 && std::abs (r.getY()) < 1000000
            && r.getWidth() >= 0 && r.getWidth() < 1000000 && r.getHeight() >= 0 && r.getHeight() < 1000000;
    }

    // Counts the pixels in the area whose red, green and blue each differ from the colour by less
    // than 8, ignoring alpha; a red of 250 matches 255, but 247 does not.
    int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                auto c = image.getPixelAt (x, y);

                if (std::abs (c.getRed() - colour.getRed()) < 8 && std::abs (c.getGreen() - colour.getGreen()) < 8
                    && std::abs (c.getBlue() - colour.getBlue()) < 8)
                    ++count;
            }

        return count;
    }
}

//==============================================================================
TEST (FocalStageItemDrawing, CheckerboardCellsAreTheSizeInStepsOfTwoHundred)
{
    // Each count is the side divided by 200, rounded and never below one: 1920 / 200 = 9.6 gives
    // 10, 1080 / 200 = 5.4 gives 5, and 299 / 200 = 1.495 gives 1.
    const struct { int width, height; juce::Point<int> cells; } cases[] {
        { 300, 150, { 2, 1 } },     // 1.5 rounds up, 0.75 to 1
        { 90, 90, { 1, 1 } },       // never fewer than one
        { 500, 100, { 3, 1 } },     // halves go away from zero
        { 299, 1000, { 1, 5 } },
        { 0, 0, { 1, 1 } },
        { 1920, 1080, { 10, 5 } }
    };

    for (auto& c : cases)
        EXPECT_EQ (FocalStageItem::getCheckerboardCells (c.width, c.height), c.cells) << c.width << " x " << c.height;
}

TEST (FocalStageItemDrawing, FlipArrowsPointTheWayOfTheFlip)
{
    using Line = juce::Line<float>;
    // For a 400 x 300 item, each arrow runs 50 pixels in from the item's edges and passes through
    // its centre at 200, 150.
    const Line right (50, 150, 350, 150), left (350, 150, 50, 150);
    const Line up (200, 250, 200, 50), down (200, 50, 200, 250);

    // Bit 0 of flip reverses the horizontal arrow and bit 1 the vertical one, so 3 reverses both;
    // 7 and -1 expect no reversal at all, so values outside 0 to 3 are not reduced to their low
    // bits.
    const struct { int flip; Line horizontal, vertical; } cases[] {
        { 0, right, up }, { 1, left, up }, { 2, right, down }, { 3, left, down }, { 7, right, up }, { -1, right, up }
    };

    for (auto& c : cases)
    {
        auto arrows = FocalStageItem::getFlipArrows (c.flip, 400.0f, 300.0f);
        EXPECT_EQ (arrows.first, c.horizontal) << "flip " << c.flip;
        EXPECT_EQ (arrows.second, c.vertical) << "flip " << c.flip;
    }
}

TEST (SliceStageItemName, FontIsHalfTheHeightBetweenTwelveAndThirtyTwo)
{
    // The height is half the item's height, clamped to 12..32: 50 gives 25, 20 gives 10 and so 12,
    // and 2000 gives 1000 and so 32.
    const struct { int itemHeight; float fontHeight; } cases[] {
        { 100, 32.0f }, { 20, 12.0f }, { 50, 25.0f }, { 0, 12.0f }, { 2000, 32.0f }
    };

    for (auto& c : cases)
    {
        auto font = SliceStageItem::getNameFont (c.itemHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.itemHeight;
        EXPECT_TRUE (font.isBold());
    }
}

TEST (SliceStageItemName, ShowsOnlyOnASelectedSliceWideEnoughForIt)
{
    SliceStageItem item;
    item.setName ("Wall");
    item.setRectangleOutline ({ 0, 0, 400, 100 });

    // The snapshot is taken from the item itself, which is not on the desktop; the 6-pixel inset
    // keeps the outline's stroke out of the count.
    auto namePixels = [&item]
    {
        // White inside the outline's stroke can only be the name.
        auto image = item.createComponentSnapshot (item.getLocalBounds(), false, 1.0f);
        return countPixelsNear (image, item.getLocalBounds().reduced (6), Palette::white);
    };

    EXPECT_FALSE (item.isNameShown());
    EXPECT_EQ (namePixels(), 0);

    item.setSelected (true);
    EXPECT_TRUE (item.isNameShown());
    EXPECT_GT (namePixels(), 20);

    // A name wider than nine tenths of the slice is left out altogether.
    item.setName ("The long name of a narrow slice");
    // At 200 pixels wide, the name must fit within 180 pixels, and this name does not.
    item.setRectangleOutline ({ 0, 0, 200, 100 });
    EXPECT_FALSE (item.isNameShown());
    EXPECT_EQ (namePixels(), 0);
}

TEST (SliceStageItemPaint, ARectangleLooksAsItWouldAsAnyOtherOutline)
{
    // The same rectangle once as a plain outline and once with an extra point
    // on its top side, which no longer reads as a rectangle and is drawn as a
    // path; zoomed and placed off the pixel grid, as on the canvas.
    juce::Path plain, withExtraPoint;
    // Path string syntax: m moves, l draws lines through the following points, and z closes the
    // path; the fractional height of 60.75 puts the bottom edge between pixels.
    plain.restoreFromString ("m 0 0 l 54 0 54 60.75 0 60.75 z");
    // The extra point at 27, 0 lies on the top side, so both paths enclose exactly the same area.
    withExtraPoint.restoreFromString ("m 0 0 l 27 0 54 0 54 60.75 0 60.75 z");

    // The translation by 13.3, 7.6 and the snapshot scale of 0.73 place every edge off the pixel
    // grid.
    auto render = [] (const juce::Path& outline, bool selected)
    {
        juce::Component parent;
        parent.setSize (120, 120);
        SliceStageItem item;
        parent.addAndMakeVisible (item);
        item.setOutline (outline, { juce::AffineTransform::translation (13.3f, 7.6f), 0.0f });
        item.setSelected (selected);
        return parent.createComponentSnapshot (parent.getLocalBounds(), true, 0.73f);
    };

    // Rectangle fills and a rasterised path shade a partly covered pixel a
    // little differently: faintly along the edges, a little more in the four
    // outer corners.
    for (auto selected : { false, true })
    {
        auto fast = render (plain, selected), reference = render (withExtraPoint, selected);
        ASSERT_EQ (fast.getBounds(), reference.getBounds());
        int differentPixels = 0, largestDifference = 0, accentPixels = 0;

        for (int y = 0; y < fast.getHeight(); ++y)
            for (int x = 0; x < fast.getWidth(); ++x)
            {
                auto a = fast.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                int difference = 0;

                // Uses pointers to Colour's channel getters; a pixel's difference is its largest
                // difference on any one channel, alpha included.
                for (auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue, &juce::Colour::getAlpha })
                    difference = juce::jmax (difference, std::abs ((int) (a.*channel)() - (int) (b.*channel)()));

                differentPixels += difference > 16 ? 1 : 0;
                largestDifference = juce::jmax (largestDifference, difference);
                // Counts only pixels that exactly match the accent colour of the plain outline:
                // accentLight when the slice is selected, accent otherwise.
                accentPixels += a == (selected ? Palette::accentLight : Palette::accent) ? 1 : 0;
            }

        // At most four pixels, such as the four corners, may differ by more than 16, none by more
        // than 64, and over 1050 pixels must show the accent colour, so the fill really is drawn.
        EXPECT_LE (differentPixels, 4) << selected;
        EXPECT_LE (largestDifference, 64) << selected;
        EXPECT_GT (accentPixels, 30 * 35) << selected;
    }
}

//==============================================================================
TEST (CoveredButtonTest, TheButtonCoversTheRoundedBoundsAndThePathFillsIt)
{
    CoveredButton button;
    juce::Path triangle;
    triangle.addTriangle (10.2f, 20.7f, 50.6f, 20.7f, 10.2f, 60.4f);
    button.setPath (triangle);

    // The triangle spans 10.2 to 50.6 by 20.7 to 60.4; rounding its position and size gives x 10,
    // y 21, width 40.4 to 40 and height 39.7 to 40.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 21, 40, 40));
    // The path is moved into the button's own coordinates and sized to fill its 40 x 40 bounds.
    auto fill = button.getPath().getBounds();
    EXPECT_NEAR (fill.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (fill.getY(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (fill.getWidth(), 40.0f, 1.0e-3f);
    EXPECT_NEAR (fill.getHeight(), 40.0f, 1.0e-3f);

    // Only the path takes clicks.
    EXPECT_TRUE (button.hitTest (3, 3));
    EXPECT_FALSE (button.hitTest (37, 37));
}

TEST (CoveredButtonTest, ADegeneratePartIsNeverHit)
{
    juce::Path line;
    line.startNewSubPath (10.0f, 10.0f);
    line.lineTo (60.0f, 10.0f);

    // An empty path, an open line and a zero-width rectangle all have no area; each must give
    // finite bounds, an empty path and no hit along y = 10.
    for (auto& part : { juce::Path(), line, rectanglePath ({ 5.0f, 5.0f, 0.0f, 30.0f }) })
    {
        CoveredButton button;
        button.setPath (part);
        EXPECT_TRUE (isFinite (button.getBounds()));
        EXPECT_TRUE (button.getPath().isEmpty());

        for (int x = -2; x < 70; x += 4)
            EXPECT_FALSE (button.hitTest (x, 10));
    }
}

TEST (CoveredButtonTest, IncludedPartsAreLightAndExcludedOnesDark)
{
    EXPECT_EQ (CoveredButton::getExcludedColour(), juce::Colour (0xff49215d));

    CoveredButton button;
    button.setPath (rectanglePath ({ 0.0f, 0.0f, 20.0f, 20.0f }));

    // Samples the centre of the 20 x 20 button, away from any edge smoothing.
    auto centre = [&button]
    {
        return button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f).getPixelAt (10, 10);
    };

    // A toggle that is on means the slice is included.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (centre(), Palette::accentLight);

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (centre(), juce::Colour (0xff49215d));
}

//==============================================================================
// A focal item registered with a real controller on a 1000 x 1000 stage: a
// large slice and a small one, and a focal covering both.
class FocalItemTest : public ::testing::Test
{
protected:
    static constexpr juce::int64 largeSlice = 1, smallSlice = 2;
    static constexpr float offset = 46340.0f - 500.0f;

    void SetUp() override
    {
        // Clears any keys that an earlier test left held, so clicks here carry no modifiers.
        juce::ModifierKeys::currentModifiers = {};
        // Starts the undo history empty, so the undo steps counted in these tests come from this
        // test only.
        FileLess::getUndoManager().clearUndoHistory();
        controller.selectFirstLook();
        controller.setStageSize (1000, 1000);
        controller.setScreens ({ StageTest::screenRecord (10, "Screen", {
            StageTest::sliceRecord (largeSlice, "Large", { 0, 0, 400, 400 }),
            StageTest::sliceRecord (smallSlice, "Small", { 300, 300, 100, 100 }) }) });

        // The focal starts as a 10 x 10 rectangle, and place() below reshapes it.
        focal = StageTest::addFocal (controller, { 0, 0, 10, 10 });
        controller.addListener (&item);
        // The component ID ties the item to this focal's uid; FollowsItsOwnFocalOnly checks that
        // the item ignores other focals.
        item.setComponentID (itemIdToText (focal->getUid()));
        place ({ 0, 0, 800, 800 }, juce::AffineTransform::translation (offset, offset), 0.0f);
    }

    void TearDown() override
    {
        // The item is declared after the controller, so it is destroyed first; removing it here
        // leaves the controller holding no pointer to a destroyed listener.
        controller.removeListener (&item);
    }

    // Gives the focal and its item an outline and a placement, and the coverage of both slices.
    void place (juce::Rectangle<float> outline, juce::AffineTransform t, float rotation)
    {
        // Sets the focal first and then copies its shape and transform into the item, so the two
        // agree. The coverage is set directly, and focalPropertiesChanged then rebuilds the parts
        // from it.
        focal->setShape (rectanglePath (outline));
        focal->setTransform ({ t, rotation });
        item.setOutline (focal->getShape(), focal->getTransform());
        focal->coveredIds = { largeSlice, smallSlice };
        item.focalPropertiesChanged (focal);
    }

    juce::Rectangle<int> partBounds (juce::int64 sliceId) const
    {
        auto* button = item.findCoveredButton (sliceId);
        // The rectangle -1, -1, -1, -1 stands for a missing part; it equals no expected rectangle.
        return button != nullptr ? button->getBounds() : juce::Rectangle<int> (-1, -1, -1, -1);
    }

    KorvController controller { KorvController::StartupJobs::skip };
    FocalSlice* focal = nullptr;
    FocalStageItem item;
};

TEST_F (FocalItemTest, CoveredPartsAreTheSlicesInTheItemsOwnCoordinates)
{
    // The pivot of the quarter turn is the centre of the translated 800 x 800 outline.
    const auto centre = offset + 400.0f;
    // Parts are in the item's own coordinates: a 400 outline scaled by two covers the same area,
    // so each part's size and position are halved. The quarter turn moves the large part to the
    // lower left half and the small part down by 100.
    const struct { const char* what; juce::Rectangle<float> outline; juce::AffineTransform t; float rotation;
                   juce::Rectangle<int> large, small; } cases[] {
        { "placed as it is", { 0, 0, 800, 800 }, juce::AffineTransform::translation (offset, offset), 0.0f,
          { 0, 0, 400, 400 }, { 300, 300, 100, 100 } },
        { "scaled by two", { 0, 0, 400, 400 }, juce::AffineTransform::scale (2.0f).translated (offset, offset), 0.0f,
          { 0, 0, 200, 200 }, { 150, 150, 50, 50 } },
        { "turned a quarter", { 0, 0, 800, 800 },
          juce::AffineTransform::translation (offset, offset).rotated (juce::MathConstants<float>::halfPi, centre, centre),
          juce::MathConstants<float>::halfPi, { 0, 400, 400, 400 }, { 300, 400, 100, 100 } },
    };

    for (auto& c : cases)
    {
        place (c.outline, c.t, c.rotation);
        EXPECT_EQ (partBounds (largeSlice), c.large) << c.what;
        EXPECT_EQ (partBounds (smallSlice), c.small) << c.what;
    }

    // The smaller part lies in front and is tried first.
    ASSERT_EQ (item.getCoveredButtons().size(), 2);
    // The smallest part comes first in the list and is the last child, which puts it in front of
    // the large one.
    EXPECT_EQ (item.getCoveredButtons()[0]->getComponentID(), itemIdToText (smallSlice));
    EXPECT_GT (item.getIndexOfChildComponent (item.findCoveredButton (smallSlice)),
               item.getIndexOfChildComponent (item.findCoveredButton (largeSlice)));
    EXPECT_EQ (item.findCoveredButton (smallSlice)->getName(), "Small");

    // A slice the focal no longer covers loses its part.
    focal->coveredIds = { largeSlice };
    item.focalPropertiesChanged (focal);
    EXPECT_EQ (item.findCoveredButton (smallSlice), nullptr);
    EXPECT_EQ (item.getCoveredButtons().size(), 1);
}

TEST_F (FocalItemTest, AFocalWithoutSizeGetsEmptyPartsAndNoInfiniteNumbers)
{
    // A zero-size outline still gives one part for each covered slice, but each part is empty.
    place ({ 0, 0, 0, 0 }, juce::AffineTransform::translation (offset, offset), 0.0f);

    for (auto id : { largeSlice, smallSlice })
    {
        auto* button = item.findCoveredButton (id);
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (isFinite (button->getBounds()));
        EXPECT_TRUE (button->getPath().isEmpty());
    }
}

TEST_F (FocalItemTest, OnASelectedFocalAClickExcludesAndIncludesTheSlice)
{
    controller.setSelection ({ focal->getUid() }, true, true);
    auto* part = item.findCoveredButton (smallSlice);
    ASSERT_NE (part, nullptr);
    EXPECT_TRUE (part->getToggleState());

    // Each click toggles the exclusion and adds exactly one "Change Focal Coverage" undo step, so
    // two clicks give two steps.
    part->triggerClick();
    pump();
    EXPECT_TRUE (focal->excludedIds.contains (smallSlice));
    EXPECT_FALSE (part->getToggleState());
    EXPECT_EQ (ControllerTest::countUndoSteps ("Change Focal Coverage"), 1);

    part->triggerClick();
    pump();
    EXPECT_FALSE (focal->excludedIds.contains (smallSlice));
    EXPECT_TRUE (part->getToggleState());
    EXPECT_EQ (ControllerTest::countUndoSteps ("Change Focal Coverage"), 2);
}

TEST_F (FocalItemTest, OnAnUnselectedFocalAClickOnlySelectsIt)
{
    // The large slice starts excluded, so its button starts with its toggle off.
    focal->excludedIds = { largeSlice };
    item.focalPropertiesChanged (focal);

    for (auto id : { smallSlice, largeSlice })
    {
        // The selection is cleared before each click, so both the included part and the excluded
        // part are clicked on an unselected focal.
        controller.setSelection ({}, true, true);
        auto* part = item.findCoveredButton (id);
        auto wasIncluded = part->getToggleState();

        part->triggerClick();
        pump();

        EXPECT_EQ (controller.getSelectedIds(), juce::Array<juce::int64> ({ focal->getUid() }));
        EXPECT_EQ (focal->excludedIds, juce::Array<juce::int64> ({ largeSlice }));
        EXPECT_EQ (part->getToggleState(), wasIncluded);
    }

    EXPECT_EQ (ControllerTest::countUndoSteps ("Change Focal Coverage"), 0);
}

TEST_F (FocalItemTest, ExcludedPartsHideWhileTheFocalIsNotSelected)
{
    focal->excludedIds = { largeSlice };
    item.focalPropertiesChanged (focal);

    // The item's own selection flag, not the controller's, decides whether excluded parts are
    // shown.
    item.setSelected (true);
    EXPECT_TRUE (item.findCoveredButton (largeSlice)->isVisible());
    EXPECT_TRUE (item.findCoveredButton (smallSlice)->isVisible());

    item.setSelected (false);
    EXPECT_FALSE (item.findCoveredButton (largeSlice)->isVisible());
    EXPECT_TRUE (item.findCoveredButton (smallSlice)->isVisible());
}

TEST_F (FocalItemTest, FollowsItsOwnFocalOnly)
{
    // The item has not yet been told about flip 3. The other focal differs in flip and covers a
    // slice, so reading its values would show.
    focal->flip = 3;
    auto other = controller.getCurrentLook()->addFocal (FocalSlice::fromLookSize (1920, 1080, { 0, 0, 50, 50 }, 0.0f));
    other->flip = 1;
    other->coveredIds = { smallSlice };

    item.focalPropertiesChanged (other);
    // The other focal's changes are ignored, so the flip stays at 0.
    EXPECT_EQ (item.getFlip(), 0);

    // focalsChanged looks up the item's own focal in the Look and picks up its flip of 3.
    item.focalsChanged (controller.getCurrentLook(), false);
    EXPECT_EQ (item.getFlip(), 3);

    item.focalPropertiesChanged (focal);
    EXPECT_EQ (item.getFlip(), 3);
}
