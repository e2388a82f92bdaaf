#pragma once

#include "app/KorvController.h"
#include "ui/stage/StageItem.h"

/**
    The background guide on the stage: its picture, scaled to fit inside the
    item with its proportions kept. The canvas gives it the guide's outline
    and placement, and sets its alpha from the guide's opacity.
*/
class ImageStageItem : public StageItem,
                       public KorvController::Listener
{
public:
    ImageStageItem();
    ~ImageStageItem() override;

    /** Shows the picture; the item takes its size, keeping its position. */
    void setImage (const juce::Image& picture);
    juce::Image getImage() const        { return imageComponent.getImage(); }

    void resized() override;

private:
    juce::ImageComponent imageComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageStageItem)
};
