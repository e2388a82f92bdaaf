#pragma once

#include "app/Look.h"

// Keeps up to sixteen Looks in order and the current one.
class LookController
{
public:
    LookController();
    virtual ~LookController() = default;

    static constexpr int maxLooks = 16;

    int getNumLooks() const                 { return looks.size(); }
    Look* getLook (int index) const         { return looks[index]; }
    Look* getCurrentLook() const            { return currentLook; }

    std::function<void (bool)> currentLookCallback;
    std::function<void()> looksChangedCallback;

protected:
    juce::OwnedArray<Look> looks;
    Look* currentLook = nullptr;
};
