#pragma once

#include "app/KorvController.h"
#include "platform/InstanceChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
        MainWindow (const juce::String& name, KorvController& controller);

        void closeButtonPressed() override;
        void focusGained (FocusChangeType cause) override;
        void openDocument (const juce::File& file);

    private:
        KorvController& korv;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MainWindow* getMainWindow() const     { return mainWindow.get(); }
    KorvController* getController() const { return controller.get(); }

private:
    void enterPreviewOnlyMode();

    // Declared first so it is destroyed last: the controller goes before it.
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<KorvController> controller;
    std::unique_ptr<platform::InstanceChannel> instanceChannel;
};
