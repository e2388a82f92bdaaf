#pragma once

#include "app/KorvController.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/ClickEditableLabel.h"
#include "ui/toolkit/NumberComponent.h"
#include "ui/toolkit/PointComponent.h"
#include "ui/toolkit/SvgButton.h"

class TransformableComponent;
class TransformerManager;

// The inspector's middle panel: what is selected, and the frame of the
// selection in stage coordinates (relative to the stage centre): centre,
// top-left, size, scale in percent and rotation in degrees. Typed values go
// to the stage's transformer manager. It also resets Arena slices to where
// Arena has them, links the size and scale fields, and renames a single focal.
class PositionComponent : public juce::Component,
                          public KorvController::Listener
{
public:
    PositionComponent();
    ~PositionComponent() override;

    void selectionChanged() override;
    void stageItemsChanged() override;
    void focalsChanged (Look* look, bool refreshOutlines) override;
    void toolsChanged() override;
    void modelChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the frame of the selection as the transformer manager has it now.
    void refresh();

    juce::Label& getKindLabel() noexcept            { return kindLabel; }
    juce::Label& getNameLabel() noexcept            { return nameLabel; }
    juce::Label& getTitleLabel() noexcept           { return titleLabel; }
    PointComponent& getCentreField() noexcept       { return centre; }
    PointComponent& getTopLeftField() noexcept      { return topLeft; }
    PointComponent& getSizeField() noexcept         { return size; }
    PointComponent& getScaleField() noexcept        { return scale; }
    juce::Label& getRotationLabel() noexcept        { return rotationLabel; }
    NumberComponent& getRotationField() noexcept    { return rotation; }
    SvgButton& getResetButton() noexcept            { return resetButton; }
    SvgButton& getProportionsToggle() noexcept      { return proportionsToggle; }
    // Where the bracket joining the linked rows is drawn.
    juce::Rectangle<float> getBracketBounds() const;

    // Where the stage centre lies in canvas units: shown values are relative to it.
    static constexpr float stageCentre = 46340.0f;
    static constexpr int height = 260;

private:
    // The stage's transformer manager while it frames the whole selection;
    // null while a selected item is not on the stage, so that no entry
    // reaches a frame the panel does not show.
    TransformerManager* getManager() const;
    bool framesTheSelection (const TransformerManager& manager) const;
    // Frames the selected items as their model objects are placed; false when none is placed.
    bool frameFromModel (TransformableComponent& frame) const;
    void showName();
    juce::AffineTransform getBracketPlacement() const;

    void centreChanged();
    void topLeftChanged();
    void sizeChanged();
    void scaleChanged();
    void rotationChanged();
    void proportionsToggled();
    void nameChanged();

    juce::Label kindLabel;
    ClickEditableLabel nameLabel;
    juce::Label titleLabel;
    PointComponent centre { "Center" };
    PointComponent topLeft { "TopLeft" };
    PointComponent size { "Size", "w", "h" };
    PointComponent scale { "Scale %", "w", "h" };
    BoldLabelLookAndFeel boldLook;
    juce::Label rotationLabel;
    NumberComponent rotation;
    SvgButton resetButton;
    SvgButton proportionsToggle;
    juce::Path bracket;
    BoldItalicLabelLookAndFeel boldItalicLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionComponent)
};
