#pragma once

#include <juce_events/juce_events.h>

namespace platform
{
    // Keeps the program to one instance per user and hands the command line of
    // a second launch to the running instance. On Linux JUCE's own mechanism
    // uses one machine-wide lock and its hand-over does nothing, so this takes
    // its place: the running instance holds a lock file and listens on a Unix
    // domain socket, both inside a folder only its user can enter, and accepts
    // connections from processes of the same user only.
    class InstanceChannel final : private juce::Thread
    {
    public:
        // True where this channel replaces the framework's single-instance check.
        static constexpr bool replacesFrameworkInstanceCheck = true;

        // Becomes the running instance: nullptr when another one already is.
        // Each command line received is delivered on the message thread
        // through onCommandLine.
        static std::unique_ptr<InstanceChannel> becomeRunningInstance (std::function<void (const juce::String&)> onCommandLine);
        ~InstanceChannel() override;

        bool isListening() const  { return listenSocket >= 0; }

        // Sends a command line to a running instance. True only when one
        // accepted it.
        static bool sendToRunningInstance (const juce::String& commandLine);

        // The folder that holds the socket, made private to the user.
        static juce::File getChannelFolder();
        static juce::File getSocketFile();
        static juce::File getLockFile();

        static constexpr int maxMessageBytes = 64 * 1024;

    private:
        InstanceChannel (int lockFd, std::function<void (const juce::String&)> onCommandLine);
        void run() override;
        void receiveFrom (int connection);

        std::function<void (const juce::String&)> onCommandLine;
        int lockFile = -1;
        int listenSocket = -1;
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    };
}
