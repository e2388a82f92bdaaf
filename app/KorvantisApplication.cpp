#include "app/KorvantisApplication.h"
#include "app/Palette.h"
#include "app/ProgramFolder.h"
#include "app/SafeFileWriter.h"
#include "app/StartupCommandLine.h"
#include "platform/ThreadHeap.h"
#include "platform/XEventQueueWatch.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/panels/MainComponent.h"

#include <iostream>

namespace
{
    // Well after the first frames, when the heaps the start grew go back to
    // the allocator's own settings.
    constexpr int heapHandBackDelayMs = 2000;
}

KorvantisApplication::~KorvantisApplication() = default;

void KorvantisApplication::initialise (const juce::String& commandLine)
{
    // The lock first: until this process knows it is the only instance, it
    // reads and writes nothing of the program's.
    auto instance = platform::InstanceChannel::takeLock ([this] (const juce::String& received)
    {
        anotherInstanceStarted (received);
    });

    if (instance.role == platform::InstanceChannel::Role::secondLaunch)
    {
        handOverToRunningInstance (commandLine);
        return;
    }

    if (instance.role == platform::InstanceChannel::Role::unavailable)
    {
        refuseToStart (instance.problem);
        return;
    }

    instanceChannel = std::move (instance.channel);

    // Making the desktop, the framework starts a child process to ask for the
    // desktop's theme (on some desktops one more, for its scale), and closes
    // each child's pipe twice: a file or socket another thread opened in
    // between would lose its descriptor, and a document being read would read
    // as damaged. So while the desktop is made no thread of ours opens
    // anything: the last used document is read into memory here first, and
    // only parsed on a worker meanwhile; without a document, so is Arena's
    // setup file (a preset it names, or a document that cannot be read,
    // wait for the desktop). The threads that open files or sockets start
    // once the desktop is made.
    //
    // The wait for the theme's child is also when the heaps the start fills
    // are brought into memory ahead (see HeapWarmer), when what the start
    // builds from is large enough to pay for it; they go back to the
    // allocator's own settings once the first frames are up.
    auto lastUsed = KorvController::readDocumentBytes (PreferencesHandler().getLastUsedFile());
    std::optional<SetupBytes> setup;

    if (! lastUsed.content.has_value())
        setup = readSetupBytes (findArenaFolder());

    const auto sizeOf = [] (const std::optional<juce::MemoryBlock>& bytes) { return bytes.has_value() ? bytes->getSize() : 0; };
    const auto heapBurst = heapBurstFor (setup.has_value() ? sizeOf (setup->advancedOutput) : sizeOf (lastUsed.content));
    heapWarmer = std::make_unique<platform::HeapWarmer>();
    heapWarmer->warmAsync (platform::ThreadHeap::prepareForBurst (heapBurst), heapBurst);

    auto documentRead = readAheadAsync (std::move (lastUsed), std::move (setup), heapBurst);
    juce::Desktop::getInstance();
    heapWarmer->waitIsOver();
    desktopMade.signal();
    juce::Timer::callAfterDelay (heapHandBackDelayMs, [] { platform::ThreadHeap::handBack(); });
    instance.problem = instanceChannel->listen();

    auto startup = StartupCommandLine::parse (commandLine);

    // Making the window keeps the message thread waiting on the window
    // system for a good while. Meanwhile, on workers, the document's screens
    // are made (or, on a first start, Arena's setup imported), and the first
    // text is laid out (or, when no thread can be started, each is done when
    // it is waited for).
    auto firstText = layOutFirstTextAsync();
    const auto waitForFirstText = [&firstText] { firstText.wait(); };

    xEventQueueWatch = std::make_unique<platform::XEventQueueWatch>();

    if (! startup.previewOnly)
    {
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
    }

    controller = std::make_unique<KorvController> (KorvController::StartupJobs::run, takeDocument (documentRead));
    removeLeftoversOfInterruptedSaves();

    if (instance.problem.isNotEmpty())
        DialogManager::showMessageAsync ("Only this window...",
                                         "Korvantis runs, but documents opened by launching it again cannot reach this window: "
                                             + instance.problem + ".",
                                         { "Ok" });

    if (startup.previewOnly)
    {
        waitForFirstText();
        enterPreviewOnlyMode();
        return;
    }

    mainWindow->showContent (*controller, waitForFirstText);
    waitForFirstText();

    if (startup.document != juce::File())
        mainWindow->openDocument (startup.document);
}

std::size_t KorvantisApplication::heapBurstFor (std::size_t bytesBuiltFrom)
{
    // Building the window from a document, or from Arena's setup, fills
    // about sixteen times its size on each of the two threads (a show-sized
    // one, over a megabyte, fills the most a burst grows by).
    const auto burst = juce::jmin (bytesBuiltFrom * 16, platform::ThreadHeap::largestBurstBytes);
    return burst < platform::ThreadHeap::smallestBurstBytes ? 0 : burst;
}

std::future<KorvController::ReadAhead> KorvantisApplication::readAheadAsync (KorvController::DocumentBytes bytes,
                                                                             std::optional<SetupBytes> setup,
                                                                             std::size_t heapBurst)
{
    return std::async (std::launch::async | std::launch::deferred,
                       [this, bytes = std::move (bytes), setup = std::move (setup), heapBurst]() mutable
    {
        heapWarmer->warmAsync (platform::ThreadHeap::prepareForBurst (heapBurst), heapBurst);
        return KorvController::readAhead (std::move (bytes), std::move (setup), [this] { desktopMade.wait(); });
    });
}

std::future<void> KorvantisApplication::layOutFirstTextAsync()
{
    // The first text laid out lists the system's fonts and unpacks the
    // framework's Unicode tables, which takes tens of milliseconds. The
    // framework's font list must not be built by two threads at once:
    // nothing on the message thread lays out or measures text before this
    // is waited for. Making the window, the controller and the stage's items
    // do not; the content waits for it before it makes its panels.
    //
    // The typeface is asked for directly, not through the default look and
    // feel: the message thread makes and replaces that one meanwhile.
    return std::async (std::launch::async | std::launch::deferred, []
    {
        auto typeface = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::FontOptions()));
        juce::TextLayout::getStringWidth (juce::Font (juce::FontOptions().withTypeface (typeface)), "0");
    });
}

std::optional<KorvController::ReadAhead> KorvantisApplication::takeDocument (std::future<KorvController::ReadAhead>& read)
{
    if (! read.valid())
        return std::nullopt;

    return read.get();
}

void KorvantisApplication::handOverToRunningInstance (const juce::String& commandLine)
{
    // Another instance runs: it opens our document, and we end here. When it
    // cannot be reached, whoever launched us learns why.
    auto handedOver = platform::InstanceChannel::sendToRunningInstance (StartupCommandLine::forHandOver (commandLine));

    if (handedOver.failed())
    {
        std::cerr << "Korvantis is already running, but the command line could not be handed to it: "
                  << handedOver.getErrorMessage() << std::endl;
        setApplicationReturnValue (1);
    }

    quit();
}

void KorvantisApplication::refuseToStart (const juce::String& problem)
{
    // Without the lock another instance may be running unseen, and two would
    // save the same document and mapping file over each other: say so and end.
    setApplicationReturnValue (1);
    std::cerr << "Korvantis cannot make sure it runs only once: " << problem << std::endl;

    DialogManager::getInstance()->showMessage ("Korvantis cannot start",
                                               "Korvantis makes sure that only one copy of it runs, so that two never save "
                                               "the same files over each other. It cannot do so now: " + problem
                                                   + ".\n\nPlease fix this and start Korvantis again.",
                                               { "Ok" },
                                               juce::ModalCallbackFunction::create ([] (int) { quit(); }));
}

void KorvantisApplication::removeLeftoversOfInterruptedSaves()
{
    // With the lock held no other instance writes here; a minute is far longer
    // than any save takes, so nothing removed can still be in use.
    const auto minimumAge = juce::RelativeTime::minutes (1);
    auto programFolder = getDocumentsFolder();

    for (auto folder : { programFolder, programFolder.getChildFile ("preferences"), programFolder.getChildFile ("inputs") })
        removeStaleTemporaryFilesIn (folder, minimumAge);

    // A document elsewhere may share its folder with other files: only its own.
    removeStaleTemporaryFiles (controller->getLastUsedFile(), minimumAge);
}

void KorvantisApplication::enterPreviewOnlyMode()
{
    controller->windowed = true;
    controller->updatePreview();

    // Closing the preview window is the only control of this mode; other
    // preview updates (setup changes, undo) must not end the program.
    auto* korv = controller.get();
    controller->previewCallback = [korv]
    {
        if (! korv->windowed)
            JUCEApplication::quit();
    };
}

void KorvantisApplication::shutdown()
{
    // Later launches are refused from now on, but the lock stays held until
    // the controller has written its last change.
    if (instanceChannel != nullptr)
        instanceChannel->stopListening();

    mainWindow.reset();
    xEventQueueWatch.reset();
}

void KorvantisApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    auto file = StartupCommandLine::documentFrom (commandLine);

    if (file != juce::File())
        mainWindow->openDocument (file);
}

void KorvantisApplication::systemRequestedQuit()
{
    quit();
}

KorvantisApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, Palette::background, DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
}

KorvantisApplication::MainWindow::MainWindow (const juce::String& name, KorvController& controller)
    : MainWindow (name)
{
    showContent (controller);
}

void KorvantisApplication::MainWindow::showContent (KorvController& controller, std::function<void()> beforeText)
{
    setContentOwned (new MainComponent (controller, std::move (beforeText)), true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    setFullScreen (true);

    // The window's keys reach the content only while it has the focus, and
    // text fields give the focus back to the window's first child when they
    // are done: that must be the content, not the (hidden) resizing border.
    if (auto* content = getContentComponent())
    {
        content->toBack();
        content->grabKeyboardFocus();
    }
}

void KorvantisApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void KorvantisApplication::MainWindow::focusGained (FocusChangeType)
{
    // The window's keys are handled by its content, which sees only the keys
    // pressed while it or one of its children has the focus.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

void KorvantisApplication::MainWindow::paintOverChildren (juce::Graphics&)
{
    imageKeeper.windowPainted();
}

void KorvantisApplication::MainWindow::openDocument (const juce::File& file)
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->openDocument (file);
}
