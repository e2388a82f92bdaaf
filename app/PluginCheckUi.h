#pragma once

#include "resolume/PluginInstallerUi.h"

// Routes the plug-in installer's requests from its worker thread to the
// program's message dialogs and to quitting.
class PluginCheckUi final : public PluginInstallerUi
{
public:
    void showMessageAsync (const juce::String& title, const juce::String& message,
                           const juce::StringArray& buttonTexts, std::function<void (int)> callback) override;
    void closeMessageAsync (const juce::String& message) override;
    void requestQuit() override;
};
