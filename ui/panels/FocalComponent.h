#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/LabeledComboBox.h"

// The inspector's lowest panel, shown while focals are selected: one option
// row per focal option, and the input area for a focal of a Look bound to an
// input preset. Each row shows the value the selected focals share (blank
// when they differ); a choice is written into every selected focal and
// committed as one step. Rows that do not apply are hidden, and the panel
// keeps its height at 20 + 30 per visible row.
class FocalComponent : public juce::Component,
                       public KorvController::Listener,
                       public juce::ComponentListener
{
public:
    FocalComponent();
    ~FocalComponent() override;

    enum Row { layoutRow = 0, flipRow, mirrorRow, coverRow, extendRow, twinRow, orientationRow, inputAreaRow, numRows };

    void selectionChanged() override;
    // A reload (undo, redo, a document loaded) rebuilds every focal: the rows
    // show the rebuilt ones.
    void modelChanged() override;

    void componentVisibilityChanged (juce::Component& component) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // 20 + 30 per visible child, the title included.
    void fitHeight();

    LabeledComboBox& getRow (int row) noexcept      { return *rows[row]; }
    juce::Label& getTitleLabel() noexcept           { return titleLabel; }

    static constexpr int rowHeight = 30;

private:
    juce::Array<FocalSlice*> findSelectedFocals() const;
    void refill();
    void showSharedValue (int row, const juce::Array<int>& values);
    void applyChoice (int row, int value);
    void writeOption (FocalSlice& focal, int row, int value) const;
    juce::String findPresetOf (const FocalSlice& focal) const;

    juce::Label titleLabel;
    BoldLabelLookAndFeel boldLook;
    juce::OwnedArray<LabeledComboBox> rows;

    // What the input-area row offers: the preset's slice names that can be
    // entries of the box, so a position in the box is a position here.
    juce::String inputAreaPreset;
    juce::StringArray inputAreaNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalComponent)
};
