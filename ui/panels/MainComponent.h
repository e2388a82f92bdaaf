#pragma once

#include "app/KorvController.h"
#include "ui/panels/InspectorComponent.h"
#include "ui/panels/SideBarComponent.h"
#include "ui/stage/PrimaryToolBar.h"
#include "ui/stage/StageComponent.h"
#include "ui/stage/ZoomportComponent.h"
#include "ui/toolkit/VelmorLookAndFeel.h"

// The main window's content: the tool bar on top, the stage below it, the
// side bar on the left and the inspector on the right, both over the stage.
// It installs the program's look-and-feel, registers the interface with the
// controller and handles the window's keys: undo and redo, removing and
// adding focals, and a hidden key code.
class MainComponent final : public juce::Component,
                            public KorvController::Listener
{
public:
    // beforeText is called once the stage's items are made and before
    // anything lays out text: at start-up it waits for the fonts, which are
    // read meanwhile on another thread.
    explicit MainComponent (KorvController& controller, std::function<void()> beforeText = {});
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    void zoomChanged() override;
    void zoomToFitRequested() override;
    void toolsChanged() override;
    void documentReloaded() override;

    // What the viewport reports: a new scale, and panning turned on or off.
    void onZoomportZoomChanged (float scale);
    void onZoomportPanModeChanged (bool isPanning);

    // Opens an existing document file, as "Load" does.
    void openDocument (const juce::File& file);

    ZoomportComponent& getViewport() noexcept       { return viewport; }
    StageComponent* getStage() const noexcept       { return stage; }
    SideBarComponent& getSideBar() noexcept         { return sideBar; }
    PrimaryToolBar& getToolBar() noexcept           { return toolBar; }
    InspectorComponent& getInspector() noexcept     { return inspector; }
    const juce::String& getKeySequence() const      { return keySequence; }

    static constexpr int toolBarHeight = 50, sideBarWidth = 120;

    // Zoom to fit uses this over the width of the stage items: they fill three
    // quarters of the viewport's width.
    static constexpr int fitNumerator = 92680;

private:
    void followKeySequence (const juce::KeyPress& key);

    std::unique_ptr<VelmorLookAndFeel> lookAndFeel;
    ZoomportComponent viewport;
    StageComponent* stage = nullptr;
    SideBarComponent sideBar;
    PrimaryToolBar toolBar;
    InspectorComponent inspector;
    juce::String keySequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
