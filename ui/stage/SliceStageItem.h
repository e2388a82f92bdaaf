#pragma once

#include "ui/stage/StageItem.h"

/**
    An Arena slice on the stage: its outline filled in the accent colour, and
    its name (the component name) while it is selected and the name fits.
*/
class SliceStageItem : public StageItem
{
public:
    SliceStageItem();
    ~SliceStageItem() override;

    void paint (juce::Graphics& g) override;

    /** Bold, half the item's height, but never below 12 or above 32. */
    static juce::Font getNameFont (int itemHeight);

    /** Whether the name is drawn: only while selected, and only when it takes
        less than nine tenths of the item's width.
    */
    bool isNameShown() const;

private:
    static constexpr float edgeThickness = 2.0f;

    static void paintRectangle (juce::Graphics&, juce::Rectangle<float> rectangle, juce::Colour fill);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceStageItem)
};
