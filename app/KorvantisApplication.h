#pragma once

#include "app/KorvController.h"
#include "platform/HeapWarmer.h"
#include "platform/InstanceChannel.h"
#include "platform/XEventQueueWatch.h"
#include "ui/toolkit/WindowImageKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>
#include <optional>

class KorvantisApplication final : public juce::JUCEApplication
{
public:
    KorvantisApplication() = default;
    ~KorvantisApplication() override;

    const juce::String getApplicationName() override       { return "Korvantis"; }
    const juce::String getApplicationVersion() override    { return "1.5.3"; }
    bool moreThanOneInstanceAllowed() override             { return platform::InstanceChannel::replacesFrameworkInstanceCheck; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow final : public juce::DocumentWindow
    {
    public:
        // The window alone, still without content and not yet shown.
        explicit MainWindow (const juce::String& name);

        // The window showing the controller's document.
        MainWindow (const juce::String& name, KorvController& controller);

        // Fills the window with the program's content and shows it. The
        // content calls beforeText before it lays out any text (see
        // MainComponent).
        void showContent (KorvController& controller, std::function<void()> beforeText = {});

        void closeButtonPressed() override;
        void focusGained (FocusChangeType cause) override;
        void openDocument (const juce::File& file);
        void paintOverChildren (juce::Graphics&) override;

    private:
        WindowImageKeeper imageKeeper { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MainWindow* getMainWindow() const     { return mainWindow.get(); }
    KorvController* getController() const { return controller.get(); }

    // How far each of the start's two building threads (the message thread
    // and the document's worker) grows its heap ahead, for the size of what
    // the start builds from (the last used document, or Arena's setup):
    // nothing for a small one.
    static std::size_t heapBurstFor (std::size_t bytesBuiltFrom);

private:
    void handOverToRunningInstance (const juce::String& commandLine);
    std::future<KorvController::ReadAhead> readAheadAsync (KorvController::DocumentBytes lastUsed, std::optional<SetupBytes> setup,
                                                           std::size_t heapBurst);
    static std::future<void> layOutFirstTextAsync();
    static std::optional<KorvController::ReadAhead> takeDocument (std::future<KorvController::ReadAhead>& read);
    void refuseToStart (const juce::String& problem);
    void removeLeftoversOfInterruptedSaves();
    void enterPreviewOnlyMode();

    // Set once the desktop is made: from then on workers may open files.
    juce::WaitableEvent desktopMade { true };
    std::unique_ptr<platform::HeapWarmer> heapWarmer;

    // Members go in reverse order: the controller (which writes the last
    // change) before the main window member, and the instance lock last of all.
    std::unique_ptr<platform::InstanceChannel> instanceChannel;
    std::unique_ptr<platform::XEventQueueWatch> xEventQueueWatch;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<KorvController> controller;
};
