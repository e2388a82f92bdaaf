#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A thin line between groups of the tool bar's controls.
class Seperator : public juce::Component
{
public:
    Seperator() = default;
    ~Seperator() override = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Seperator)
};
