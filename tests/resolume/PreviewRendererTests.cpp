/*
 * Drives PreviewRenderer and OpenGLPreview end to end. Static helpers that choose and lay out the
 * status message, clamp output sizes and switch outputs are checked directly. The render tests
 * show a real preview in a window, hand it meshes, switch its outputs and read what it sends.
 * Pictures come in from a PatternPublisher process or an in-process SharedFramePublisher and go
 * out over Spout and NDI. SharedFrameReader, a separate ReadSender process and X11 screen grabs
 * then look at the pixels. Rendering runs on its own thread, so each check waits through pumpUntil
 * or pumpFor until a frame satisfying a pixel predicate arrives.
 */
#include "resolume/HiddenResizableWindow.h"
#include "resolume/OpenGLPreview.h"
#include "resolume/PreviewMeshBuilder.h"
#include "resolume/PreviewRenderer.h"
#include "tests/resolume/PreviewTestSupport.h"
#include "support/LocaleCallCounter.h"
#include "support/X11Probe.h"
#include "ui/toolkit/SvgButton.h"

#include <gtest/gtest.h>

using namespace PreviewTestSupport;
using platform::SharedFrame::Channel;

namespace
{
    // The output size the stage is laid out for; the preview component is 400 x 200, twice this in
    // each direction.
    constexpr int outputWidth = 200, outputHeight = 100;

    juce::Path rectangle (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }

    // One slice over the left half of the output showing the whole 64 x 32
    // composition, and a blue guide over the whole output.
    void handOverStage (OpenGLPreview& preview, float guideOpacity)
    {
        juce::Rectangle<float> area (0, 0, outputWidth, outputHeight);
        PreviewMesh sliceMesh;
        // A 100 x 100 slice in the 200 x 100 output covers the left half. Its input outline is the
        // whole 64 x 32 composition, so the composition's quadrant centres land at output pixels
        // (25, 25), (75, 25), (25, 75) and (75, 75).
        PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, 100, 100), {}, rectangle (0, 0, 64, 32), area, 64, 32,
                                             sliceMesh.vertices, sliceMesh.indices);

        PreviewBackground guide;
        guide.image = juce::Image (juce::Image::ARGB, 8, 8, false);
        guide.image.clear (guide.image.getBounds(), juce::Colours::blue);
        guide.opacity = guideOpacity;
        // The guide's whole 8 x 8 picture is stretched over the entire output. At opacity 0 it
        // leaves both the slices and the empty right half as they are.
        PreviewMeshBuilder::appendSliceMesh (rectangle (0, 0, outputWidth, outputHeight), {},
                                             PreviewMeshBuilder::wholePictureOutline (8, 8), area, 8, 8,
                                             guide.mesh.vertices, guide.mesh.indices);

        // Slice mesh, guide and output size go over together in one call.
        preview.setMeshes (sliceMesh, guide, outputWidth, outputHeight);
    }

    struct PreviewWindow
    {
        PreviewWindow()
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&preview, true);
            preview.setSize (400, 200);
            window.setTopLeftPosition (50, 50);
            window.setVisible (true);
        }

        ~PreviewWindow()
        {
            // The window only borrows the preview through setContentNonOwned. Detaching it here,
            // before any member is destroyed, means the window no longer refers to the preview
            // when it is destroyed ahead of it, being declared after it.
            window.clearContentComponent();
        }

        OpenGLPreview preview;
        HiddenResizableWindow window { "Preview" };
    };

    bool readSender (Channel channel, const char* name, platform::SharedFrame::Frame& frame,
                     const std::function<bool (const platform::SharedFrame::Frame&)>& accept)
    {
        platform::SharedFrameReader reader (channel, name);
        // Retries through pumpUntil until a frame both reads and passes accept. On success, frame
        // holds that accepted picture.
        return pumpUntil ([&] { return reader.readFrame (frame) && accept (frame); });
    }

    // Allows a few steps away from pure red in each channel.
    bool isRed (juce::Colour c)   { return c.getRed() > 240 && c.getGreen() < 15 && c.getBlue() < 15; }

    class PreviewRendererRender : public ::testing::Test
    {
    protected:
        void SetUp() override    { useOwnSenderScope(); }
    };
}

TEST (PreviewRendererMessages, TheMessageFollowsWhatTheReceiverSees)
{
    struct Case { bool registered; unsigned int w, h; const char* expected; };
    // A registered sender with zero size in both dimensions means no texture. Zero in only one
    // dimension counts as an unknown error. Both dimensions nonzero give the empty message, so no
    // text is shown.
    const Case cases[] = {
        { false, 0, 0, PreviewRenderer::noInputMessage },
        { true, 0, 0, PreviewRenderer::noTextureMessage },
        { true, 1920, 0, PreviewRenderer::unknownErrorMessage },
        { true, 0, 1080, PreviewRenderer::unknownErrorMessage },
        { true, 1920, 1080, "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (PreviewRenderer::chooseMessage (c.registered, c.w, c.h), juce::String (c.expected)) << c.w << "x" << c.h;

    EXPECT_EQ (juce::String (PreviewRenderer::noInputMessage),
               "No input found!\n\nPlease enable Texture Sharing in Resolume via\nOutput > Texture Sharing (Spout)");
    EXPECT_FLOAT_EQ (PreviewRenderer::messageFontHeight (1920, 1080), 72.0f);
    // A margin of 144 on each side: 1920 - 2 * 144 = 1632 and 1080 - 2 * 144 = 792.
    EXPECT_EQ (PreviewRenderer::messageTextArea (1920, 1080), juce::Rectangle<int> (144, 144, 1632, 792));
    EXPECT_EQ (PreviewRenderer::messageTextArea (20, 10).getWidth(), 18); // m = (int) 1.33... = 1
    // For a 3 x 3 output the margin is 0, so the whole area comes back.
    EXPECT_EQ (PreviewRenderer::messageTextArea (3, 3), juce::Rectangle<int> (0, 0, 3, 3));
}

TEST (PreviewRendererMessages, OutputSizesBeyondTheTextureLimitShrinkKeepingTheirShape)
{
    EXPECT_EQ (PreviewRenderer::clampOutputSize (1920, 1080, 16384), juce::Rectangle<int> (0, 0, 1920, 1080));
    // 40000 x 20000 is over the 16384 limit. Scaling by 16384 / 40000 keeps the 2:1 shape and
    // gives 16384 x 8192.
    EXPECT_EQ (PreviewRenderer::clampOutputSize (40000, 20000, 16384), juce::Rectangle<int> (0, 0, 16384, 8192));
    // Zero in either dimension gives an empty rectangle rather than a clamped one.
    EXPECT_TRUE (PreviewRenderer::clampOutputSize (0, 0, 16384).isEmpty());
    EXPECT_TRUE (PreviewRenderer::clampOutputSize (100, 0, 16384).isEmpty());
}

TEST (PreviewRendererMessages, OutputSwitchesIgnoreUnknownOutputs)
{
    PreviewRenderer renderer;
    renderer.setOutputEnabled (PreviewRenderer::ndiOutput, true);
    // Indices 7 and -1 lie outside the known outputs and change nothing; only output 2, ndiOutput,
    // turns on.
    renderer.setOutputEnabled (7, true);
    renderer.setOutputEnabled (-1, true);
    EXPECT_TRUE (renderer.isOutputEnabled (2));
    EXPECT_FALSE (renderer.isOutputEnabled (0));
    EXPECT_FALSE (renderer.isOutputEnabled (1));
    EXPECT_FALSE (renderer.isOutputEnabled (7));
}

TEST_F (PreviewRendererRender, WithoutASenderTheMessageIsDrawnAndPublished)
{
    PreviewWindow w;
    w.preview.setMeshes ({}, {}, 640, 360); // large enough for a legible message
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);
    w.preview.setOutputEnabled (PreviewRenderer::windowOutput, true);

    platform::SharedFrame::Frame frame;
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == 640; }));
    EXPECT_EQ (w.preview.getRenderer().getMessageText(), PreviewRenderer::noInputMessage);

    int white = 0, black = 0;

    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            auto c = pixelAt (frame, x, y);
            // White counts the text's pixels; black counts the opaque dark background, which must
            // cover more than half the frame.
            white += c.getBrightness() > 0.9f ? 1 : 0;
            black += c.getBrightness() < 0.1f && c.getAlpha() == 255 ? 1 : 0;
        }

    EXPECT_GT (white, 200);
    EXPECT_GT (black, frame.width * frame.height / 2);

    // A sender that registered but sends no picture changes the message.
    PatternPublisher arena ({ "--no-frames" });
    ASSERT_TRUE (arena.started);
    EXPECT_TRUE (pumpUntil ([&] { return w.preview.getRenderer().getMessageText() == PreviewRenderer::noTextureMessage; }));
}

// The framework lays text out through setlocale, which only one thread may
// call: the message is laid out on the message thread, whatever size or
// text the render thread asks for.
TEST_F (PreviewRendererRender, TheRenderThreadLaysOutNoText)
{
    // Counting starts before the window is built, so text laid out while it is created is seen
    // too.
    LocaleCallCounter::start();

    PreviewWindow w;
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);
    w.preview.setOutputEnabled (PreviewRenderer::windowOutput, true);

    auto whitePixels = [] (const platform::SharedFrame::Frame& f)
    {
        int white = 0;

        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                white += pixelAt (f, x, y).getBrightness() > 0.9f ? 1 : 0;

        return white;
    };

    platform::SharedFrame::Frame frame;

    // Landscape and portrait sizes each need a frame of exactly that size with text on it, so the
    // message is laid out again for each size.
    for (auto size : { juce::Point<int> (640, 360), juce::Point<int> (300, 500) })
    {
        w.preview.setMeshes ({}, {}, size.x, size.y);
        ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame, [&] (auto& f)
                                 { return f.width == size.x && f.height == size.y && whitePixels (f) > 100; })) << size.toString();
    }

    // Another text: a sender that registered but sends no picture.
    const auto noInputWhite = whitePixels (frame);
    PatternPublisher arena ({ "--no-frames" });
    ASSERT_TRUE (arena.started);
    EXPECT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame, [&] (auto& f)
                             { return f.width == 300 && std::abs (whitePixels (f) - noInputWhite) > 100; }));
    EXPECT_EQ (w.preview.getRenderer().getMessageText(), PreviewRenderer::noTextureMessage);

    LocaleCallCounter::stop();
    // Any call from another thread means text was laid out there, not on the message thread.
    EXPECT_EQ (LocaleCallCounter::callsFromOtherThreads(), 0) << "text was laid out off the message thread";
}

TEST_F (PreviewRendererRender, TheCompositionIsDrawnThroughTheSlicesAndReachesSpoutAndNdiTopRowFirst)
{
    PatternPublisher arena ({ "--size", "64x32" });
    ASSERT_TRUE (arena.started);

    PreviewWindow w;
    handOverStage (w.preview, 0.0f); // a hidden guide must leave the slices untouched
    // Turns on outputs 0, 1 and 2; output 2 is ndiOutput, which the NDI reader below needs.
    for (int output : { 0, 1, 2 })
        w.preview.setOutputEnabled (output, true);

    platform::SharedFrame::Frame frame;
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == outputWidth && isRed (pixelAt (f, 25, 25)); }));
    EXPECT_TRUE (w.preview.getRenderer().getMessageText().isEmpty());

    // expectPicture takes any pixel accessor, so the same checks run on the Spout frame and on the
    // NDI picture. Coordinates are output pixels with y down, so finding red at (25, 25) proves
    // the top row comes first.
    auto expectPicture = [] (auto colourAt)
    {
        EXPECT_TRUE (isRed (colourAt (25, 25)));                                          // top-left of the composition
        EXPECT_EQ (colourAt (75, 25).getARGB(), juce::Colour (0xff00ff00).getARGB());     // top-right
        EXPECT_EQ (colourAt (25, 75).getARGB(), juce::Colour (0xff0000ff).getARGB());     // bottom-left
        EXPECT_EQ (colourAt (75, 75).getARGB(), juce::Colours::white.getARGB());
        EXPECT_EQ (colourAt (150, 50).getARGB(), juce::Colour (0x00000000).getARGB());    // outside the slices, guide hidden
    };
    expectPicture ([&] (int x, int y) { return pixelAt (frame, x, y); });

    // The NDI source delivers the same picture to a reader in another process.
    auto png = juce::File::createTempFile (".png");
    juce::ChildProcess reader;
    // ReadSender reads the NDI source under the preview's sender name in another process and
    // writes it as a PNG. Its timeout of 10000 is below the 15000 given to pumpUntil, so it should
    // end first and report through its exit code.
    ASSERT_TRUE (reader.start (juce::StringArray { toolPath ("ReadSender").getFullPathName(), PreviewRenderer::previewSenderName,
                                                   png.getFullPathName(), "--ndi", "--timeout", "10000" }));
    juce::String readerOutput;
    ASSERT_TRUE (pumpUntil ([&] { return ! reader.isRunning(); }, 15000));
    readerOutput = reader.readAllProcessOutput();
    ASSERT_EQ (reader.getExitCode(), 0u) << readerOutput;
    // 30000/1001 is about 29.97 frames per second.
    EXPECT_TRUE (readerOutput.contains ("200x100 rate 30000/1001")) << readerOutput;

    auto ndiPicture = juce::ImageFileFormat::loadFrom (png);
    // The temporary file is deleted before the asserts, so nothing is left behind even if loading
    // fails.
    png.deleteFile();
    ASSERT_TRUE (ndiPicture.isValid());
    expectPicture ([&] (int x, int y) { return ndiPicture.getPixelAt (x, y); });

    // A visible guide lies over everything at its opacity.
    handOverStage (w.preview, 0.5f);
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return pixelAt (f, 150, 50).getAlpha() > 100; }));
    auto outside = pixelAt (frame, 150, 50), inside = pixelAt (frame, 25, 25);
    // Half-opaque blue over the empty half gives blue near 128. Over the red slice it mixes to red
    // and blue near 128 each, at full alpha.
    EXPECT_NEAR (outside.getBlue(), 128, 2);
    EXPECT_NEAR (inside.getRed(), 128, 2);
    EXPECT_NEAR (inside.getBlue(), 128, 2);
    EXPECT_EQ (inside.getAlpha(), 255);

    // Switching the outputs off releases both senders.
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, false);
    w.preview.setOutputEnabled (PreviewRenderer::ndiOutput, false);
    // Both the Spout and the NDI registrations must disappear.
    EXPECT_TRUE (pumpUntil ([] { return ! platform::SharedFrameReader::isRegistered (Channel::spout, PreviewRenderer::previewSenderName)
                                     && ! platform::SharedFrameReader::isRegistered (Channel::ndi, PreviewRenderer::previewSenderName); }));
}

TEST_F (PreviewRendererRender, TheWindowShowsTheCloseButtonWhichNoOutputReceives)
{
    // A solid red composition makes every slice pixel red.
    PatternPublisher arena ({ "--size", "64x32", "--pattern", "solid:ff0000" });
    ASSERT_TRUE (arena.started);

    PreviewWindow w;
    handOverStage (w.preview, 0.0f);
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);
    w.preview.setOutputEnabled (PreviewRenderer::windowOutput, true);

    platform::SharedFrame::Frame frame;
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == outputWidth && isRed (pixelAt (f, 25, 25)); }));

    // On the screen: the slices in the window, the button in its corner.
    auto& button = dynamic_cast<SvgButton&> (w.preview.getCloseButton());
    auto iconColour = button.getColourForState (false, false);
    auto buttonOnScreen = button.getScreenBounds();
    X11Probe probe;
    // The screen checks need an X11 display to grab from.
    ASSERT_TRUE (probe.isAvailable());

    auto countNear = [] (const juce::Image& picture, juce::Colour colour)
    {
        int count = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                auto c = picture.getPixelAt (x, y);
                // Counts pixels within 8 of the colour in every channel.
                count += std::abs (c.getRed() - colour.getRed()) < 8 && std::abs (c.getGreen() - colour.getGreen()) < 8
                              && std::abs (c.getBlue() - colour.getBlue()) < 8 ? 1 : 0;
            }

        return count;
    };

    // More than 40 icon-coloured pixels inside the button's screen bounds show it is drawn. (50,
    // 50) in the 400 x 200 preview lies in the left half, under the slice.
    EXPECT_TRUE (pumpUntil ([&] { return countNear (probe.grab (buttonOnScreen), iconColour) > 40; }));
    EXPECT_TRUE (isRed (probe.grab (w.preview.getScreenBounds()).getPixelAt (50, 50)));

    // Spout never receives it: the output's top-right corner stays empty.
    for (int y = 0; y < 15; ++y)
        for (int x = outputWidth - 20; x < outputWidth; ++x)
            ASSERT_EQ (pixelAt (frame, x, y).getAlpha(), 0) << x << ", " << y;

    // With the window the only output, the picture is drawn straight into it.
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, false);
    // Gives the output switch time to take effect, so the grabs below show the window-only drawing
    // rather than frames left over from before.
    pumpFor (200);
    EXPECT_TRUE (pumpUntil ([&] { return countNear (probe.grab (buttonOnScreen), iconColour) > 40; }));
    EXPECT_TRUE (isRed (probe.grab (w.preview.getScreenBounds()).getPixelAt (50, 50)));
}

TEST_F (PreviewRendererRender, ANewCompositionFrameOfTheSameSizeReplacesTheOldOne)
{
    // Arena played by this process, so each frame is sent exactly when wanted.
    platform::SharedFramePublisher arena (Channel::spout);
    // Published under compositionSenderName, the name the renderer reads the composition from.
    ASSERT_TRUE (arena.open (PreviewRenderer::compositionSenderName));

    auto publishSolid = [&] (juce::uint8 r, juce::uint8 g, juce::uint8 b)
    {
        // 64 x 32 pixels of four bytes each, RGBA with full alpha.
        std::vector<std::uint8_t> rgba (64 * 32 * 4);

        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            rgba[i] = r; rgba[i + 1] = g; rgba[i + 2] = b; rgba[i + 3] = 255;
        }

        return arena.publish (rgba.data(), 64, 32);
    };

    PreviewWindow w;
    handOverStage (w.preview, 0.0f);
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);
    ASSERT_TRUE (publishSolid (255, 0, 0));

    platform::SharedFrame::Frame frame;
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == outputWidth && isRed (pixelAt (f, 25, 25)); }));

    // Frames standing still are not fetched again, yet a new one must arrive.
    pumpFor (200);
    // After the pause the red frame has stood still, so the renderer must notice that this
    // same-sized green frame is new.
    ASSERT_TRUE (publishSolid (0, 255, 0));
    EXPECT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return pixelAt (f, 25, 25).getARGB() == 0xff00ff00; }));
    // Green at (75, 75) too shows the whole composition was replaced, not just part of it.
    EXPECT_EQ (pixelAt (frame, 75, 75).getARGB(), 0xff00ff00);
}

TEST_F (PreviewRendererRender, APreviewDrawsOnlyWhenThePictureMayHaveChanged)
{
    PreviewWindow w;
    auto& renderer = w.preview.getRenderer();
    w.preview.setOutputEnabled (PreviewRenderer::windowOutput, true);
    handOverStage (w.preview, 0.0f);

    // Settled: the frames drawn so far, once none came for a while.
    auto settledCount = [&]
    {
        int count = -1;
        // Repeats 300 ms windows until one passes with no new frame, then returns the count
        // reached.
        pumpUntil ([&]
        {
            auto before = renderer.getNumFramesDrawn();
            pumpFor (300);
            count = renderer.getNumFramesDrawn();
            return count == before;
        });
        return count;
    };

    // Only the message: once drawn, nothing more is.
    ASSERT_TRUE (pumpUntil ([&] { return renderer.getMessageText().isNotEmpty(); }));
    // No composition has been published here, so only the message is on show.
    auto idle = settledCount();
    pumpFor (1000);
    EXPECT_EQ (renderer.getNumFramesDrawn(), idle) << "an unchanged message was drawn again";

    // New meshes, a resize, a switched output: each draws anew.
    handOverStage (w.preview, 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return renderer.getNumFramesDrawn() > idle; }));
    idle = settledCount();
    w.preview.setSize (300, 150);
    EXPECT_TRUE (pumpUntil ([&] { return renderer.getNumFramesDrawn() > idle; }));
    idle = settledCount();
    // A call to setOutputEnabled, here switching NDI off, must also cause a new draw.
    w.preview.setOutputEnabled (PreviewRenderer::ndiOutput, false);
    EXPECT_TRUE (pumpUntil ([&] { return renderer.getNumFramesDrawn() > idle; }));
    idle = settledCount();

    // A composition keeps new frames coming while it is there...
    {
        // The publisher lives only in this block; leaving it takes the composition away.
        PatternPublisher arena ({ "--size", "64x32" });
        ASSERT_TRUE (arena.started);
        ASSERT_TRUE (pumpUntil ([&] { return renderer.getMessageText().isEmpty(); }));
        auto before = renderer.getNumFramesDrawn();
        // More than 5 new draws with nothing else changing shows that the composition keeps frames
        // coming.
        EXPECT_TRUE (pumpUntil ([&] { return renderer.getNumFramesDrawn() > before + 5; }));
    }

    // ...and when it has gone, the message is drawn once more, then nothing.
    ASSERT_TRUE (pumpUntil ([&] { return renderer.getMessageText().isNotEmpty(); }));
    idle = settledCount();
    pumpFor (1000);
    EXPECT_EQ (renderer.getNumFramesDrawn(), idle);
}

TEST_F (PreviewRendererRender, ANameHeldByAnotherSenderIsNeverSentTo)
{
    // This sender takes the preview's exact name first, with a 4 x 4 green picture.
    PatternPublisher squatter ({ "--name", PreviewRenderer::previewSenderName, "--size", "4x4", "--pattern", "solid:00ff00" });
    ASSERT_TRUE (squatter.started);
    ASSERT_TRUE (pumpUntil ([] { return platform::SharedFrameReader::isRegistered (Channel::spout, PreviewRenderer::previewSenderName); }));

    PreviewWindow w;
    handOverStage (w.preview, 0.0f);
    w.preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);

    // Like Spout, the sender registered a numbered name instead; the renderer
    // sees that the name is not the one it asked for and sends nothing at all.
    const auto otherName = juce::String (PreviewRenderer::previewSenderName) + "_1";
    ASSERT_TRUE (pumpUntil ([&] { return platform::SharedFrameReader::isRegistered (Channel::spout, otherName); }));
    const auto framesThen = w.preview.getRenderer().getNumFramesDrawn();
    // More than 10 frames drawn gives the renderer every chance to have sent something.
    ASSERT_TRUE (pumpUntil ([&] { return w.preview.getRenderer().getNumFramesDrawn() > framesThen + 10; }));

    platform::SharedFrame::Frame frame;
    platform::SharedFrameReader numbered (Channel::spout, otherName);
    EXPECT_FALSE (numbered.readFrame (frame)) << "the preview went out under a name nobody asked for";

    platform::SharedFrameReader reader (Channel::spout, PreviewRenderer::previewSenderName);
    ASSERT_TRUE (reader.readFrame (frame));
    // A width of 4 is the other sender's picture, so the preview never overwrote it.
    EXPECT_EQ (frame.width, 4); // still the other sender's picture
}

TEST_F (PreviewRendererRender, MovingThePreviewToAnotherWindowKeepsTheGuideAndTheSlices)
{
    PatternPublisher arena ({ "--size", "64x32" });
    ASSERT_TRUE (arena.started);

    auto preview = std::make_unique<PreviewWindow>();
    // A full-opacity guide makes the empty right half, such as (150, 50), blue.
    handOverStage (preview->preview, 1.0f);
    preview->preview.setOutputEnabled (PreviewRenderer::spoutOutput, true);

    platform::SharedFrame::Frame frame;
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == outputWidth && pixelAt (f, 150, 50).getBlue() > 240; }));

    // A second window takes the component over: the context is made anew.
    HiddenResizableWindow other ("Preview");
    // The preview is detached from its first window before the second window takes it as content.
    preview->window.clearContentComponent();
    other.setContentNonOwned (&preview->preview, true);
    other.setVisible (true);

    // The sender was released with the old context; the new one must bring the guide back.
    pumpFor (300);
    ASSERT_TRUE (readSender (Channel::spout, PreviewRenderer::previewSenderName, frame,
                             [] (auto& f) { return f.width == outputWidth && f.counter > 3; }));
    EXPECT_GT (pixelAt (frame, 150, 50).getBlue(), 240);
    // At full opacity the guide also covers the slice, so (25, 25) turns blue. Both pixels show
    // the guide survived the new context.
    EXPECT_GT (pixelAt (frame, 25, 25).getBlue(), 240);
    // other is declared after the preview's owner and is destroyed first, so it must let go of the
    // preview before then.
    other.clearContentComponent();
}
