#pragma once

#include "ui/toolkit/DialogComponent.h"

// The one progress window of the program: a dialog with a bar and a " Cancel"
// button. Its callback receives 0 when the user cancels and 1 when the job
// closes it. It is independent of the DialogManager, so a message dialog can
// open above it.
class ProgressDialogComponent : public DialogComponent
{
public:
    ~ProgressDialogComponent() override;

    // Opens the dialog, or leaves an open one as it is (the callback is then
    // dropped unused). Takes ownership of the callback, which may be null.
    static void show (juce::ModalComponentManager::Callback* callback = nullptr);

    // Shows the text and the progress (0 to 1) while the dialog is the topmost
    // modal window; does nothing otherwise, and a skipped update is not replayed.
    static void update (const juce::String& text, float progress);

    // Ends the dialog with 1.
    static void close();

    // The open dialog, or null. Cleared whenever the dialog goes.
    static juce::Component::SafePointer<ProgressDialogComponent> instance;

    double getProgress() const      { return bar.getValue(); }

    void resized() override;
    void buttonChosen (int index) override;

private:
    // Made only by show(): the dialog deletes itself when cancelled.
    ProgressDialogComponent();

    static void ensureClosedAtShutdown();

    juce::Slider bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressDialogComponent)
};
