#pragma once

#include "app/PreferencesHandler.h"
#include "update/DownloadAndInstallThread.h"
#include "update/UpdateSettings.h"
#include "update/VersionChecker.h"
#include "update/WebRequest.h"

// Runs the whole update process: asks the maker's update service for the
// latest release, offers a newer one in the "Update available!" dialog,
// downloads and installs it when accepted, remembers a skipped version, and
// ends a check the user started on an up-to-date program with the service's
// short message. Everything here runs on the message thread; the three
// workers report back to it. Every text from the service reaches a dialog
// through ServiceText, so no reply can hold the window up.
//
// The service's settings are taken when the Updater is made.
class Updater : public PreferencesHandler
{
public:
    Updater();
    explicit Updater (DownloadAndInstallThread::Environment installEnvironment,
                      UpdateSettings settingsToUse = UpdateSettings::current());

    // Stops the request and the download (cancelling their transfers), then
    // waits for a running version check.
    ~Updater() override;

    // A silent check (the one at start-up) shows nothing unless a newer
    // release, not skipped, exists. A check already under way is not started
    // again; its result is then handled as the latest call asks.
    void checkForUpdates (bool silent);

    void handleVersionCheckResult (bool silent, const VersionChecker::VersionCheckResult& result);
    void handleUpdateDialogChoice (int buttonIndex, const VersionChecker::VersionCheckResult& result);
    void handleInstallFinished (bool ok, const juce::String& errorText);
    void handleInstallProgress (const juce::String& text, float fraction);
    void handleProgressDialogDismissed (int result);
    void showUpToDateMessage (const VersionChecker::VersionCheckResult& result, bool ok, const juce::String& reply);

    static const char* const checkFailedTitle;
    static const char* const updateTitle;
    static const char* const installFailedTitle;
    static const char* const upToDateTitle;
    static const char* const cancelledText;

    const UpdateSettings& getSettings() const                       { return settings; }
    VersionChecker& getVersionChecker()                             { return versionChecker; }
    DownloadAndInstallThread& getDownloadAndInstallThread()         { return downloadAndInstallThread; }
    WebRequest& getWebRequest()                                     { return webRequest; }

private:
    void startStatusMessageRequest (const VersionChecker::VersionCheckResult& result);
    void startInstall (juce::URL downloadUrl);

    const UpdateSettings settings;
    VersionChecker versionChecker;
    DownloadAndInstallThread downloadAndInstallThread;
    WebRequest webRequest;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Updater)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Updater)
};
