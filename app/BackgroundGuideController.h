#pragma once

#include <juce_core/juce_core.h>

class BackgroundGuideController
{
public:
    BackgroundGuideController() = default;
    virtual ~BackgroundGuideController() = default;

    bool hasGuide() const  { return false; }

    std::function<void()> guideCallback;
    std::function<void()> opacityCallback;
};
