/*
 * Runs the updater's download-and-install job on its own thread. run() downloads the archive into
 * memory, unpacks it into a private folder below the download folder, verifies the first entry's
 * file against the publisher, launches it and then asks the application to quit; each step runs
 * only when the one before left no error and no exit was signalled. The Environment passed in
 * bundles the verifier, launcher, quit action, folder, publisher and size caps. Progress and
 * results reach the owner only through calls posted with poster. cancel() both signals the thread
 * and cancels the request, so a blocked connect or read ends too.
 */
#include "update/DownloadAndInstallThread.h"
#include "update/UpdateSettings.h"
#include "update/ArchiveUnpacker.h"

const char* const DownloadAndInstallThread::downloadFailedText = "The download failed. Are you still connected to the Internet?";
const char* const DownloadAndInstallThread::notAnArchiveText = "The downloaded file was not a valid Korvantis file.";
const char* const DownloadAndInstallThread::notStartedText = "Couldn't restart the application";

namespace
{
    constexpr int chunkSize = 8192;
}

// The real platform services and folders; the other constructor takes any Environment instead.
DownloadAndInstallThread::Environment DownloadAndInstallThread::Environment::system()
{
    Environment env;
    env.verifier = &platform::InstallerVerifier::getSystem();
    env.launcher = &platform::InstallerLauncher::getSystem();
    env.requestQuit = []
    {
        // Nothing happens when there is no application instance.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    env.downloadFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
    env.publisher = UpdateSettings::current().publisher;
    return env;
}

DownloadAndInstallThread::DownloadAndInstallThread()
    : DownloadAndInstallThread (Environment::system())
{
}

DownloadAndInstallThread::DownloadAndInstallThread (Environment environmentToUse)
    : juce::Thread ("Download Install Thread"),
      environment (std::move (environmentToUse))
{
}

DownloadAndInstallThread::~DownloadAndInstallThread()
{
    // A cancelled transfer ends within the network library's next poll, so
    // waiting is short and the thread is never killed in the middle of it.
    cancel();
    stopThread (-1);
}

bool DownloadAndInstallThread::startJob()
{
    // Message thread only; returns false while a job still runs, so two jobs never overlap.
    JUCE_ASSERT_MESSAGE_THREAD

    if (isThreadRunning())
        return false;

    // Clears what the last job left, and rearms the request, which the last cancel() left refusing
    // every open.
    error.clear();
    launched = false;
    installerFile = juce::File();
    unpackFolder = juce::File();
    request.rearm();
    return startThread();
}

void DownloadAndInstallThread::cancel()
{
    signalThreadShouldExit();
    request.cancel();
}

void DownloadAndInstallThread::run()
{
    {
        // data lives in this scope only, so the archive's memory is freed before the installer is
        // verified and launched.
        juce::MemoryBlock data;
        error = download (data);

        if (error.isEmpty() && ! threadShouldExit())
            error = unzip (data);
    }

    if (error.isEmpty() && ! threadShouldExit())
        error = restart();

    // Unverified files do not stay behind in the user's folder.
    if (! launched)
        removeUnpackedFiles();

    // A stopped job reports nothing: its owner has told the user already.
    if (error.isNotEmpty() && ! threadShouldExit())
        postFinished (false, error);

    signalThreadShouldExit();
}

juce::String DownloadAndInstallThread::download (juce::MemoryBlock& data)
{
    CancellableRequest::Options options;
    options.extraHeaders = "Accept: application/octet-stream";
    options.timeoutMs = 5000;
    // A second redirect fails the download.
    options.redirectsToFollow = 1;

    // No deadline: a large archive may take long on a slow line, and the
    // user, who watches its progress, has Cancel.

    int statusCode = 0;
    auto* stream = request.open (url, options, statusCode);

    // Only 200 counts; any other status is a failed download.
    if (stream == nullptr || statusCode != 200)
    {
        request.close();
        return downloadFailedText;
    }

    // -1 when the server sent no length: the check below then passes, and the count of received
    // bytes caps the size instead.
    const auto total = stream->getTotalLength();

    if (total > environment.maxDownloadBytes)
    {
        request.close();
        return downloadFailedText;
    }

    juce::int64 received = 0;
    bool tooLong = false;
    {
        juce::MemoryOutputStream out (data, false);
        juce::HeapBlock<char> chunk (chunkSize);

        while (! threadShouldExit())
        {
            const auto remaining = total - stream->getPosition();
            // With a known length it never asks past the end: for 20000 bytes, reads of 8192, 8192
            // and 3616. Without one, remaining is below 1 and whole chunks are read until the
            // stream runs dry.
            const auto wanted = remaining < 1 ? chunkSize : (int) juce::jmin (remaining, (juce::int64) chunkSize);
            const auto delivered = stream->read (chunk.get(), wanted);

            if (delivered <= 0)
                break;

            received += delivered;

            // Checked before the write, so no more than maxDownloadBytes is kept in memory.
            if (received > environment.maxDownloadBytes)
            {
                tooLong = true;
                break;
            }

            out.write (chunk.get(), (size_t) delivered);

            // Without a known length the bar stays empty.
            postProgress ("Downloading", total > 0 ? (float) ((double) received / (double) total) : -1.0f);
        }
    }

    // Read before close(), which destroys the stream.
    const auto broken = stream->isError();
    request.close();

    // A stop is no error; run() skips the later steps on its own.
    if (threadShouldExit())
        return {};

    // A transfer that broke off or ended short is not the archive.
    if (tooLong || broken || (total >= 0 && received != total))
        return downloadFailedText;

    return {};
}

juce::String DownloadAndInstallThread::unzip (const juce::MemoryBlock& data)
{
    // The zip owns the memory stream (true), which reads data in place rather than copying it
    // (false).
    juce::ZipFile zip (new juce::MemoryInputStream (data, false), true);
    postProgress ("Unzipping", 1.0f);

    // An archive with no entries, as a download that is no zip at all would give, ends here.
    if (zip.getNumEntries() == 0)
        return notAnArchiveText;

    ArchiveUnpacker::Limits limits;
    limits.maxUnpackedBytes = environment.maxUnpackedBytes;

    ArchiveUnpacker unpacker (environment.downloadFolder, limits);
    const auto outcome = unpacker.unpack (zip, [this] { return threadShouldExit(); });
    // Kept even on failure or stop, so run() can remove what was partly unpacked.
    unpackFolder = unpacker.getFolder();

    switch (outcome)
    {
        case ArchiveUnpacker::Outcome::failed:    return unpacker.getError();
        case ArchiveUnpacker::Outcome::stopped:   return {};
        case ArchiveUnpacker::Outcome::unpacked:  break;
    }

    // The installer is taken to be the archive's first entry; it is empty when that entry names
    // the folder itself, and restart() then fails.
    installerFile = unpacker.getFirstEntryFile();
    return {};
}

juce::String DownloadAndInstallThread::restart()
{
    postProgress ("Restarting", 1.0f);

    if (threadShouldExit())
        return {};

    // A missing file, a missing verifier or a failed check all give notStartedText.
    if (installerFile.existsAsFile() && environment.verifier != nullptr
        && environment.verifier->verify (installerFile, environment.publisher))
    {
        // A cancel that came in meanwhile must not start the installer.
        if (threadShouldExit())
            return {};

        if (environment.launcher != nullptr && environment.launcher->launch (installerFile))
        {
            // Set at once, so run() does not delete the unpacked files once the installer has been
            // launched.
            launched = true;
            postFinished (true, {});
            // The quit goes through poster, like the callbacks, rather than running on this
            // thread.
            poster.post ([this]
            {
                if (environment.requestQuit)
                    environment.requestQuit();
            });
            return {};
        }
    }

    return notStartedText;
}

void DownloadAndInstallThread::removeUnpackedFiles()
{
    // Empty before unpack made a folder, so only the folder made for this job is ever deleted.
    if (unpackFolder != juce::File() && unpackFolder.isDirectory())
        unpackFolder.deleteRecursively (false);
}

void DownloadAndInstallThread::postProgress (const juce::String& text, float fraction)
{
    // text and fraction are copied into the call, since this thread moves on before it runs;
    // onProgress is read only when it runs.
    poster.post ([this, text, fraction]
    {
        if (onProgress)
            onProgress (text, fraction);
    });
}

void DownloadAndInstallThread::postFinished (bool ok, const juce::String& errorText)
{
    poster.post ([this, ok, errorText]
    {
        if (onFinished)
            onFinished (ok, errorText);
    });
}
