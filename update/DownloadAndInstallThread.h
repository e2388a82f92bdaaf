#pragma once

#include "update/CancellableRequest.h"
#include "update/MessageThreadPoster.h"
#include "platform/InstallerLauncher.h"
#include "platform/InstallerVerifier.h"

#include <juce_events/juce_events.h>

// Carries out an accepted update on a thread of its own: downloads the
// installer archive into memory, unpacks it into a fresh private folder inside
// the user's "Downloads" folder, starts the archive's first entry once its
// publisher's signature holds, and asks the program to quit.
class DownloadAndInstallThread : public juce::Thread
{
public:
    // What the job works with; tests substitute their own.
    struct Environment
    {
        const platform::InstallerVerifier* verifier = nullptr;
        platform::InstallerLauncher* launcher = nullptr;
        std::function<void()> requestQuit;   // message thread
        juce::File downloadFolder;
        juce::String publisher;
        juce::int64 maxDownloadBytes = (juce::int64) 512 << 20;
        juce::int64 maxUnpackedBytes = (juce::int64) 1 << 30;

        // The system's verifier and launcher, the application's quit, the
        // user's "Downloads" folder and the build's publisher.
        static Environment system();
    };

    static const char* const downloadFailedText;
    static const char* const notAnArchiveText;
    static const char* const notStartedText;

    DownloadAndInstallThread();
    explicit DownloadAndInstallThread (Environment environmentToUse);

    // Stops a running job (cancelling its transfer) and waits for it to end.
    ~DownloadAndInstallThread() override;

    // Message thread. Both are read there only, when a posted call arrives;
    // the owner sets them only while the thread does not run.
    std::function<void (bool, juce::String)> onFinished;
    std::function<void (juce::String, float)> onProgress;

    // Set by the owner before each start.
    juce::URL url;

    // Message thread, while the thread does not run: starts one job.
    bool startJob();

    // Any thread: asks a running job to stop and ends its transfer at once.
    void cancel();

    void run() override;

    juce::String download (juce::MemoryBlock& data);
    juce::String unzip (const juce::MemoryBlock& data);
    juce::String restart();

    const juce::File& getDownloadFolder() const    { return environment.downloadFolder; }
    const juce::File& getInstallerFile() const     { return installerFile; }
    const juce::File& getUnpackFolder() const      { return unpackFolder; }
    const juce::String& getError() const           { return error; }

private:
    void postProgress (const juce::String& text, float fraction);
    void postFinished (bool ok, const juce::String& errorText);
    void removeUnpackedFiles();

    Environment environment;
    juce::File unpackFolder;
    juce::File installerFile;
    juce::String error;
    bool launched = false;
    CancellableRequest request;
    MessageThreadPoster poster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadAndInstallThread)
};
