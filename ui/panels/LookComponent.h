#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/ClickEditableLabel.h"
#include "ui/toolkit/LabeledComboBox.h"
#include "ui/toolkit/PointComponent.h"
#include "ui/toolkit/SvgButton.h"

// The inspector's top panel: the current Look's name, buttons to step
// through the Looks and to add a focal, the choice of an input preset (or
// "Manual"), and for a manual Look its content size.
class LookComponent : public juce::Component,
                      public KorvController::Listener
{
public:
    LookComponent();
    ~LookComponent() override;

    void selectionChanged() override;
    void currentLookChanged() override;
    void lookRenamed (Look* look) override;
    void modelChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // "Manual", every preset, a separator and "Create...".
    juce::StringArray getInputSelectionItems() const;

    // What the setup-file chooser gives back; a cancelled chooser gives an empty file.
    void onOutputSetupChosen (const juce::File& setupFile);

    // How the Arena setup file is asked for; empty: a file chooser. Tests answer in its place.
    std::function<void (const juce::File& startFolder)> browseForOutputSetup;

    juce::Label& getNameLabel() noexcept                { return nameLabel; }
    SvgButton& getNextButton() noexcept                 { return nextButton; }
    SvgButton& getPreviousButton() noexcept             { return previousButton; }
    SvgButton& getAddFocalButton() noexcept             { return addFocalButton; }
    LabeledComboBox& getInputSelection() noexcept       { return inputSelection; }
    PointComponent& getContentSize() noexcept           { return contentSize; }

    static const juce::String manualItem, createItem;

private:
    void onNameChanged();
    void onNextLook();
    void onPreviousLook();
    void onAddFocal();
    void onContentSizeChanged (juce::int64 lookId);
    void onInputSelectionChanged();
    void chooseOutputSetup();
    void showRegionOfInterest (const Look& look);

    ClickEditableLabel nameLabel;
    SvgButton nextButton, previousButton, addFocalButton;
    LabeledComboBox inputSelection;
    PointComponent contentSize { "Content Size", "w", "h" };
    std::unique_ptr<BoldItalicLabelLookAndFeel> titleLookAndFeel;
    std::unique_ptr<BoldLabelLookAndFeel> comboLookAndFeel;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookComponent)
};
