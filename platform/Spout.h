#pragma once

#include "platform/SharedFrame.h"

#include <memory>
#include <string>

namespace platform
{
    // Texture sharing between local programs, with the calls the preview
    // makes on Spout. One object is either a receiver or a sender.
    //
    // This build shares frames through SharedFrame segments, so another local
    // process (a test pattern publisher, a reader tool) can take Arena's place
    // or watch the preview. The GL calls need a current context.
    class Spout
    {
    public:
        Spout();
        ~Spout();

        //==============================================================================
        // Receiver
        void SetReceiverName (const char* senderName);

        // No adapter selection here: there is no NVIDIA adapter to prefer.
        bool FindNVIDIA (int& adapterIndex);
        bool SetPreferredAdapter (int adapterIndex);

        // True when a sender was connected, lost or changed its size since the
        // last call; the new size is then available from GetSenderWidth/Height.
        bool IsUpdated();
        unsigned int GetSenderWidth() const noexcept   { return senderWidth; }
        unsigned int GetSenderHeight() const noexcept  { return senderHeight; }

        // Copies the sender's latest frame into a texture already allocated at
        // the sender's size (row 0 of the frame lands in row 0 of the texture).
        bool ReceiveTexture (unsigned int textureId, unsigned int textureTarget, bool invert = false, unsigned int hostFbo = 0);
        void ReleaseReceiver();

        //==============================================================================
        // Sender
        // Registers the name. When another sender holds it, the name with
        // "_1", "_2" and so on appended is registered instead, as Spout does,
        // so a caller must compare GetSenderName with the name it asked for.
        bool SetSenderName (const char* senderName);

        // The name actually registered, empty when none is.
        const char* GetSenderName() const noexcept     { return registeredName.c_str(); }

        // Publishes the texture (width x height, RGBA). With invert, GL's
        // bottom-up rows are turned so that the published row 0 is the top.
        bool SendTexture (unsigned int textureId, unsigned int textureTarget, unsigned int width, unsigned int height,
                          bool invert = true, unsigned int hostFbo = 0);
        void ReleaseSender();

    private:
        juce::String receiverName;
        std::unique_ptr<SharedFrameReader> reader;
        unsigned int senderWidth = 0, senderHeight = 0;
        bool wasConnected = false;
        std::uint64_t lastReceivedCounter = 0;
        SharedFrame::Frame receivedFrame;

        std::unique_ptr<SharedFramePublisher> publisher;
        std::string registeredName;
        std::vector<std::uint8_t> sendBuffer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spout)
    };
}
