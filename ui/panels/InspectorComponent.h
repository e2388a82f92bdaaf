#pragma once

#include "app/KorvController.h"
#include "ui/panels/FocalComponent.h"
#include "ui/panels/LookComponent.h"
#include "ui/panels/PositionComponent.h"
#include "ui/toolkit/NumberEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's right-hand column, 350 wide: the Look panel on top, the
// position panel while something is selected, and the focal options panel
// while only focals are. It shows while the tool bar's info toggle is on,
// sizes itself to the panels it shows, and gives Tab its order through
// their number fields.
class InspectorComponent : public juce::Component,
                           public KorvController::Listener,
                           public NumberEditor::Traverser,
                           public juce::ComponentListener
{
public:
    InspectorComponent();
    ~InspectorComponent() override;

    void selectionChanged() override;
    void toolsChanged() override;
    void modelChanged() override;
    void stageItemsChanged() override   {}
    void currentLookChanged() override  {}

    void resized() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    // The top panel's height: taller while it shows the content size of a manual Look.
    int getLookPanelHeight() const;

    LookComponent& getLookPanel() noexcept          { return lookPanel; }
    PositionComponent& getPositionPanel() noexcept  { return positionPanel; }
    FocalComponent& getFocalPanel() noexcept        { return focalPanel; }

    static constexpr int width = 350;

private:
    void registerPanel (KorvController::Listener& panel);
    bool isAnySliceSelected() const;
    bool isGuideSelected() const;
    bool isAnyFocalSelected() const;

    LookComponent lookPanel;
    PositionComponent positionPanel;
    FocalComponent focalPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorComponent)
};
