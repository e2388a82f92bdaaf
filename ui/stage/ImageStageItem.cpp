/*
 * Shows the guide picture in a child that ignores the mouse, so the item itself gets the clicks;
 * the item takes the picture's size.
 */
#include "ui/stage/ImageStageItem.h"

ImageStageItem::ImageStageItem()
{
    scalable = true;
    rotatable = true;

    imageComponent.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageComponent);
}

ImageStageItem::~ImageStageItem() = default;

void ImageStageItem::setImage (const juce::Image& picture)
{
    imageComponent.setImage (picture, juce::RectanglePlacement::centred);
    setSize (picture.getWidth(), picture.getHeight());
}

void ImageStageItem::resized()
{
    imageComponent.setBounds (getLocalBounds());
}
