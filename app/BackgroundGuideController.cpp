#include "app/BackgroundGuideController.h"

BackgroundGuideController::BackgroundGuideController() = default;
BackgroundGuideController::~BackgroundGuideController() = default;

void BackgroundGuideController::setGuideImage (const juce::File& imageFile)
{
    auto newGuide = BackgroundSlice::fromImageFile (imageFile);

    if (newGuide == nullptr)
        return;

    guide = std::move (newGuide);

    if (guideCallback)
        guideCallback();
}

void BackgroundGuideController::removeGuide()
{
    guide.reset();

    if (guideCallback)
        guideCallback();
}

void BackgroundGuideController::setGuideOpacity (float opacity)
{
    applyOpacity (opacity, opacityCallback);
}

void BackgroundGuideController::dragGuideOpacity (float opacity)
{
    applyOpacity (opacity, opacityDraggedCallback);
}

void BackgroundGuideController::applyOpacity (float opacity, const std::function<void()>& callback)
{
    // The guide panel offers its slider only while a guide exists; a stray
    // call without one must not report a change that did not happen.
    if (guide == nullptr)
        return;

    guide->setOpacity (opacity);

    if (callback)
        callback();
}

void BackgroundGuideController::replaceGuide (std::unique_ptr<BackgroundSlice> newGuide)
{
    guide = std::move (newGuide);
}
