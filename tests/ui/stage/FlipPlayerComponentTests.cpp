/*
 * Tests a FlipPlayerComponent that plays a 10 x 10 grid of frames from a sprite sheet. The fixture
 * gives the player the sheet's size and a function that decodes it, then steps frames by hand or
 * lets the player's timer step them, and reads which frame is shown and what colour is drawn.
 * Every frame of the test sheet is filled with a colour made from its column and row, so the
 * colour at a snapshot's centre tells which frame was drawn. Decoding runs off the message thread,
 * so the tests pump the message loop until the sheet is loaded, and a counter shows whether a
 * start decoded again.
 */
#include "ui/stage/FlipPlayerComponent.h"

#include "BinaryData.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    // A frame's own colour, so a rendered frame shows which one was drawn.
    juce::Colour frameColour (int column, int row)
    {
        // For columns and rows 0 to 9 the red and green values run from 5 to 185, so no two frames
        // share a colour.
        return juce::Colour ((juce::uint8) (20 * column + 5), (juce::uint8) (20 * row + 5), (juce::uint8) 200);
    }

    // A sheet of columns x rows frames of 10 x 10 pixels, each in its own colour.
    juce::Image makeSheet (int width, int height)
    {
        juce::Image sheet (juce::Image::ARGB, width, height, true);
        juce::Graphics g (sheet);

        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 10; ++column)
            {
                g.setColour (frameColour (column, row));
                // Frames are width / 10 by height / 10 in integer division; for a 105 x 107 sheet,
                // the 5 and 7 pixels left over on the right and at the bottom stay transparent.
                g.fillRect (column * (width / 10), row * (height / 10), width / 10, height / 10);
            }

        return sheet;
    }

    juce::Colour renderedColour (FlipPlayerComponent& player)
    {
        // Samples the centre of the snapshot, which lies inside the one frame stretched over the
        // component.
        auto image = player.createComponentSnapshot (player.getLocalBounds(), false, 1.0f);
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }
}

class FlipPlayerTest : public ::testing::Test
{
protected:
    void useSheet (int width, int height)
    {
        // The size is given before any image exists; the lambda runs only when the player decodes,
        // and it counts each run.
        player.setSpriteSheet ({ width, height }, [this, width, height]
        {
            ++decodes;
            return makeSheet (width, height);
        }, 10, 10);
    }

    void advance (int frames)
    {
        for (int i = 0; i < frames; ++i)
            player.showNextFrame();
    }

    bool waitForSheet()
    {
        return MessageLoop::pumpUntil ([this] { return player.isSheetLoaded(); });
    }

    // Row-major frame index: the column plus ten per row.
    int frameShown() const     { return player.getColumn() + 10 * player.getRow(); }

    // Counted on the decoding thread; declared before the player, which waits
    // for that thread when it goes.
    std::atomic<int> decodes { 0 };
    FlipPlayerComponent player;
};

TEST_F (FlipPlayerTest, PlaysRowByRowAndLoops)
{
    useSheet (100, 100);
    EXPECT_EQ (player.getBounds().getWidth(), 10);
    EXPECT_EQ (player.getBounds().getHeight(), 10);

    // Frames step along a row, then down, and wrap after 100: 37 ticks give column 7, row 3, and
    // 100 ticks return to 0, 0.
    const struct { int ticks, column, row; } cases[] {
        { 1, 1, 0 }, { 9, 9, 0 }, { 10, 0, 1 }, { 37, 7, 3 }, { 99, 9, 9 }, { 100, 0, 0 }, { 101, 1, 0 }
    };

    for (auto& c : cases)
    {
        // Setting the sheet again starts each case from frame 0.
        useSheet (100, 100);
        advance (c.ticks);
        EXPECT_EQ (player.getColumn(), c.column) << c.ticks;
        EXPECT_EQ (player.getRow(), c.row) << c.ticks;
        EXPECT_EQ (player.getSourceArea(), juce::Rectangle<int> (10 * c.column, 10 * c.row, 10, 10)) << c.ticks;
    }
}

TEST_F (FlipPlayerTest, DrawsTheCurrentFrameStretchedOverItself)
{
    useSheet (100, 100);
    // The frame is 10 x 10 but is drawn stretched over the 40 x 40 bounds.
    player.setSize (40, 40);
    player.start();
    ASSERT_TRUE (waitForSheet());

    // The timer steps the frames while the test waits.
    EXPECT_EQ (renderedColour (player), frameColour (player.getColumn(), player.getRow()));

    advance (23);
    EXPECT_EQ (renderedColour (player), frameColour (player.getColumn(), player.getRow()));

    // Without a sheet nothing is drawn.
    player.stop();
    // Stopping drops the sheet, so the snapshot stays transparent.
    EXPECT_EQ (renderedColour (player).getAlpha(), 0);
}

TEST_F (FlipPlayerTest, ASheetThatIsNoMultipleOfTenUsesTheIntegerTenth)
{
    useSheet (105, 107);
    // 105 / 10 and 107 / 10 are both 10 in integer division.
    EXPECT_EQ (player.getFrameSize(), juce::Rectangle<int> (0, 0, 10, 10));

    advance (99);
    // After 99 steps the last frame starts at (90, 90), and the leftover pixels are never shown.
    EXPECT_EQ (player.getSourceArea(), juce::Rectangle<int> (90, 90, 10, 10));
}

TEST_F (FlipPlayerTest, HoldsTheDecodedSheetOnlyWhilePlayingAndKeepsItsPlace)
{
    useSheet (100, 100);
    EXPECT_FALSE (player.isSheetLoaded());
    EXPECT_EQ (decodes, 0);

    player.start();
    EXPECT_TRUE (player.isPlaying());
    ASSERT_TRUE (waitForSheet());

    // The timer steps the frames.
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return frameShown() > 0; }));
    // Stopping must keep this position, and starting again must resume from it.
    const auto framesShown = frameShown();

    player.stop();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FALSE (player.isSheetLoaded());
    EXPECT_EQ (frameShown(), framesShown);

    player.start();
    EXPECT_EQ (frameShown(), framesShown);
    ASSERT_TRUE (waitForSheet());
    // Stopping dropped the decoded sheet, so the second start decoded again.
    EXPECT_EQ (decodes, 2);
    player.stop();
}

TEST_F (FlipPlayerTest, DecodesOnAThreadOfItsOwnAndShowsTheSheetWhenItIsThere)
{
    // The decoding waits until the test lets it finish.
    juce::WaitableEvent mayFinish;
    // Starts true, so the check below also fails if the decode never runs.
    std::atomic<bool> decodedOnMessageThread { true };

    player.setSpriteSheet ({ 100, 100 }, [&]
    {
        decodedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // Waits at most ten seconds, so a missing signal cannot hang the test.
        mayFinish.wait (10000);
        ++decodes;
        return makeSheet (100, 100);
    }, 10, 10);
    player.setSize (40, 40);

    // Playing starts at once: the frames step, nothing is drawn yet.
    player.start();
    // Frames step from the start, before any image is ready.
    EXPECT_TRUE (player.isDecoding());
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return frameShown() > 0; }));
    EXPECT_FALSE (player.isSheetLoaded());
    EXPECT_EQ (renderedColour (player).getAlpha(), 0);

    mayFinish.signal();
    ASSERT_TRUE (waitForSheet());
    EXPECT_FALSE (decodedOnMessageThread);
    EXPECT_EQ (renderedColour (player), frameColour (player.getColumn(), player.getRow()));

    // Stopped before its sheet is there: the decoding under way is let go
    // when it ends, and a start meanwhile waits for it instead of another.
    player.stop();
    mayFinish.reset();
    player.start();
    player.stop();
    player.start();
    EXPECT_TRUE (player.isDecoding());
    player.stop();
    mayFinish.signal();
    ASSERT_TRUE (MessageLoop::pumpUntil ([&] { return ! player.isDecoding(); }));
    EXPECT_FALSE (player.isSheetLoaded());
    EXPECT_EQ (decodes, 2);
}

TEST_F (FlipPlayerTest, TheProgramsSheetHasTenByTenFramesOnATransparentGround)
{
    // The size comes from the PNG header alone: 4900 x 4760, which makes each frame 490 x 476.
    EXPECT_EQ (FlipPlayerComponent::readPngSize (BinaryData::flipSheet_png, (size_t) BinaryData::flipSheet_pngSize),
               juce::Rectangle<int> (4900, 4760));

    // Sizes the player to one frame without decoding the sheet.
    player.loadSpriteSheet();
    EXPECT_EQ (player.getWidth(), 490);
    EXPECT_EQ (player.getHeight(), 476);
    EXPECT_FALSE (player.isSheetLoaded());

    // Decoded here to look at it; the player decodes it the same way when it starts.
    auto sheet = juce::ImageFileFormat::loadFrom (BinaryData::flipSheet_png, (size_t) BinaryData::flipSheet_pngSize);
    // The sheet is decoded here only to inspect its pixels.
    ASSERT_TRUE (sheet.isValid());
    EXPECT_EQ (sheet.getWidth(), 4900);
    EXPECT_EQ (sheet.getHeight(), 4760);
    EXPECT_TRUE (sheet.hasAlphaChannel());
    EXPECT_EQ (sheet.getPixelAt (0, 0).getAlpha(), 0);

    // Every frame holds a figure.
    for (int frame = 0; frame < 100; frame += 11)
    {
        // Frames 0, 11, ..., 99 lie on the diagonal; each is sampled at (245, 250) within its
        // frame.
        auto x = (frame % 10) * 490, y = (frame / 10) * 476;
        EXPECT_GT (sheet.getPixelAt (x + 245, y + 250).getAlpha(), 0) << frame;
    }
}

TEST (FlipPlayerPngSize, ReadsOnlyAPngHeader)
{
    const juce::uint8 header[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x01, 0x2c, 0, 0, 0, 0x64 };
    // A full header gives the size; one byte fewer, a null pointer, or a changed second byte each
    // give an empty rectangle.
    EXPECT_EQ (FlipPlayerComponent::readPngSize (header, sizeof (header)), juce::Rectangle<int> (300, 100));
    EXPECT_TRUE (FlipPlayerComponent::readPngSize (header, sizeof (header) - 1).isEmpty());
    EXPECT_TRUE (FlipPlayerComponent::readPngSize (nullptr, 100).isEmpty());

    auto notPng = juce::MemoryBlock (header, sizeof (header));
    static_cast<juce::uint8*> (notPng.getData())[1] = 'Q';
    EXPECT_TRUE (FlipPlayerComponent::readPngSize (notPng.getData(), notPng.getSize()).isEmpty());
}
