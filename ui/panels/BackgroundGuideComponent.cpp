/*
 * Keeps the Guide panel in step with the controller. modelChanged rebuilds the panel from the
 * controller's guide: it switches the panel between its two heights and rewires the row's
 * callbacks to the current guide's id. selectionChanged refreshes only the row's states, and
 * stageItemsChanged refreshes only the opacity. User actions go the other way, each through the
 * controller when one is set: row clicks, opacity changes and a chosen picture file. lastFolder
 * seeds the next chooser and follows each guide that is loaded.
 */
#include "ui/panels/BackgroundGuideComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"
#include "ui/toolkit/KeyboardFocusReturn.h"

namespace
{
    juce::String desktopFolder()
    {
        auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        // Empty when the user's desktop location is not an existing directory.
        return desktop.isDirectory() ? desktop.getFullPathName() : juce::String();
    }
}

BackgroundGuideComponent::BackgroundGuideComponent()
    : browseButton (BinaryData::file_image_svg, (size_t) BinaryData::file_image_svgSize),
      lastFolder (desktopFolder())
{
    addAndMakeVisible (fileLabel);

    browseButton.setButtonText ("...");
    browseButton.setColour (SvgButton::iconColourId, Palette::accentLight);
    browseButton.setColour (SvgButton::iconOnColourId, Palette::accent);
    browseButton.onClick = [this] { chooseGuideImage(); };
    addAndMakeVisible (browseButton);

    guideRow.showRemoveButton();
    guideRow.setFoldButtonVisible (false);
    // The row, slider and image start hidden; modelChanged shows them once the controller has a
    // guide.
    addChildComponent (guideRow);

    opacitySlider.setRange (0.0, 1.0);
    opacitySlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // One drag is one undo step: its steps only show the opacity, and its
    // end stores the value it ends on.
    opacitySlider.onDragStart = [this] { draggingOpacity = true; };
    opacitySlider.onValueChange = [this]
    {
        if (controller == nullptr)
            return;

        // Outside a drag, each change is stored at once as its own step.
        if (draggingOpacity)
            controller->dragGuideOpacity ((float) opacitySlider.getValue());
        else
            controller->setGuideOpacity ((float) opacitySlider.getValue());
    };
    opacitySlider.onDragEnd = [this]
    {
        draggingOpacity = false;

        if (controller != nullptr)
            controller->setGuideOpacity ((float) opacitySlider.getValue());
    };
    addChildComponent (opacitySlider);

    image.setImagePlacement (juce::RectanglePlacement::centred);
    addChildComponent (image);

    setSize (width, heightWithoutGuide);
}

void BackgroundGuideComponent::modelChanged()
{
    if (controller == nullptr)
        return;

    auto* guide = controller->getGuide();
    auto hasGuide = guide != nullptr;

    guideRow.setVisible (hasGuide);
    opacitySlider.setVisible (hasGuide);
    image.setVisible (hasGuide);

    if (! hasGuide)
    {
        // Collapsing the panel to the short height leaves the lower children no room, as resized
        // shows.
        setBounds (0, 0, width, heightWithoutGuide);
        fileLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    setBounds (0, 0, width, heightWithGuide);
    // The row's callbacks capture the guide id by value, so they are rewired on every model change
    // to follow a replaced guide.
    wireGuideRow (guide->getUid());
    showGuideStates (guide->getUid());

    auto picture = guide->getImage();

    // Setting the picture is skipped when the component already shows that same image.
    if (image.getImage() != picture)
        image.setImage (picture);

    // dontSendNotification keeps onValueChange from writing the shown value straight back to the
    // controller.
    opacitySlider.setValue (guide->getOpacity(), juce::dontSendNotification);
    fileLabel.setText (guide->getFile().getFullPathName(), juce::dontSendNotification);
    lastFolder = guide->getFile().getParentDirectory().getFullPathName();
}

void BackgroundGuideComponent::wireGuideRow (juce::int64 guideId)
{
    guideRow.onClicked = [this, guideId] { selectGuide (guideId); };

    guideRow.onLockClicked = [this, guideId]
    {
        if (controller != nullptr)
            controller->setLocked (juce::Array<juce::int64> { guideId }, guideRow.isLocked());
    };

    guideRow.onVisibilityClicked = [this, guideId]
    {
        if (controller != nullptr)
            controller->setHidden (juce::Array<juce::int64> { guideId }, ! guideRow.isShown());
    };

    guideRow.onRemoveClicked = [this]
    {
        if (controller != nullptr)
            controller->removeGuide();
    };
}

void BackgroundGuideComponent::selectGuide (juce::int64 guideId)
{
    if (controller == nullptr)
        return;

    // A locked guide cannot be picked; the row shows the real state again.
    if (! controller->isLocked (guideId))
        if (controller->setSelection ({ guideId }, guideRow.isSelected(), true))
            controller->commit();

    guideRow.setSelected (controller->isSelected (guideId));
}

void BackgroundGuideComponent::showGuideStates (juce::int64 guideId)
{
    // Requires a controller; every caller checks for one first.
    guideRow.setLocked (controller->isLocked (guideId));
    guideRow.setShown (! controller->isHidden (guideId));
    guideRow.setSelected (controller->isSelected (guideId));
}

void BackgroundGuideComponent::selectionChanged()
{
    if (controller != nullptr)
        if (auto* guide = controller->getGuide())
            showGuideStates (guide->getUid());
}

void BackgroundGuideComponent::stageItemsChanged()
{
    if (controller != nullptr)
        if (auto* guide = controller->getGuide())
            opacitySlider.setValue (guide->getOpacity(), juce::dontSendNotification);
}

void BackgroundGuideComponent::chooseGuideImage()
{
    if (browseForImage)
    {
        // The hook takes the chooser's place completely and is given the folder to start in.
        browseForImage (lastFolder);
        return;
    }

    // Held in a member, not a local, so the chooser stays alive after this method returns, while
    // its callback is still pending.
    chooser = std::make_unique<juce::FileChooser> ("Load Background Guide", juce::File (lastFolder),
                                                   "*.jpg;*.png;*.jpeg", true);

    juce::Component::SafePointer<BackgroundGuideComponent> self (this);
    KeyboardFocusReturn::launch (*chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [self] (const juce::FileChooser& fc)
                                 {
                                     // The SafePointer turns null if the panel is deleted before
                                     // the chooser answers, and the result is then dropped.
                                     if (self != nullptr)
                                         self->onGuideImageChosen (fc.getResult());
                                 });
}

void BackgroundGuideComponent::onGuideImageChosen (const juce::File& file)
{
    // A cancelled chooser gives an empty path, so it returns here and leaves lastFolder unchanged.
    if (controller == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    lastFolder = file.getParentDirectory().getFullPathName();
    controller->setGuideImage (file);
}

void BackgroundGuideComponent::resized()
{
    auto w = getWidth(), h = getHeight();
    // a and b are the bottom strip's width and height, capped at 30, and r is where that strip
    // starts. At 240 x 200: label (0,170,210,30), browse (215,175,20,20), row (0,0,240,30), slider
    // (0,30,240,30) and image (0,60,240,110).
    auto a = juce::jmin (w, 30), b = juce::jmin (h, 30), r = h - b;

    // Without a guide the rows below the top have no room: sizes stay at 0.
    browseButton.setBounds (w - a + 5, r + 5, juce::jmax (0, a - 10), juce::jmax (0, b - 10));
    fileLabel.setBounds (0, r, w - a, b);
    guideRow.setBounds (0, 0, w, juce::jmax (0, juce::jmin (r, 30)));
    opacitySlider.setBounds (0, 30, w, juce::jmax (0, juce::jmin (r - 30, 30)));
    image.setBounds (0, 60, w, juce::jmax (0, r - 60));
}

void BackgroundGuideComponent::paint (juce::Graphics& g)
{
    // Uses the second surface colour, and transparent when the palette has fewer than two.
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}
