/*
 * Answers whether a Spout sender name is known by checking SharedFrameReader's registry for the
 * spout channel.
 */
#include "platform/spoutSenderNames.h"

#include "platform/SharedFrame.h"

namespace platform
{
    bool spoutSenderNames::FindSenderName (const char* senderName) const
    {
        // A null name counts as unregistered; any other is read as UTF-8.
        return senderName != nullptr
            && SharedFrameReader::isRegistered (SharedFrame::Channel::spout, juce::String::fromUTF8 (senderName));
    }
}
