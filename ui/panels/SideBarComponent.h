#pragma once

#include "app/KorvController.h"
#include "ui/panels/FileMenuComponent.h"
#include "ui/panels/PanelPlaceholder.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/SvgButton.h"
#include "update/Updater.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The column at the main window's left edge: six tabs, the version and a
// heart for the credits. Each of the first five tabs opens its panel in a
// holder that floats in the main window beside the bar; "Update" only starts
// an update check. At most one panel is open.
class SideBarComponent : public juce::Component,
                         public juce::ComponentListener,
                         public KorvController::Listener,
                         public juce::Button::Listener
{
public:
    SideBarComponent();
    ~SideBarComponent() override;

    enum Tab { fileTab = 0, guideTab, stageTab, looksTab, previewTab, updateTab };

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void buttonClicked (juce::Button* button) override;
    void modelChanged() override;

    // Puts the holder beside the bar at the open panel's size, or hides it.
    void layoutPanel();
    void showCredits();

    juce::TextButton* getTab (int index) const          { return tabs[index]; }
    juce::Component& getPanelHolder() noexcept          { return panelHolder; }
    FileMenuComponent& getFileMenu() noexcept           { return fileMenu; }
    PanelPlaceholder& getStageList() noexcept           { return stageList; }
    PanelPlaceholder& getLooksList() noexcept           { return looksList; }
    SvgButton& getHeartButton() noexcept                { return heartButton; }

    static const juce::String versionText;

protected:
    // The user asked for an update check; not a silent one.
    virtual void checkForUpdates();

private:
    void showPanel (int tabIndex);
    void runUpdateTab (juce::Button& tab);

    juce::OwnedArray<juce::TextButton> tabs;
    juce::Component panelHolder;
    FileMenuComponent fileMenu;
    PanelPlaceholder backgroundGuide { "Guide", 240, 30 };
    PanelPlaceholder stageList { "Stage", 240, 60 };
    PanelPlaceholder looksList { "Looks", 300, 60 };
    PanelPlaceholder previewMenu { "Preview", 135, 150 };
    Updater updater;
    SvgButton heartButton;
    std::unique_ptr<BoldItalicLabelLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBarComponent)
};
