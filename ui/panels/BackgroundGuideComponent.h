#pragma once

#include "app/KorvController.h"
#include "ui/panels/SliceButtonComponent.h"
#include "ui/toolkit/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The side bar's "Guide" panel: loads the picture of the real stage that lies
// under the slices, and, once there is one, offers its row (lock, visibility,
// selection, removal), its opacity and a view of it with its file path.
// Without a guide only the path line and the browse button show.
class BackgroundGuideComponent : public juce::Component,
                                 public juce::FileDragAndDropTarget,
                                 public KorvController::Listener
{
public:
    BackgroundGuideComponent();
    ~BackgroundGuideComponent() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Pictures are loaded through the browse button only.
    bool isInterestedInFileDrag (const juce::StringArray&) override   { return false; }
    void filesDropped (const juce::StringArray&, int, int) override    {}

    void selectionChanged() override;
    void stageItemsChanged() override;
    void modelChanged() override;

    // Opens the picture chooser in lastFolder.
    void chooseGuideImage();

    // What the chooser gives back; a cancelled chooser gives an empty file.
    void onGuideImageChosen (const juce::File& file);

    // How the picture is asked for; empty: a file chooser. Tests answer in its place.
    std::function<void (const juce::String& startFolder)> browseForImage;

    juce::Label& getFileLabel() noexcept                { return fileLabel; }
    SvgButton& getBrowseButton() noexcept               { return browseButton; }
    SliceButtonComponent& getGuideRow() noexcept        { return guideRow; }
    juce::Slider& getOpacitySlider() noexcept           { return opacitySlider; }
    juce::ImageComponent& getImage() noexcept           { return image; }
    const juce::String& getLastFolder() const noexcept  { return lastFolder; }

    static constexpr int width = 240, heightWithGuide = 200, heightWithoutGuide = 30;

private:
    void showGuideStates (juce::int64 guideId);
    void wireGuideRow (juce::int64 guideId);
    void selectGuide (juce::int64 guideId);

    juce::Label fileLabel;
    SvgButton browseButton;
    SliceButtonComponent guideRow { "Guide Image" };
    juce::Slider opacitySlider;
    juce::ImageComponent image;
    juce::String lastFolder;
    std::unique_ptr<juce::FileChooser> chooser;
    bool draggingOpacity = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundGuideComponent)
};
