/*
 * Plays a sprite sheet as a flip book: a timer steps through columns, then rows, and paint
 * stretches the current cell over the component. The frame size comes from the PNG header alone,
 * so setSpriteSheet sizes the component before any pixels exist. start runs the timer and has
 * decodeSheet call the sheet source on a std::async thread. When that finishes it posts
 * sheetDecoded to the message thread, which takes the image only if no newer decode began and the
 * player still plays. stop drops the pixels but keeps the frame position.
 */
#include "ui/stage/FlipPlayerComponent.h"

#include "BinaryData.h"

#include <system_error>

FlipPlayerComponent::FlipPlayerComponent()
{
    // Neither the player nor any child takes mouse clicks; they fall through to what lies beneath.
    setInterceptsMouseClicks (false, false);
}

FlipPlayerComponent::~FlipPlayerComponent()
{
    // A sheet still being decoded is waited for: its thread calls the source.
    if (decoding.valid())
        decoding.wait();
}

juce::Rectangle<int> FlipPlayerComponent::readPngSize (const void* data, size_t size)
{
    // The signature, then the IHDR chunk: length, type, width, height (big-endian).
    static const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    // 24 bytes reach the end of the height field, the last value read, at offset 20.
    if (data == nullptr || size < 24)
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);

    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    auto width = juce::ByteOrder::bigEndianInt (bytes + 16);
    auto height = juce::ByteOrder::bigEndianInt (bytes + 20);

    // The header holds unsigned 32-bit sizes; one beyond int's range gives an empty rectangle
    // rather than a negative size.
    if (width > (juce::uint32) std::numeric_limits<int>::max() || height > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    return { (int) width, (int) height };
}

void FlipPlayerComponent::loadSpriteSheet()
{
    // The source lambda captures nothing, so the decode thread reads only the embedded bytes; the
    // sheet holds 10 by 10 frames.
    auto size = readPngSize (BinaryData::flipSheet_png, (size_t) BinaryData::flipSheet_pngSize);

    setSpriteSheet (size, []
    {
        return juce::ImageFileFormat::loadFrom (BinaryData::flipSheet_png, (size_t) BinaryData::flipSheet_pngSize);
    }, 10, 10);
}

void FlipPlayerComponent::setSpriteSheet (juce::Rectangle<int> sheetSize, SheetSource newSource, int newColumns, int newRows)
{
    // Waiting keeps an earlier decode from outliving its source; clearing decoding then makes that
    // decode's posted sheetDecoded find no valid future and return.
    if (decoding.valid())
        decoding.wait();

    decoding = {};
    source = std::move (newSource);
    sheet = {};
    columns = juce::jmax (1, newColumns);
    rows = juce::jmax (1, newRows);
    column = row = 0;
    // Integer division: a 1000 by 1000 sheet at 10 by 10 gives 100 by 100 frames, and any
    // remainder of the sheet is never shown.
    frame = { 0, 0, sheetSize.getWidth() / columns, sheetSize.getHeight() / rows };
    setSize (frame.getWidth(), frame.getHeight());

    // Only a playing player decodes at once; a stopped one decodes on its next start.
    if (isPlaying())
        decodeSheet();
}

void FlipPlayerComponent::start()
{
    startTimer (frameInterval);
    decodeSheet();
}

void FlipPlayerComponent::decodeSheet()
{
    // A decode still under way (started before a stop) is waited for.
    if (sheet.isValid() || decoding.valid() || source == nullptr)
        return;

    // Numbering each decode lets sheetDecoded tell a completion of the current decode from one
    // posted for an earlier sheet.
    auto decode = ++decodesStarted;
    juce::Component::SafePointer<FlipPlayerComponent> player (this);

    try
    {
        // The source is captured by value, so replacing source later does not touch a running
        // decode; the SafePointer keeps the posted call from reaching a deleted player.
        decoding = std::async (std::launch::async, [sheetSource = source, player, decode]
        {
            auto pixels = sheetSource();
            juce::MessageManager::callAsync ([player, decode]
            {
                if (player != nullptr)
                    player->sheetDecoded (decode);
            });
            return pixels;
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: decoded here, as it had to be before threads.
        sheet = source();
        repaint();
    }
}

void FlipPlayerComponent::sheetDecoded (int decode)
{
    // A decode the sheet was replaced during has been dropped already.
    if (decode != decodesStarted || ! decoding.valid())
        return;

    // get leaves the future invalid, so isDecoding turns false and a later start can decode again.
    auto pixels = decoding.get();

    // Stopped meanwhile: the pixels are let go at once.
    if (isPlaying())
    {
        sheet = pixels;
        repaint();
    }
}

void FlipPlayerComponent::stop()
{
    stopTimer();
    // Column and row are kept, so a later start resumes where it stopped; a decode still running
    // is left for sheetDecoded, which drops its pixels while stopped.
    sheet = {};
}

void FlipPlayerComponent::showNextFrame()
{
    // Example with 10 by 10: column 9 of row 9 steps to column 0 of row 0, so the hundredth step
    // returns to the first frame.
    if (++column >= columns)
    {
        column = 0;

        if (++row >= rows)
            row = 0;
    }

    repaint();
}

void FlipPlayerComponent::timerCallback()
{
    showNextFrame();
}

juce::Rectangle<int> FlipPlayerComponent::getSourceArea() const
{
    // Example: 100 by 80 frames at column 3, row 2 give the area at 300,160 of 100 by 80.
    return { frame.getWidth() * column, frame.getHeight() * row, frame.getWidth(), frame.getHeight() };
}

void FlipPlayerComponent::paint (juce::Graphics& g)
{
    // Until the decode lands, frames still advance but nothing is drawn.
    if (! sheet.isValid())
        return;

    auto area = getSourceArea();
    g.setOpacity (1.0f);
    g.drawImage (sheet, 0, 0, getWidth(), getHeight(),
                 area.getX(), area.getY(), area.getWidth(), area.getHeight());
}
