#pragma once

#include <juce_core/juce_core.h>

class StageController
{
public:
    StageController() = default;
    virtual ~StageController() = default;

    std::function<void()> zoomCallback;
    std::function<void()> zoomToFitCallback;
};
