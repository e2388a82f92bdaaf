#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Runs a program as a child process with its own HOME and its output in a file,
// so tests can start the real application, signal it and read what it printed.
class ChildProgram
{
public:
    // The child starts in `workingDirectory` when one is given. Each entry of
    // `environment` either sets a variable ("NAME=value") or removes it ("NAME").
    ChildProgram (const juce::String& program, const juce::StringArray& args, const juce::File& home,
                  const juce::File& workingDirectory = {}, const juce::StringArray& environment = {});
    ~ChildProgram();

    bool isRunning();
    bool sendSignal (int signal);
    // Waits for the child to end; returns its exit code, or -1 on time-out or a crash.
    int waitForExit (int timeoutMs);
    juce::String getOutput() const  { return outputFile.loadFileAsString(); }
    pid_t getPid() const            { return pid; }

private:
    pid_t pid = -1;
    bool reaped = false;
    int exitCode = -1;
    juce::File outputFile;
};

// Polls a condition while pumping nothing; true when it held within the time.
bool waitUntil (std::function<bool()> condition, int timeoutMs);
