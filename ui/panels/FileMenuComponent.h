#pragma once

#include "app/KorvController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The side bar's "File" panel: New, Load, Save As and, below a divider, Relink.
// Each button runs its command and then calls onDone, which closes the panel.
class FileMenuComponent : public juce::Component,
                          public KorvController::Listener,
                          public juce::Button::Listener
{
public:
    FileMenuComponent();
    ~FileMenuComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Called right after a command was started: a file dialog may still be open.
    std::function<void()> onDone;

    // How Load and Save As ask for a file; each passes on the callback to run
    // once a document was loaded or a new file chosen. Empty: the document
    // holder's own file dialogs. Tests answer in place of the dialogs.
    std::function<void (std::function<void()>)> browseForDocument;
    std::function<void (std::function<void()>)> saveAs;

    enum ButtonIndex { newButton = 0, loadButton, saveAsButton, divider, relinkButton };
    juce::TextButton* getButton (int index) const   { return buttons[index]; }

    static constexpr int width = 135, height = 205;

private:
    void newDocument();
    void loadDocument();
    void saveDocumentAs();
    static void forgetSelection (KorvController& korv);
    void reloadMainWindowLayout();

    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileMenuComponent)
};
