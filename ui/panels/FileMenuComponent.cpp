/*
 * Builds the File panel's buttons from a fixed list whose positions match ButtonIndex, with the
 * empty-text entry serving as the disabled divider. Each click is dispatched by its button's index
 * in that list. Load and Save As go through the test hooks when these are set, and through the
 * controller otherwise. Their callbacks capture the controller pointer, not the panel.
 */
#include "ui/panels/FileMenuComponent.h"

#include "app/Palette.h"
#include "ui/panels/MainComponent.h"

namespace
{
    constexpr int rowHeight = 50, dividerHeight = 5;
}

FileMenuComponent::FileMenuComponent()
{
    // The order must match ButtonIndex, because clicks are dispatched by position.
    for (auto* text : { "New", "Load", "Save As...", "", "Relink" })
    {
        auto* button = buttons.add (new juce::TextButton (text));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    auto* dividerButton = buttons[divider];
    dividerButton->setEnabled (false);
    dividerButton->setColour (juce::TextButton::buttonColourId, Palette::accentDark);

    setSize (width, height);
}

FileMenuComponent::~FileMenuComponent() = default;

void FileMenuComponent::resized()
{
    auto area = getLocalBounds();

    for (auto* button : buttons)
        button->setBounds (area.removeFromTop (button->getButtonText().isEmpty() ? dividerHeight : rowHeight));
}

void FileMenuComponent::buttonClicked (juce::Button* button)
{
    if (controller != nullptr)
    {
        // A file dialog must never open behind the always-on-top preview window.
        controller->windowed = false;
        controller->updatePreview();

        // The divider is disabled and so never reaches here; any unknown index falls to default.
        switch (buttons.indexOf (static_cast<juce::TextButton*> (button)))
        {
            case newButton:     newDocument(); break;
            case loadButton:    loadDocument(); break;
            case saveAsButton:  saveDocumentAs(); break;
            case relinkButton:  controller->relink(); break;
            default:            break;
        }
    }

    // Runs even without a controller, so the panel closes in every case.
    if (onDone)
        onDone();
}

void FileMenuComponent::forgetSelection (KorvController& korv)
{
    // Told through the controller while the old focals still exist, so that
    // nothing that shows the selection holds on to one when they are deleted.
    korv.setSelection ({}, false, true);
}

void FileMenuComponent::newDocument()
{
    controller->startNewDocument();
    reloadMainWindowLayout();
}

void FileMenuComponent::loadDocument()
{
    auto* korv = controller;

    // Captures only the controller pointer, so the callback never reaches through this panel when
    // it runs later.
    auto onLoaded = [korv]
    {
        forgetSelection (*korv);
        korv->documentLoaded();
    };

    if (browseForDocument)
        browseForDocument (onLoaded);
    else
        controller->browseForDocument (onLoaded);
}

void FileMenuComponent::saveDocumentAs()
{
    auto* korv = controller;
    // Once a file is chosen, every listener is told through documentReloaded.
    auto onChosen = [korv] { korv->broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); }); };

    if (saveAs)
        saveAs (onChosen);
    else
        controller->saveAs (onChosen);
}

void FileMenuComponent::reloadMainWindowLayout()
{
    // Does nothing when the panel has no MainComponent ancestor.
    if (auto* main = findParentComponentOfClass<MainComponent>())
        main->resized();
}
