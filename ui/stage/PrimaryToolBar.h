#pragma once

#include "app/KorvController.h"
#include "ui/stage/Seperator.h"
#include "ui/stage/ZoomControlComponent.h"
#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/SvgButton.h"

// The bar across the top of the main window: the zoom controls, the hand and
// magnet toggles, the document's name with a mark while changes are unsaved,
// and at the right end the toggle that shows the inspector. It mirrors the
// controller's tool flags and zoom.
class PrimaryToolBar : public juce::Component,
                       public KorvController::Listener
{
public:
    PrimaryToolBar();
    ~PrimaryToolBar() override;

    void toolsChanged() override;
    void documentReloaded() override;
    void dirtyStateChanged (bool saved) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The name shown for a document path: the file name without its last
    // extension, or the whole file name when that would leave nothing.
    static juce::String documentNameFor (const juce::String& path);

    juce::Label& getNameLabel() noexcept                    { return nameLabel; }
    SvgButton& getInfoButton() noexcept                     { return infoButton; }
    SvgButton& getHandButton() noexcept                     { return handButton; }
    SvgButton& getMagnetButton() noexcept                   { return magnetButton; }
    SvgButton& getSaveButton() noexcept                     { return saveButton; }
    Seperator& getFirstSeperator() noexcept                 { return firstSeperator; }
    Seperator& getSecondSeperator() noexcept                { return secondSeperator; }
    ZoomControlComponent& getZoomControl() noexcept         { return zoomControl; }

private:
    int nameWidth();
    void placeSaveButton();

    juce::Label nameLabel;
    BoldLabelLookAndFeel labelLookAndFeel;
    SvgButton infoButton, handButton, magnetButton, saveButton;
    Seperator firstSeperator, secondSeperator;
    ZoomControlComponent zoomControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrimaryToolBar)
};
