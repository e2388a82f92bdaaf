#pragma once

namespace platform
{
    // The registry of Spout sender names on this machine.
    class spoutSenderNames
    {
    public:
        // True once a sender of that name is registered, even before it has sent a frame.
        bool FindSenderName (const char* senderName) const;
    };
}
