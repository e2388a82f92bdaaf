#pragma once

#include "platform/WakePipe.h"

#include <juce_events/juce_events.h>

namespace platform
{
    // Keeps the program to one instance per user and hands the command line of
    // a second launch to the running instance. On Linux JUCE's own mechanism
    // uses one machine-wide lock and its hand-over does nothing, so this takes
    // its place: the running instance holds a lock file and listens on a Unix
    // domain socket, both inside a folder only its user can enter, and accepts
    // connections from processes of the same user only.
    //
    // It fails closed: when the lock cannot be taken for certain, the caller
    // learns why instead of running as a second writer of the same files.
    class InstanceChannel final : private juce::Thread
    {
    public:
        // True where this channel replaces the framework's single-instance check.
        static constexpr bool replacesFrameworkInstanceCheck = true;

        enum class Role
        {
            running,        // this process holds the lock and is the instance
            secondLaunch,   // another instance holds the lock
            unavailable     // the lock could not be taken or tested: do not run
        };

        struct Start
        {
            Role role = Role::unavailable;
            std::unique_ptr<InstanceChannel> channel;   // set when running

            // Why the lock could not be taken (unavailable), or why further
            // launches cannot reach this running instance; empty when all is well.
            juce::String problem;
        };

        // Takes the lock and starts listening. Each command line received is
        // delivered on the message thread through onCommandLine.
        static Start start (std::function<void (const juce::String&)> onCommandLine);

        // The same in two steps: the lock alone, and later the listening
        // (the socket, and the thread that takes later launches). listen()
        // says why later launches cannot reach this instance, or nothing.
        static Start takeLock (std::function<void (const juce::String&)> onCommandLine);
        juce::String listen();

        ~InstanceChannel() override;

        bool isListening() const  { return listenSocket >= 0; }

        // Closes the socket so that later launches learn at once that this
        // instance takes no more documents; the lock stays held until the
        // channel is deleted.
        void stopListening();

        // Sends a command line to the running instance. Succeeds only when it
        // accepted it; otherwise the message says why it could not be reached.
        static juce::Result sendToRunningInstance (const juce::String& commandLine);

        // The folder that holds the lock and the socket: ".korvantis" in
        // XDG_RUNTIME_DIR when that is a folder private to this user, else in
        // the home folder.
        static juce::File getChannelFolder();
        static juce::File getSocketFile();
        static juce::File getLockFile();

        static constexpr int maxMessageBytes = 64 * 1024;

        // The name of the thread that listens (the system keeps fifteen characters).
        static constexpr const char* threadName = "InstanceChannel";

    private:
        InstanceChannel (int lockFd, std::function<void (const juce::String&)> onCommandLine);
        void run() override;
        void receiveFrom (int connection);

        std::function<void (const juce::String&)> onCommandLine;
        int lockFile = -1;
        int listenSocket = -1;
        WakePipe wakeForEnd;
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    };
}
