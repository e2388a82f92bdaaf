#pragma once

#include "app/BackgroundSlice.h"

#include <functional>
#include <memory>

// Owns the background guide: a picture of the real stage behind the slices.
class BackgroundGuideController
{
public:
    BackgroundGuideController();
    virtual ~BackgroundGuideController();

    // Replaces the guide with the picture; a file that is no readable picture
    // keeps the old guide and tells nobody.
    void setGuideImage (const juce::File& imageFile);

    // Deletes the guide; the callback runs also when there was none.
    virtual void removeGuide();

    // Only meaningful while a guide exists; without one nothing happens.
    void setGuideOpacity (float opacity);

    // A step of a drag of the opacity: the guide shows it at once, and the
    // drag's end stores the value it ends on through setGuideOpacity.
    void dragGuideOpacity (float opacity);

    BackgroundSlice* getGuide() const noexcept      { return guide.get(); }
    bool hasGuide() const noexcept                  { return guide != nullptr; }

    // For loading a document: takes the guide (or none) without a callback.
    void replaceGuide (std::unique_ptr<BackgroundSlice> newGuide);

    std::function<void()> guideCallback;
    std::function<void()> opacityCallback;
    std::function<void()> opacityDraggedCallback;

private:
    void applyOpacity (float opacity, const std::function<void()>& callback);

    std::unique_ptr<BackgroundSlice> guide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundGuideController)
};
