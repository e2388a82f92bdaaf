#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How the plug-in installer reaches the user. The installer runs on a worker
// thread, so every call here may come from any thread and must return at once;
// the application routes them to its message dialogs and to quitting.
class PluginInstallerUi
{
public:
    virtual ~PluginInstallerUi() = default;

    // Shows a message dialog. The callback (possibly empty) runs later on the
    // message thread with the index of the chosen button, or -1 when the
    // dialog was closed or replaced. A request whose message equals that of
    // the dialog already open is ignored, so repeating it shows one dialog.
    virtual void showMessageAsync (const juce::String& title,
                                   const juce::String& message,
                                   const juce::StringArray& buttonTexts,
                                   std::function<void (int)> callback) = 0;

    // Closes the open dialog, but only while it still shows this message: a
    // dialog opened meanwhile by someone else (an update offer, say) stays.
    virtual void closeMessageAsync (const juce::String& message) = 0;

    // Asks the application to quit, as the main window's close button does.
    virtual void requestQuit() = 0;
};
