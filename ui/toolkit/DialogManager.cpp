#include "ui/toolkit/DialogManager.h"

JUCE_IMPLEMENT_SINGLETON (DialogManager)

DialogManager::DialogManager()
{
    // Objects deleted at shutdown go in reverse order of creation: making sure the
    // desktop and the modal manager exist first lets this manager close its
    // window while both are still there.
    juce::Desktop::getInstance();
    juce::ModalComponentManager::getInstance();
}

DialogManager::~DialogManager()
{
    close();
    clearSingletonInstance();
}

void DialogManager::showMessage (const juce::String& title, const juce::String& message,
                                 const juce::StringArray& buttonTexts, Callback* callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::unique_ptr<Callback> callbackOwner (callback);

    if (currentDialog != nullptr && currentMessage == message)
        return;

    close();

    currentDialog = std::make_unique<DialogComponent> (title, message, buttonTexts);
    currentMessage = message;

    // The framework runs a modal state's callbacks last-attached first, so the
    // clean-up attached after the caller's runs before it: the caller's callback
    // then finds no dialog open and may show the next one.
    currentDialog->enterModalState (true, callbackOwner.release(), false);

    juce::Component::SafePointer<DialogComponent> dialog (currentDialog.get());

    juce::ModalComponentManager::getInstance()->attachCallback (
        currentDialog.get(),
        juce::ModalCallbackFunction::create ([dialog] (int)
        {
            // A dialog that was replaced or closed has been deleted, and its safe
            // pointer is null even when a newer dialog reuses its address.
            if (auto* manager = getInstanceWithoutCreating())
                manager->clearIfCurrent (dialog.getComponent());
        }));
}

void DialogManager::clearIfCurrent (const DialogComponent* dialog)
{
    if (dialog != nullptr && dialog == currentDialog.get())
    {
        currentDialog.reset();
        currentMessage.clear();
    }
}

void DialogManager::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (currentDialog == nullptr)
        return;

    // Leaving the modal state first: a modal component deleted without it would
    // report 0, the first button's index, to its caller.
    currentDialog->exitModalState (-1);
    currentDialog.reset();
    currentMessage.clear();
}

void DialogManager::showMessageAsync (const juce::String& title, const juce::String& message,
                                      const juce::StringArray& buttonTexts, Callback* callback)
{
    // Owned by the posted message, so a request that is never delivered (the
    // program is quitting) still frees its callback.
    auto pendingCallback = std::make_shared<std::unique_ptr<Callback>> (callback);

    juce::MessageManager::callAsync ([title, message, buttonTexts, pendingCallback]
    {
        getInstance()->showMessage (title, message, buttonTexts, pendingCallback->release());
    });
}

void DialogManager::closeAsync()
{
    juce::MessageManager::callAsync ([]
    {
        const juce::MessageManagerLock lock;

        if (auto* manager = getInstanceWithoutCreating())
            manager->close();
    });
}
