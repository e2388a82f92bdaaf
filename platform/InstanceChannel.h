#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
    // Hands the command line of a second launch to the running instance.
    // JUCE's own hand-over does nothing on Linux, so the running instance
    // listens on a Unix domain socket inside a folder only its user can enter,
    // and accepts connections from processes of the same user only.
    class InstanceChannel final : private juce::Thread
    {
    public:
        // Starts listening; each command line received is delivered on the
        // message thread through onCommandLine.
        explicit InstanceChannel (std::function<void (const juce::String&)> onCommandLine);
        ~InstanceChannel() override;

        bool isListening() const  { return listenSocket >= 0; }

        // Sends a command line to a running instance. True only when one
        // accepted it.
        static bool sendToRunningInstance (const juce::String& commandLine);

        // The folder that holds the socket, made private to the user.
        static juce::File getChannelFolder();
        static juce::File getSocketFile();

        static constexpr int maxMessageBytes = 64 * 1024;

    private:
        void run() override;
        void receiveFrom (int connection);

        std::function<void (const juce::String&)> onCommandLine;
        int listenSocket = -1;
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    };
}
