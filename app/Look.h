#pragma once

#include <juce_core/juce_core.h>

// A named composition of focals with its content resolution.
class Look
{
public:
    explicit Look (const juce::String& lookName);
    virtual ~Look() = default;

    juce::String name;
    juce::int64 id;
    int width = 1920;
    int height = 1080;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};
