/*
 * Implements the Spout calls on SharedFrame segments. The receiver side opens a SharedFrameReader
 * for the chosen name on the first IsUpdated, polls its size and connection there, and uploads
 * frames into a GL texture in ReceiveTexture. lastReceivedCounter links those two calls: IsUpdated
 * zeroes it on any change, so the next ReceiveTexture uploads again into the texture the caller
 * has just reallocated. The sender side registers a name through SharedFramePublisher and
 * publishes a texture read back with glGetTexImage.
 */
#include "platform/Spout.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace platform
{
    using namespace juce::gl;

    namespace
    {
        // Swaps row top with row bottom while moving inward, so height 4 swaps rows 0 and 3, then
        // 1 and 2, and an odd height leaves its middle row in place. Rows are assumed tightly
        // packed at width * 4 bytes.
        void flipRows (std::vector<std::uint8_t>& rgba, int width, int height)
        {
            auto rowBytes = (std::size_t) width * 4;

            for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
                std::swap_ranges (rgba.begin() + (std::ptrdiff_t) (top * rowBytes),
                                  rgba.begin() + (std::ptrdiff_t) ((top + 1) * rowBytes),
                                  rgba.begin() + (std::ptrdiff_t) (bottom * rowBytes));
        }
    }

    Spout::Spout() = default;

    Spout::~Spout()
    {
        ReleaseReceiver();
        ReleaseSender();
    }

    //==============================================================================
    void Spout::SetReceiverName (const char* senderName)
    {
        ReleaseReceiver();
        // A null name becomes empty, and IsUpdated then reports nothing.
        receiverName = juce::String::fromUTF8 (senderName != nullptr ? senderName : "");
    }

    bool Spout::FindNVIDIA (int& adapterIndex)
    {
        adapterIndex = -1;
        return false;
    }

    bool Spout::SetPreferredAdapter (int)
    {
        return false;
    }

    bool Spout::IsUpdated()
    {
        if (receiverName.isEmpty())
            return false;

        // Made on the first poll after a name is set; ReleaseReceiver drops it, so a new name
        // opens a new reader.
        if (reader == nullptr)
            reader = std::make_unique<SharedFrameReader> (SharedFrame::Channel::spout, receiverName);

        int width = 0, height = 0;

        // A size that cannot be read counts as 0 x 0. A sender at 1920 x 1080 that goes away
        // therefore reports a change, with both sides then 0.
        if (! reader->readSize (width, height))
            width = height = 0;

        auto connected = reader->isConnected();
        auto changed = connected != wasConnected
                    || (unsigned int) width != senderWidth
                    || (unsigned int) height != senderHeight;

        wasConnected = connected;
        senderWidth = (unsigned int) width;
        senderHeight = (unsigned int) height;

        if (changed)
            lastReceivedCounter = 0; // the caller re-allocates the texture: fill it again

        return changed;
    }

    bool Spout::ReceiveTexture (unsigned int textureId, unsigned int textureTarget, bool invert, unsigned int)
    {
        // Until IsUpdated has seen a nonzero size, there is nothing to upload.
        if (reader == nullptr || textureId == 0 || senderWidth == 0 || senderHeight == 0)
            return false;

        // A frame already in the texture is not copied out again (8 MB a
        // frame at 1920 x 1080).
        if (lastReceivedCounter != 0 && reader->readCounter() == lastReceivedCounter)
            return true;

        if (! reader->readFrame (receivedFrame))
            return false;

        // A frame of another size belongs to the next IsUpdated; never write
        // past the texture's storage.
        if ((unsigned int) receivedFrame.width != senderWidth || (unsigned int) receivedFrame.height != senderHeight)
            return false;

        // A frame that carries the counter already uploaded is not uploaded again.
        if (receivedFrame.counter == lastReceivedCounter)
            return true;

        if (invert)
            flipRows (receivedFrame.rgba, receivedFrame.width, receivedFrame.height);

        glBindTexture (textureTarget, textureId);
        // Each row is width * 4 bytes, so an alignment of 4 always matches the buffer's tight
        // packing.
        glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D (textureTarget, 0, 0, 0, receivedFrame.width, receivedFrame.height,
                         GL_RGBA, GL_UNSIGNED_BYTE, receivedFrame.rgba.data());
        // Remembered so that the next call can skip the copy through readCounter alone.
        lastReceivedCounter = receivedFrame.counter;
        return true;
    }

    void Spout::ReleaseReceiver()
    {
        reader.reset();
        // Cleared so that a sender present at the next IsUpdated is reported as a change.
        wasConnected = false;
        senderWidth = senderHeight = 0;
        lastReceivedCounter = 0;
    }

    //==============================================================================
    bool Spout::SetSenderName (const char* senderName)
    {
        ReleaseSender();

        if (senderName == nullptr)
            return false;

        const auto asked = juce::String::fromUTF8 (senderName);

        // Tries the asked name first, then name_1 up to name_99: 100 candidates in all.
        for (int suffix = 0; suffix < 100; ++suffix)
        {
            const auto name = suffix == 0 ? asked : asked + "_" + juce::String (suffix);
            auto candidate = std::make_unique<SharedFramePublisher> (SharedFrame::Channel::spout);

            if (candidate->open (name))
            {
                publisher = std::move (candidate);
                registeredName = name.toStdString();
                return true;
            }

            // Only a name held by another sender is worth another try.
            if (! SharedFrameReader::isRegistered (SharedFrame::Channel::spout, name))
                return false;
        }

        // Every one of the 100 names is held by another sender.
        return false;
    }

    bool Spout::SendTexture (unsigned int textureId, unsigned int textureTarget, unsigned int width, unsigned int height,
                             bool invert, unsigned int)
    {
        // Sizes above SharedFrame::maxSide are refused before anything is read back.
        if (publisher == nullptr || textureId == 0 || width == 0 || height == 0
            || width > (unsigned int) SharedFrame::maxSide || height > (unsigned int) SharedFrame::maxSide)
            return false;

        glBindTexture (textureTarget, textureId);

        GLint textureWidth = 0, textureHeight = 0;
        // The size of level 0 of the texture just bound.
        glGetTexLevelParameteriv (textureTarget, 0, GL_TEXTURE_WIDTH, &textureWidth);
        glGetTexLevelParameteriv (textureTarget, 0, GL_TEXTURE_HEIGHT, &textureHeight);

        // Reading a texture of another size would overrun the buffer.
        if ((unsigned int) textureWidth != width || (unsigned int) textureHeight != height)
            return false;

        // 1920 x 1080 gives 8,294,400 bytes; the buffer is reused from frame to frame.
        sendBuffer.resize ((std::size_t) width * height * 4);
        glPixelStorei (GL_PACK_ALIGNMENT, 4);
        glGetTexImage (textureTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, sendBuffer.data());

        if (invert)
            flipRows (sendBuffer, (int) width, (int) height);

        return publisher->publish (sendBuffer.data(), (int) width, (int) height);
    }

    void Spout::ReleaseSender()
    {
        publisher.reset();
        registeredName.clear();
    }
}
