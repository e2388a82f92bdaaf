/*
 * Drives the update on the message thread as a chain of callbacks: a check's result leads to a
 * status request, an error dialog or the update question, and accepting it starts the install job
 * and a progress dialog whose dismissal can cancel the job. Dialog callbacks reach the Updater
 * through weak references, so one arriving after it is destroyed does nothing.
 */
#include "update/Updater.h"
#include "update/ServiceText.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/ProgressDialogComponent.h"

const char* const Updater::checkFailedTitle = "Something went wrong";
const char* const Updater::updateTitle = "Update available!";
const char* const Updater::installFailedTitle = "Something went wrong...";
const char* const Updater::upToDateTitle = "All good!";
const char* const Updater::cancelledText = "You cancelled the update...";

namespace
{
    // Button indices of the update question, in the order its buttons are passed: OK, Cancel,
    // Skip.
    enum UpdateChoice { install = 0, decline = 1, skip = 2 };
}

Updater::Updater()
    : Updater (DownloadAndInstallThread::Environment::system())
{
}

Updater::Updater (DownloadAndInstallThread::Environment installEnvironment, UpdateSettings settingsToUse)
    : settings (std::move (settingsToUse)),
      downloadAndInstallThread (std::move (installEnvironment))
{
}

Updater::~Updater()
{
    // Dialogs still open may outlive this Updater: their callbacks find it gone.
    masterReference.clear();
}

void Updater::checkForUpdates (bool silent)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Set first: a check under way reports to the latest caller.
    versionChecker.onResult = [this, silent] (VersionChecker::VersionCheckResult result)
    {
        handleVersionCheckResult (silent, result);
    };

    versionChecker.startCheck (settings.getOverviewUrl(), settings.requestDeadlineMs);
}

void Updater::handleVersionCheckResult (bool silent, const VersionChecker::VersionCheckResult& result)
{
    if (result.status == VersionChecker::latest)
    {
        if (! silent)
            startStatusMessageRequest (result);

        return;
    }

    // Any status other than newer or latest is a failure, shown with the checker's message only on
    // a check the user asked for.
    if (result.status != VersionChecker::newer)
    {
        if (! silent)
            DialogManager::getInstance()->showMessage (checkFailedTitle, result.message, { "OK" });

        return;
    }

    // A skipped version is hidden only on silent checks; a check the user asked for offers it
    // again.
    if (silent && isSkippedVersion (result.latestVersion))
        return;

    // Each part from the service is cut on its own, so the question stays whole.
    const auto question = ServiceText::forDialog (result.releaseNotes) + "\n"
                        + "Would you like to download and install version "
                        + ServiceText::forDialog (result.latestVersion) + "?";

    // The dialog may outlive this Updater, so its callback holds a weak reference and a copy of
    // the result.
    juce::WeakReference<Updater> self (this);
    DialogManager::getInstance()->showMessage (updateTitle, question, { "OK", "Cancel", "Skip" },
        juce::ModalCallbackFunction::create ([self, result] (int choice)
        {
            if (auto* updater = self.get())
                updater->handleUpdateDialogChoice (choice, result);
        }));
}

void Updater::handleUpdateDialogChoice (int buttonIndex, const VersionChecker::VersionCheckResult& result)
{
    if (buttonIndex == skip)
    {
        setSkippedVersion (result.latestVersion);
        return;
    }

    // Any index other than install or skip, such as Cancel's 1, does nothing.
    if (buttonIndex != install)
        return;

    startInstall (result.downloadUrl);

    juce::WeakReference<Updater> self (this);
    ProgressDialogComponent::show (juce::ModalCallbackFunction::create ([self] (int dismissal)
    {
        if (auto* updater = self.get())
            updater->handleProgressDialogDismissed (dismissal);
    }));
}

void Updater::startInstall (juce::URL downloadUrl)
{
    auto& job = downloadAndInstallThread;

    if (job.isThreadRunning())
    {
        // A job still going on is left alone; one that was cancelled is only
        // ending, and its fields are not touched before it has.
        if (! job.threadShouldExit())
            return;

        // Waiting here means the ending run no longer reads url or the callbacks when they are
        // reassigned below.
        job.waitForThreadToExit (-1);
    }

    // These callbacks capture this directly; the job is a member, and its poster drops calls still
    // queued when it is destroyed.
    job.onFinished = [this] (bool ok, juce::String errorText) { handleInstallFinished (ok, errorText); };
    job.onProgress = [this] (juce::String text, float fraction) { handleInstallProgress (text, fraction); };
    job.url = std::move (downloadUrl);
    job.startJob();
}

void Updater::handleInstallFinished (bool ok, const juce::String& errorText)
{
    // The progress dialog closes on every outcome, success included; only a failure adds a
    // message.
    ProgressDialogComponent::close();

    // The error may name an entry of the archive the service sent.
    if (! ok)
        DialogManager::getInstance()->showMessage (installFailedTitle, ServiceText::forDialog (errorText), { "OK" });
}

void Updater::handleInstallProgress (const juce::String& text, float fraction)
{
    ProgressDialogComponent::update (text, fraction);
}

void Updater::handleProgressDialogDismissed (int result)
{
    // A result of 0 is taken as the user cancelling; any other result leaves the job running.
    if (result != 0)
        return;

    juce::WeakReference<Updater> self (this);
    // The cancelled text goes out through a posted call, so it reaches onFinished after this
    // dialog callback has returned, and not at all if the Updater is gone by then.
    juce::MessageManager::callAsync ([self]
    {
        if (auto* updater = self.get())
            if (auto& finished = updater->downloadAndInstallThread.onFinished)
                finished (false, cancelledText);
    });

    downloadAndInstallThread.cancel();
}

void Updater::startStatusMessageRequest (const VersionChecker::VersionCheckResult& result)
{
    // The version result is copied into the callback so the up-to-date text can begin with its
    // message once the reply arrives.
    webRequest.onResponse = [this, result] (bool ok, juce::String reply)
    {
        showUpToDateMessage (result, ok, reply);
    };

    webRequest.startRequest (settings.getStatusMessageUrl(), settings.requestDeadlineMs);
}

void Updater::showUpToDateMessage (const VersionChecker::VersionCheckResult& result, bool ok, const juce::String& reply)
{
    auto text = result.message;

    // The service wraps its message in quotes and ends it with a line break.
    if (ok)
        text += ServiceText::forDialog (reply.substring (1, reply.length() - 3));

    DialogManager::showMessageAsync (upToDateTitle, text, { "OK" });
}
