#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// An Xvfb of a test's own that clients reach over TCP, as a remote user's
// display or a container's is reached: the server cannot tell who a client
// is, as it can over the local socket the tests' own display uses.
class TcpXServer
{
public:
    // Starts the server on a display number nobody uses, and waits until
    // it accepts clients.
    TcpXServer();
    ~TcpXServer();

    bool isRunning() const noexcept     { return displayNumber >= 0; }

    // What DISPLAY holds for a client to reach the server over TCP.
    juce::String tcpDisplayName() const { return "127.0.0.1:" + juce::String (displayNumber); }

    // The server's start-up messages, for a test that cannot use it.
    juce::String getProblem() const     { return problem; }

private:
    pid_t pid = -1;
    int displayNumber = -1;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (TcpXServer)
};
