#pragma once

#include <juce_core/juce_core.h>

class ItemStateController
{
public:
    ItemStateController() = default;
    virtual ~ItemStateController() = default;
};
