#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <future>

/**
    A flip-book player: shows the frames of a sprite sheet one after the
    other, row by row, a frame every 33 ms, and loops.

    The program's sheet decodes to about 93 MB, so the player holds the
    decoded pixels only while it plays: start() has them decoded, stop() lets
    them go. Decoding takes a good part of a second, so it runs on a thread
    of its own; the player shows nothing until the pixels are there, and
    steps through the frames meanwhile. Its size, the size of one frame, is
    known without decoding. It keeps its place in the loop while stopped.
*/
class FlipPlayerComponent : public juce::Component,
                            private juce::Timer
{
public:
    static constexpr int frameInterval = 33;

    // Makes the sheet's pixels when playing starts, on a thread of its own.
    using SheetSource = std::function<juce::Image()>;

    FlipPlayerComponent();
    ~FlipPlayerComponent() override;

    /** The program's own sheet of 10 x 10 frames, embedded in the binary. */
    void loadSpriteSheet();

    /** A sheet of sheetSize pixels holding columns x rows frames; each frame
        is the integer share of the size. The component takes a frame's size.
        A sheet still being decoded is waited for and dropped.
    */
    void setSpriteSheet (juce::Rectangle<int> sheetSize, SheetSource source, int columns, int rows);

    void start();
    void stop();
    bool isPlaying() const                  { return isTimerRunning(); }
    bool isSheetLoaded() const              { return sheet.isValid(); }
    bool isDecoding() const                 { return decoding.valid(); }

    /** Steps to the next frame, as every timer tick does. */
    void showNextFrame();

    int getColumn() const noexcept          { return column; }
    int getRow() const noexcept             { return row; }
    juce::Rectangle<int> getFrameSize() const noexcept  { return frame; }

    /** The part of the sheet the current frame comes from. */
    juce::Rectangle<int> getSourceArea() const;

    void paint (juce::Graphics& g) override;

    /** Width and height from a PNG's header, or an empty rectangle when the data is no PNG. */
    static juce::Rectangle<int> readPngSize (const void* data, size_t size);

private:
    void timerCallback() override;
    void decodeSheet();
    void sheetDecoded (int decode);

    SheetSource source;
    juce::Image sheet;
    std::future<juce::Image> decoding;
    int decodesStarted = 0;
    juce::Rectangle<int> frame;
    int column = 0, row = 0;
    int columns = 10, rows = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlipPlayerComponent)
};
