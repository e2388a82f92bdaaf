#pragma once

#include "ui/toolkit/DialogComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Shows at most one message dialog at a time. A request with the text already
// shown is dropped; any other replaces the open dialog, whose callback then
// receives -1. The callback otherwise receives the chosen button's index.
class DialogManager : private juce::DeletedAtShutdown
{
public:
    using Callback = juce::ModalComponentManager::Callback;

    ~DialogManager() override;

    JUCE_DECLARE_SINGLETON (DialogManager, false)

    // Message thread only. Takes ownership of the callback, which may be null.
    void showMessage (const juce::String& title, const juce::String& message,
                      const juce::StringArray& buttonTexts, Callback* callback = nullptr);

    // Any thread: posts the request to the message thread and returns at once.
    // Requests posted from one thread are shown in the order they were posted.
    static void showMessageAsync (const juce::String& title, const juce::String& message,
                                  const juce::StringArray& buttonTexts, Callback* callback = nullptr);

    // Message thread only: ends the open dialog with -1.
    void close();

    // Any thread: posts a close to the message thread.
    static void closeAsync();

    DialogComponent* getCurrentDialog() const noexcept      { return currentDialog.get(); }
    const juce::String& getCurrentMessage() const noexcept  { return currentMessage; }

private:
    DialogManager();

    void clearIfCurrent (const DialogComponent* dialog);

    std::unique_ptr<DialogComponent> currentDialog;
    juce::String currentMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogManager)
};
