#include "ui/stage/StageComponent.h"

#include "app/ItemId.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/stage/ScreenWatch.h"
#include "tests/ui/stage/StageTestSupport.h"
#include "tests/ui/stage/WiredStageFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Point = juce::Point<float>;
    using Ids = juce::Array<juce::int64>;

    constexpr juce::int64 wallScreen = 100;
    constexpr int columns = 6, rows = 4;

    // The slice in this column and row of the grid.
    juce::int64 sliceAt (int column, int row)
    {
        return 1 + row * columns + column;
    }

    // Stage pixels of a 1920 x 1080 stage to canvas units.
    Point stageToCanvas (Point p)
    {
        return p + Point (45380.0f, 45800.0f);
    }
}

//==============================================================================
// What the user sees of the stage as it changes: a window on the screen with
// the canvas in its viewport, over a grid of 6 x 4 slices of a 1920 x 1080
// stage (300 x 250 each, 320 x 270 apart). Each interaction must leave the
// screen showing what the stage paints afresh, and repaint no more than the
// items it changed: the framework paints into an image of the bounds of all
// it was asked to repaint, so one far-off repaint makes the whole stage's.
class StageRepaintTest : public WiredStageFixture
{
protected:
    void SetUp() override
    {
        WiredStageFixture::SetUp();
        juce::Array<ArenaSliceRecord> slices;

        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                slices.add (StageTest::sliceRecord (sliceAt (column, row), "S" + juce::String (sliceAt (column, row)),
                                                    { 10.0f + 320.0f * (float) column, 10.0f + 270.0f * (float) row, 300.0f, 250.0f }));

        controller.setScreens ({ StageTest::screenRecord (wallScreen, "Wall", slices) });
    }

    // Shows the window as the main window wires it, waits until the screen
    // shows it whole, and forgets those paints.
    void open()
    {
        showWired();
        ASSERT_TRUE (watch.waitUntilExposed());
        settle();
    }

    void settle()
    {
        ASSERT_TRUE (watch.canSeeTheScreen());
        ASSERT_TRUE (watch.waitUntilScreenIsFresh()) << watch.getLastStalePixels() << " stale pixels";
        ASSERT_TRUE (watch.paintWhatWaits());
        watch.forgetPaints();
    }

    // Opens the window on the focals added so far, with the slice selected.
    void openWithSelected (juce::int64 slice)
    {
        controller.updateFocalCoverage();
        open();
        controller.setSelection ({ slice }, true, true);
        settle();
    }

    // A focal of a 1920 x 1080 content over the area of the stage (in stage
    // pixels), covering every slice it overlaps.
    FocalSlice* addFocal (juce::Rectangle<float> stageArea)
    {
        auto* focal = StageTest::addFocal (controller, stageArea + stageToCanvas ({}));
        focal->cover = 1;
        return focal;
    }

    // Where an item shows in the window.
    juce::Rectangle<int> windowAreaOf (juce::int64 id)
    {
        auto* item = window.canvas->findItem (id);
        EXPECT_NE (item, nullptr) << "no item for " << id;
        return item != nullptr ? window.getLocalArea (item, item->getLocalBounds()) : juce::Rectangle<int>();
    }

    // The interaction's paints: the screen shows the stage as it paints
    // itself now, and everything painted lies within the area.
    void expectFreshAndPaintedWithin (juce::Rectangle<int> area, const char* what)
    {
        EXPECT_TRUE (watch.waitUntilScreenIsFresh()) << what << ": " << watch.getLastStalePixels() << " stale pixels";
        EXPECT_GT (watch.getNumPaints(), 0) << what;
        EXPECT_TRUE (area.contains (watch.getPaintedArea()))
            << what << ": painted " << watch.getPaintedArea().toString() << ", changed " << area.toString();
    }

    StageComponent& canvas()                 { return *window.canvas; }
    TransformerManager& manager()            { return canvas().getTransformerManager(); }

    StageTest::Mouse mouse { *window.canvas };
    StageTest::ScreenWatch watch { window };
};

//==============================================================================
// Stepping to another Look hides the focals of one and shows those of the
// other; nothing else on the stage changes.
TEST_F (StageRepaintTest, SwitchingLooksRepaintsTheFocalsOfBothLooksOnly)
{
    auto* first = addFocal ({ 20.0f, 20.0f, 560.0f, 315.0f });
    controller.addLook();
    auto* second = addFocal ({ 20.0f, 300.0f, 560.0f, 315.0f });
    controller.selectFirstLook();
    controller.updateFocalCoverage();
    open();

    ASSERT_FALSE (first->coveredIds.isEmpty());
    ASSERT_FALSE (second->coveredIds.isEmpty());
    const auto bothFocals = windowAreaOf (first->getUid()).getUnion (windowAreaOf (second->getUid())).expanded (2);

    for (auto step : { "next", "previous", "next again" })
    {
        juce::String (step) == "previous" ? controller.previousLook() : controller.nextLook();
        expectFreshAndPaintedWithin (bothFocals, step);
        watch.forgetPaints();
    }

    EXPECT_EQ (controller.getCurrentLook()->getFocals().getFirst(), second);
    EXPECT_TRUE (canvas().findItem (second->getUid())->isVisible());
    EXPECT_FALSE (canvas().findItem (first->getUid())->isVisible());
}

// F makes a focal around the selected slice: the new focal and the frame,
// which moves from the slice to it, are all that change.
TEST_F (StageRepaintTest, AddingAFocalRepaintsAroundIt)
{
    addFocal ({ 1300.0f, 600.0f, 560.0f, 315.0f });
    const auto target = sliceAt (1, 1);
    openWithSelected (target);

    controller.addFocal();
    auto* added = controller.getCurrentLook()->getFocals().getLast();
    ASSERT_EQ (controller.getCurrentLook()->getFocals().size(), 2);
    ASSERT_TRUE (added->coveredIds.contains (target));

    // The frame's handles stand out of the focal a little (the rotation
    // handle about three handles' height).
    expectFreshAndPaintedWithin (windowAreaOf (added->getUid()).expanded (60), "add a focal");
    EXPECT_EQ (controller.getSelectedIds(), Ids ({ added->getUid() }));
}

// A position typed in the inspector moves the selected slice as the position
// panel moves it: the slice, where it was and where it goes, and its frame.
TEST_F (StageRepaintTest, ATypedPositionRepaintsWhereTheSliceWasAndGoes)
{
    // A focal over the slice, and one far from it.
    addFocal ({ 200.0f, 200.0f, 560.0f, 315.0f });
    addFocal ({ 1300.0f, 600.0f, 560.0f, 315.0f });
    const auto target = sliceAt (1, 1);
    openWithSelected (target);

    const auto before = windowAreaOf (target);
    auto topLeft = manager().getTransformedOutline().getBounds().getTopLeft();
    manager().setPosition (topLeft + Point (120.0f, 60.0f));
    const auto after = windowAreaOf (target);
    ASSERT_NE (after, before);

    expectFreshAndPaintedWithin (before.getUnion (after).expanded (60), "typed position");
}

// The frame shows when a slice is selected while nothing was, and hides when
// the selection is cleared, on the stage or from a list. The frame's widget
// covers the whole stage, yet only the slice and its frame change.
TEST_F (StageRepaintTest, ShowingOrHidingTheFrameRepaintsAroundTheSliceOnly)
{
    addFocal ({ 1300.0f, 600.0f, 560.0f, 315.0f });
    controller.updateFocalCoverage();
    open();

    const auto target = sliceAt (1, 1);
    const auto onTarget = canvas().findItem (target)->getTransformedOutline().getBounds().getCentre();
    // Left of the stage, beside no slice.
    const auto onNothing = stageToCanvas ({ -150.0f, 300.0f });

    // The pointer rests where the click lands (or beside the stage), as a
    // hand's does before it clicks: a button under the pointer repaints
    // itself as the pointer leaves it.
    struct Case
    {
        const char* what;
        Ids before;
        Point pointer;
        std::function<void()> act;
        Ids after;
    };

    const Case cases[] = {
        { "a click on the slice, nothing selected", {}, onTarget, [&] { mouse.click (onTarget); }, { target } },
        { "a click beside the stage", { target }, onNothing, [&] { mouse.click (onNothing); }, {} },
        { "the slice selected from a list, nothing selected", {}, onNothing, [&] { controller.setSelection ({ target }, true, true); }, { target } },
        { "the selection cleared from a list", { target }, onNothing, [&] { controller.setSelection ({}, true, true); }, {} },
    };

    for (const auto& c : cases)
    {
        controller.setSelection (c.before, true, true);
        mouse.send (c.pointer, {});
        settle();

        const auto area = windowAreaOf (target).expanded (60);
        c.act();
        expectFreshAndPaintedWithin (area, c.what);
        EXPECT_EQ (controller.getSelectedIds(), c.after) << c.what;
        EXPECT_EQ (manager().widget.isVisible(), ! c.after.isEmpty()) << c.what;
    }
}
