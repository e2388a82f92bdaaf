#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The stage canvas's rubber band: a dark filled rectangle. */
class MultiSelectionComponent : public juce::Component
{
public:
    MultiSelectionComponent();
    ~MultiSelectionComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionComponent)
};
