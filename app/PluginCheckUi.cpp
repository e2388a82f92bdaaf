/*
 * Passes the installer's requests to the program's dialogs and to quitting; the close and quit
 * requests are posted to the message thread and run later there, not on the calling thread.
 */
#include "app/PluginCheckUi.h"
#include "ui/toolkit/DialogManager.h"

void PluginCheckUi::showMessageAsync (const juce::String& title, const juce::String& message,
                                      const juce::StringArray& buttonTexts, std::function<void (int)> callback)
{
    // An empty callback becomes a null modal callback.
    DialogManager::showMessageAsync (title, message, buttonTexts,
                                     callback ? juce::ModalCallbackFunction::create (std::move (callback)) : nullptr);
}

void PluginCheckUi::closeMessageAsync (const juce::String& message)
{
    juce::MessageManager::callAsync ([message]
    {
        // Closes the dialog only while it still shows the same message, so a dialog opened since
        // is left open.
        if (auto* manager = DialogManager::getInstanceWithoutCreating())
            if (manager->getCurrentDialog() != nullptr && manager->getCurrentMessage() == message)
                manager->close();
    });
}

void PluginCheckUi::requestQuit()
{
    juce::MessageManager::callAsync ([]
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}
