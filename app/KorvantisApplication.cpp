#include "app/KorvantisApplication.h"
#include "app/Palette.h"
#include "app/StartupCommandLine.h"
#include "ui/panels/MainComponent.h"

KorvantisApplication::~KorvantisApplication() = default;

void KorvantisApplication::initialise (const juce::String& commandLine)
{
    instanceChannel = platform::InstanceChannel::becomeRunningInstance ([this] (const juce::String& received)
    {
        anotherInstanceStarted (received);
    });

    if (instanceChannel == nullptr)
    {
        // Another instance runs: it opens our document, and we end here.
        platform::InstanceChannel::sendToRunningInstance (StartupCommandLine::forHandOver (commandLine));
        quit();
        return;
    }

    controller = std::make_unique<KorvController>();

    auto startup = StartupCommandLine::parse (commandLine);

    if (startup.previewOnly)
    {
        enterPreviewOnlyMode();
        return;
    }

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *controller);

    if (startup.document != juce::File())
        mainWindow->openDocument (startup.document);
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
    instanceChannel.reset();
    mainWindow.reset();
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

KorvantisApplication::MainWindow::MainWindow (const juce::String& name, KorvController& c)
    : DocumentWindow (name, Palette::background, DocumentWindow::allButtons), korv (c)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent (korv), true);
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

void KorvantisApplication::MainWindow::openDocument (const juce::File& file)
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->openDocument (file);
}
